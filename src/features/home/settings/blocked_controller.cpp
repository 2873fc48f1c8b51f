/*
 * Lists the blocked people and unblocks them, with at most one request running per person.
 * people() combines m_people and m_busy on each read, so a change to either is followed by
 * peopleChanged. An unblock does not edit the list itself: it ends in a reload that replaces the
 * list whole.
 */
#include "blocked_controller.h"

using namespace Qt::Literals::StringLiterals;

QVariantList BlockedController::people() const
{
    QVariantList rows;
    rows.reserve(m_people.size());
    for (const BlockedUser &person : m_people) {
        rows.append(QVariantMap{
            {u"id"_s, person.id},
            {u"name"_s, person.name},
            {u"avatar"_s, person.avatar.value_or(QString())},
            {u"busy"_s, m_busy.contains(person.id)},
        });
    }
    return rows;
}

QCoro::Task<void> BlockedController::runLoad()
{
    QPointer self(this);
    QList<BlockedUser> people = co_await m_state->account()->blockedUsers();
    if (!self)
        co_return;
    m_people = std::move(people);
    m_loaded = true;
    Q_EMIT peopleChanged();
}

void BlockedController::unblock(int userId)
{
    if (!m_state || m_busy.contains(userId))
        return;
    runUnblock(userId);
}

QCoro::Task<void> BlockedController::runUnblock(int userId)
{
    QPointer self(this);
    // Must precede the await: a second toggle for this person meanwhile would block them again.
    m_busy.insert(userId);
    Q_EMIT peopleChanged();
    const std::optional<QString> error = co_await m_state->account()->toggleBlock(userId);
    if (!self)
        co_return;
    m_busy.remove(userId);
    Q_EMIT peopleChanged();
    Q_EMIT toast(error.value_or(u"Unblocked"_s));
    // The state may have been cleared during the await, and runLoad() uses it without a check.
    if (m_state)
        runLoad();
}
