/*
 * Mirrors the account's contacts into a list model of its own that carries the panel's query.
 * setState() moves the signal connections from the old account and its contact model to the new
 * ones, and each of those signals leads to refresh(), which hands the whole contact list over
 * again.
 */
#include "contacts_controller.h"

#include "people_rules.h"

ContactsController::ContactsController(QObject *parent)
    : QObject(parent)
    , m_rows(new PersonListModel(this))
{
}

void ContactsController::setState(AppState *state)
{
    if (m_state == state)
        return;
    // Without this the old state's signals would go on calling refresh(). A state that was
    // destroyed has already cleared the pointer and its connections.
    if (m_state) {
        disconnect(m_state->account(), nullptr, this, nullptr);
        disconnect(m_state->account()->contactModel(), nullptr, this, nullptr);
    }
    m_state = state;
    if (m_state) {
        const Account *account = m_state->account();
        connect(account, &Account::contactsLoadingChanged, this, &ContactsController::refresh);
        connect(account, &Account::contactsChanged, this, &ContactsController::refresh);
        PersonListModel *all = account->contactModel();
        connect(all, &QAbstractItemModel::rowsInserted, this, &ContactsController::refresh);
        connect(all, &QAbstractItemModel::rowsRemoved, this, &ContactsController::refresh);
        connect(all, &QAbstractItemModel::rowsMoved, this, &ContactsController::refresh);
        connect(all, &QAbstractItemModel::modelReset, this, &ContactsController::refresh);
        connect(all, &QAbstractItemModel::dataChanged, this, &ContactsController::refresh);
        // Contacts already held are shown first; what loadContacts() brings arrives through the
        // connections above, which therefore have to exist before it.
        refresh();
        m_state->account()->loadContacts();
    }
    Q_EMIT stateChanged();
}

void ContactsController::setQuery(const QString &query)
{
    const QString before = m_rows->query();
    m_rows->setQuery(query);
    if (m_rows->query() != before)
        Q_EMIT changed();
}

QString ContactsController::listState() const
{
    const bool loading = m_state && m_state->account()->contactsLoading();
    const int all = m_state ? int(m_state->account()->contacts().size()) : 0;
    // The first count is before filtering, the second after: with 20 contacts and a query matching
    // none, the answer is "empty" even during a reload.
    return PeopleRules::listState(loading, all, m_rows->rowCount());
}

void ContactsController::refresh()
{
    if (m_state)
        m_rows->show(m_state->account()->contacts());
    // Emitted even when the rows are the same, because the loading flag alone can change
    // listState().
    Q_EMIT changed();
}
