/*
 * Checks a typed phone number against the chosen country and adds it as a contact in a coroutine.
 * add() puts the dial code and digits together first and reports a bad number without starting
 * anything. Otherwise it sets busy, awaits either the injected function or the account's call, and
 * ends with the added signal or an error text.
 */
#include "add_contact_controller.h"

#include "country_codes.h"
#include "people_rules.h"

#include <QCoroTask>

using namespace Qt::Literals::StringLiterals;

namespace {

QVariantMap rowMap(const CountryRow &row)
{
    return {{u"flag"_s, row.flag}, {u"name"_s, row.name}, {u"dial"_s, row.dial}};
}

} // namespace

AddContactController::AddContactController(QObject *parent)
    : QObject(parent)
{
}

void AddContactController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

QVariantMap AddContactController::country() const
{
    return rowMap(countryCodes().at(m_country));
}

QVariantList AddContactController::countries() const
{
    QVariantList out;
    for (const CountryRow &row : countryCodes())
        out.append(rowMap(row));
    return out;
}

void AddContactController::chooseCountry(int index)
{
    // This check keeps m_country a valid index, which country() and add() rely on when they call
    // at() with it.
    if (index < 0 || index >= countryCodes().size() || index == m_country)
        return;
    m_country = index;
    Q_EMIT changed();
}

void AddContactController::add(const QString &phone)
{
    if (m_busy)
        return;
    const std::optional<QString> number = PeopleRules::fullPhone(countryCodes().at(m_country).dial, phone);
    if (!number) {
        m_error = u"Enter a valid phone number"_s;
        Q_EMIT changed();
        return;
    }
    Add add = m_add;
    if (!add && m_state) {
        add = [state = m_state](QString number) -> QCoro::Task<std::optional<QString>> {
            if (!state)
                co_return std::nullopt;
            co_return co_await state->account()->addContactByPhone(number);
        };
    }
    if (!add)
        return;
    // Set before the coroutine starts, because a QCoro task runs at once and may already have
    // failed, and cleared busy again, when the call below returns.
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    // The lambda captures nothing, since captures would die with the temporary lambda at the first
    // suspension. Parameters are copied into the coroutine's frame, so the function and number
    // last through the wait, and the QPointer tells whether the controller did.
    [](QPointer<AddContactController> self, Add add, QString number) -> QCoro::Task<void> {
        const std::optional<QString> failure = co_await add(number);
        if (!self)
            co_return;
        // Busy stays set on success, so a further add() returns at once.
        if (!failure) {
            Q_EMIT self->added();
            co_return;
        }
        self->m_busy = false;
        self->m_error = *failure;
        Q_EMIT self->changed();
    }(this, std::move(add), *number);
}
