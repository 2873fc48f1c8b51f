#pragma once

#include "account_page_controller.h"

#include "core/models/blocked_user.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQmlIntegration>

#include <QCoro/QCoroTask>

// The people the user blocked, each with Unblock.
class BlockedController : public AccountPageController
{
    Q_OBJECT
    QML_ELEMENT
    // Rows {id, name, avatar, busy}; `busy` while that person's unblock runs.
    Q_PROPERTY(QVariantList people READ people NOTIFY peopleChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY peopleChanged)
public:
    using AccountPageController::AccountPageController;

    QVariantList people() const;
    bool loaded() const { return m_loaded; }

    // Nothing while an unblock of the same person runs: blocking is a toggle on the service.
    Q_INVOKABLE void unblock(int userId);

Q_SIGNALS:
    void peopleChanged();
    void toast(const QString &text);

private:
    void load() override { runLoad(); }
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runUnblock(int userId);

    QList<BlockedUser> m_people;
    QSet<int> m_busy;
    bool m_loaded = false;
};
