/*
 * Searches for people once typing has paused. onChanged() stores the trimmed text and restarts the
 * timer, whose timeout runs fire(); that starts a coroutine which awaits the search and puts the
 * people found into the results model. m_sent numbers the searches, so a returning coroutine can
 * tell whether a newer one has begun.
 */
#include "new_chat_controller.h"

#include "people_rules.h"

#include <QCoroTask>

NewChatController::NewChatController(QObject *parent)
    : QObject(parent)
    , m_results(new PersonListModel(this))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultDebounce);
    connect(&m_timer, &QTimer::timeout, this, &NewChatController::fire);
}

void NewChatController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (m_state && m_state->account()->contacts().isEmpty())
        m_state->account()->loadContacts();
    Q_EMIT stateChanged();
}

bool NewChatController::showTools() const
{
    return !PeopleRules::searchable(m_text);
}

QString NewChatController::emptyText() const
{
    return PeopleRules::emptyText(m_text, m_searching);
}

void NewChatController::setDebounce(int ms)
{
    if (ms == m_timer.interval())
        return;
    m_timer.setInterval(ms);
    Q_EMIT changed();
}

void NewChatController::onChanged(const QString &text)
{
    // Stopping first makes each keystroke restart the full wait, and drops a waiting search when
    // the text has become too short. A single letter between blanks trims to one character and
    // clears the results.
    m_timer.stop();
    m_text = text.trimmed();
    if (PeopleRules::searchable(m_text))
        m_timer.start();
    else
        m_results->show({});
    Q_EMIT changed();
}

void NewChatController::fire()
{
    Search search = m_search;
    if (!search && m_state) {
        search = [state = m_state](QString query) -> QCoro::Task<std::optional<QList<Person>>> {
            if (!state)
                co_return std::nullopt;
            co_return co_await state->account()->searchPeople(query);
        };
    }
    if (!search)
        return;
    m_searching = true;
    Q_EMIT changed();
    const quint64 sent = ++m_sent;
    // The query is copied into the coroutine, so typing during the wait does not change it; the
    // QPointer covers the dialog closing meanwhile.
    [](QPointer<NewChatController> self, Search search, QString query, quint64 sent) -> QCoro::Task<void> {
        const std::optional<QList<Person>> people = co_await search(query);
        if (!self)
            co_return;
        // The state answers nothing to a search it has since replaced by a newer one: that one is awaited, unless
        // it was not ours.
        if (!people && sent != self->m_sent)
            co_return;
        if (people)
            self->m_results->show(*people);
        self->m_searching = false;
        Q_EMIT self->changed();
    }(this, std::move(search), m_text, sent);
}
