/*
 * Keeps a bar of suggested answers in step with the newest message. Changes to the state,
 * conversation, model, editing or recording restart a zero-length timer, whose timeout runs
 * evaluate(). That puts the current values through candidate() and, for an id other than the last
 * one asked for, calls request(), which awaits the replies and fills the suggestions. m_suggestFor
 * ties a reply to its question, and m_dismissed keeps the ids that choose() and dismiss() have
 * closed.
 */
#include "smart_reply_controller.h"

#include "core/state/message_list_model.h"

using namespace Qt::Literals::StringLiterals;

bool SmartReplyController::isAssistant(const Conv &conv)
{
    if (conv.isAiBot)
        return true;
    const QString title = conv.title.toLower();
    return title.contains(u"tolvik"_s) || title.contains(u"kestrivel"_s);
}

std::optional<qint64> SmartReplyController::candidate(bool assistant, const std::optional<Msg> &newest, bool editing,
                                                      bool recording, int myId, const QSet<qint64> &dismissed)
{
    if (!assistant || !newest || editing || recording)
        return std::nullopt;
    const Msg &m = *newest;
    if (m.id <= 0 || m.senderId == myId || m.type != u"text" || m.deleted)
        return std::nullopt;
    if (m.content.value_or(QString()).trimmed().isEmpty() || dismissed.contains(m.id))
        return std::nullopt;
    return m.id;
}

SmartReplyController::SmartReplyController(QObject *parent)
    : QObject(parent)
{
    // Starting a pending timer again only restarts it, so a burst of model signals ends in one
    // evaluate(), run from the event loop after the setters and handlers have returned.
    m_after.setSingleShot(true);
    m_after.setInterval(0);
    connect(&m_after, &QTimer::timeout, this, &SmartReplyController::evaluate);
}

void SmartReplyController::setState(AppState *state)
{
    if (m_state == state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (state) {
        // The conversation's title and flag come with the lists, the own id with the sign-in.
        const auto changed = [this] {
            Q_EMIT barChanged();
            schedule();
        };
        for (const auto signal : ConversationStore::shownSignals())
            connect(state->store(), signal, this, changed);
        connect(state->sessionState(), &SessionState::meChanged, this, changed);
        // A model set before the state is kept; the store's own is the fallback.
        if (!m_messages)
            setMessages(state->store()->messageModel());
    }
    Q_EMIT stateChanged();
    Q_EMIT barChanged();
    schedule();
}

void SmartReplyController::setConvId(int id)
{
    if (m_convId == id)
        return;
    m_convId = id;
    Q_EMIT stateChanged();
    Q_EMIT barChanged();
    schedule();
}

void SmartReplyController::setMessages(MessageListModel *model)
{
    if (m_messages == model)
        return;
    // The handles are kept so that exactly these connections can be dropped: a model no longer
    // shown must not set off evaluations.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_messages = model;
    if (model) {
        const auto changed = [this] {
            Q_EMIT barChanged();
            schedule();
        };
        m_connections << connect(model, &QAbstractItemModel::rowsInserted, this, changed)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, changed)
                      << connect(model, &QAbstractItemModel::modelReset, this, changed)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, changed)
                      << connect(model, &QAbstractItemModel::dataChanged, this, changed);
    }
    Q_EMIT stateChanged();
    Q_EMIT barChanged();
    schedule();
}

void SmartReplyController::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    // Neither editing nor recording enters shown(), so barChanged is not needed here; only the
    // gate has to be looked at again.
    Q_EMIT inputsChanged();
    schedule();
}

void SmartReplyController::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    Q_EMIT inputsChanged();
    schedule();
}

std::optional<Conv> SmartReplyController::conversation() const
{
    return m_state ? m_state->store()->conversation(m_convId) : std::nullopt;
}

std::optional<Msg> SmartReplyController::newest() const
{
    if (!m_messages || m_messages->rows().isEmpty())
        return std::nullopt;
    return m_messages->rows().constFirst();
}

bool SmartReplyController::assistant() const
{
    const std::optional<Conv> conv = conversation();
    return conv && isAssistant(*conv);
}

bool SmartReplyController::shown() const
{
    return assistant() && newest().has_value() && (!m_suggestions.isEmpty() || m_loading);
}

void SmartReplyController::schedule()
{
    m_after.start();
}

void SmartReplyController::evaluate()
{
    const int myId = m_state ? m_state->sessionState()->myId() : 0;
    const std::optional<Msg> last = newest();
    const std::optional<qint64> id = candidate(assistant(), last, m_editing, m_recording, myId, m_dismissed);
    // Many signals leave the newest message as it was, and comparing with the last id asked for
    // avoids a second request for it. Without a candidate the present suggestions stay as they
    // are.
    if (!id || *id == m_suggestFor)
        return;
    m_suggestFor = *id;
    m_suggestions.clear();
    m_loading = true;
    Q_EMIT barChanged();
    request(*id, last->content.value_or(QString()));
}

// The content is taken by value because the coroutine's frame must own it across the wait.
QCoro::Task<void> SmartReplyController::request(qint64 id, QString content)
{
    // The controller can be destroyed during the wait, so this is tested before a member is
    // touched again.
    QPointer self(this);
    if (!m_state)
        co_return;
    const std::optional<QStringList> replies = co_await m_state->messaging()->aiSmartReplies(m_convId, content);
    if (!self)
        co_return;
    // If 41 was asked for and then 42, m_suggestFor is 42 and the reply for 41 is dropped. A
    // missing reply leaves the list empty.
    if (replies && m_suggestFor == id)
        m_suggestions = *replies;
    m_loading = false;
    Q_EMIT barChanged();
}

void SmartReplyController::choose(const QString &text)
{
    // m_suggestFor remembers one id only; the set still holds this one after a later message was
    // asked for and then removed.
    if (const std::optional<Msg> last = newest())
        m_dismissed.insert(last->id);
    m_suggestions.clear();
    Q_EMIT barChanged();
    if (const std::optional<Conv> conv = conversation(); conv && m_state)
        m_state->messaging()->sendText(*conv, text);
    Q_EMIT toBottom();
}

void SmartReplyController::dismiss()
{
    if (const std::optional<Msg> last = newest())
        m_dismissed.insert(last->id);
    m_suggestions.clear();
    Q_EMIT barChanged();
}
