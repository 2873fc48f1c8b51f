#pragma once

#include "core/state/app_state.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <QCoro/QCoroTask>

// The account pages the settings rows open. Each controller is created by its page, loads once when started and
// again after its own changes, and reports results through `toast`; a reply that comes after the page went
// away changes nothing.

// The user's starred messages; a tap opens the message's conversation.
class StarredController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    // Rows {sender, avatar, when, text, convId}.
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY messagesChanged)
public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QVariantList messages() const { return m_messages; }
    bool loaded() const { return m_loaded; }

    static QVariantMap messageRow(const QJsonObject &message);
    // The content when it is not empty, else "Photo" for an image, else "Message".
    static QString messageText(const QJsonObject &message);
    // The message's conversation, 0 when there is none to open.
    static int conversationOf(const QJsonObject &message);

    // Opens the conversation of the row; nothing for a row without one.
    Q_INVOKABLE void open(int convId);

Q_SIGNALS:
    void stateChanged();
    void messagesChanged();

private:
    QCoro::Task<void> runLoad();

    QPointer<AppState> m_state;
    QVariantList m_messages;
    bool m_loaded = false;
};
