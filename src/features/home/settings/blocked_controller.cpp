#include "blocked_controller.h"

#include "account_record.h"
#include "core/api/abs_url.h"

using namespace Qt::Literals::StringLiterals;

QString BlockedController::personName(const QJsonObject &person)
{
    return AccountRecord::firstText(person, {"display_name"_L1, "username"_L1});
}

int BlockedController::personId(const QJsonObject &person)
{
    return JsonRead::intOr(person.value("id"_L1), 0);
}

QVariantList BlockedController::people() const
{
    return AccountRecord::rowsOf(m_people, [this](const QJsonObject &person) {
        const int id = personId(person);
        return QVariantMap{
            {u"id"_s, id},
            {u"name"_s, personName(person)},
            {u"avatar"_s, absUrl(person.value("avatar"_L1)).value_or(QString())},
            {u"busy"_s, m_busy.contains(id)},
        };
    });
}

QCoro::Task<void> BlockedController::runLoad()
{
    QPointer self(this);
    QList<QJsonObject> people = co_await m_state->account()->blockedUsers();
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
    m_busy.insert(userId);
    Q_EMIT peopleChanged();
    const std::optional<QString> error = co_await m_state->account()->toggleBlock(userId);
    if (!self)
        co_return;
    m_busy.remove(userId);
    Q_EMIT peopleChanged();
    Q_EMIT toast(error.value_or(u"Unblocked"_s));
    if (m_state)
        runLoad();
}
