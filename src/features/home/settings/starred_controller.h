#pragma once

#include "account_page_controller.h"

#include "core/models/starred_message.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <QCoro/QCoroTask>

// The user's starred messages; a tap opens the message's conversation.
class StarredController : public AccountPageController
{
    Q_OBJECT
    QML_ELEMENT
    // Rows {sender, avatar, when, text, convId}.
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY messagesChanged)
public:
    using AccountPageController::AccountPageController;

    QVariantList messages() const { return m_messages; }
    bool loaded() const { return m_loaded; }

    static QVariantMap messageRow(const StarredMessage &message);
    // The content when it is not empty, else "Photo" for an image, else "Message".
    static QString messageText(const StarredMessage &message);

    // Opens the conversation of the row; nothing for a row without one.
    Q_INVOKABLE void open(int convId);

Q_SIGNALS:
    void messagesChanged();

private:
    void load() override { runLoad(); }
    QCoro::Task<void> runLoad();

    QVariantList m_messages;
    bool m_loaded = false;
};
