#pragma once

#include "core/state/app_state.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQmlIntegration>

#include <QCoro/QCoroTask>

// The account pages the settings rows open. Each controller is created by its page, loads once when started and
// again after its own changes, and reports results through `toast`; a reply that comes after the page went
// away changes nothing.

// The people the user blocked, each with Unblock.
class BlockedController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    // Rows {id, name, avatar, busy}; `busy` while that person's unblock runs.
    Q_PROPERTY(QVariantList people READ people NOTIFY peopleChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY peopleChanged)
public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QVariantList people() const;
    bool loaded() const { return m_loaded; }

    static QString personName(const QJsonObject &person);
    static int personId(const QJsonObject &person);

    // Nothing while an unblock of the same person runs: blocking is a toggle on the service.
    Q_INVOKABLE void unblock(int userId);

Q_SIGNALS:
    void stateChanged();
    void peopleChanged();
    void toast(const QString &text);

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runUnblock(int userId);

    QPointer<AppState> m_state;
    QList<QJsonObject> m_people;
    QSet<int> m_busy;
    bool m_loaded = false;
};
