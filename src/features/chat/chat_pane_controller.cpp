/*
 * Serves a chat pane with values read from the app state on demand and turns the pane's actions
 * into calls on that state. setState() fixes the conversation id, and the state's signals are then
 * passed on as headerChanged and barChanged, on which QML reads the getters again. The model used
 * for looking up messages is kept apart from the one given to the list: updateListModel() decides
 * when the list may have it, and runs again whenever one of its conditions changes. Work that has
 * to wait runs in coroutines, which report back through signals if the controller still exists.
 */
#include "chat_pane_controller.h"

#include "core/state/message_list_model.h"
#include "core/state/wa_peer.h"

#include "plugin_registry.h"
#include "url_launcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

ChatPaneController::ChatPaneController(QObject *parent)
    : QObject(parent)
{
}

// m_messages is a QPointer, so a model deleted before the pane reads as null here and is skipped.
ChatPaneController::~ChatPaneController()
{
    // The search is the pane's own: the shared model shows every message again for the next pane.
    if (m_searchOpen && m_messages)
        m_messages->setQuery(QString());
}

void ChatPaneController::setState(AppState *state)
{
    if (m_state == state)
        return;
    // Connections to the previous state go first, or its signals would go on refreshing a pane
    // that now reads from another state.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_state = state;
    // Read once per state: a later selection does not move the pane to another conversation, it
    // only makes updateListModel() take the list's model away.
    m_convId = state ? state->navigation()->selectedIdOrZero() : 0;
    if (state) {
        if (!m_messages)
            m_messages = state->store()->messageModel();
        const auto refresh = [this] { Q_EMIT headerChanged(); Q_EMIT barChanged(); };
        for (const auto signal : ConversationStore::shownSignals())
            m_connections << connect(state->store(), signal, this, refresh);
        // The send error is taken through the event loop, so takeSendError(), which clears it,
        // does not run inside the signal that announced it. A warmup flag written right after the
        // state is also in place by then.
        m_connections << connect(state->messaging(), &Messaging::replyTargetChanged, this, refresh)
                      << connect(state->navigation(), &Navigation::channelChanged, this, refresh)
                      << connect(state->navigation(), &Navigation::selectedIdChanged, this,
                                 &ChatPaneController::updateListModel)
                      << connect(state->sessionState(), &SessionState::meChanged, this, refresh)
                      << connect(state->messaging(), &Messaging::sendErrorChanged, this,
                                 &ChatPaneController::takeSendError, Qt::QueuedConnection);
        // An error stored before the pane was made is this pane's to show, once the pane is up.
        QMetaObject::invokeMethod(this, &ChatPaneController::takeSendError, Qt::QueuedConnection);
    }
    // Needed even when the model stayed the same, since m_convId may have changed and the list's
    // model depends on both.
    followModel();
    Q_EMIT stateChanged();
    Q_EMIT headerChanged();
    Q_EMIT barChanged();
}

void ChatPaneController::setWarmup(bool warmup)
{
    if (m_warmup == warmup)
        return;
    m_warmup = warmup;
    Q_EMIT stateChanged();
}

void ChatPaneController::classBegin()
{
    // The flag starts out true, so a controller made in C++, where the QML engine makes no such
    // call, can hand out its model at once. In QML it stays false until the queued call from
    // componentComplete().
    m_paneMade = false;
}

void ChatPaneController::componentComplete()
{
    // The pane's own creation ends when this turn of the event loop does.
    QMetaObject::invokeMethod(this, [this] {
        m_paneMade = true;
        updateListModel();
    }, Qt::QueuedConnection);
}

MessageListModel *ChatPaneController::messages() const
{
    return m_messages;
}

void ChatPaneController::setMessages(MessageListModel *model)
{
    if (m_messages == model)
        return;
    m_messages = model;
    followModel();
    Q_EMIT stateChanged();
}

void ChatPaneController::followModel()
{
    // On the first call the connection is still empty and this does nothing. Later it keeps an
    // earlier model from driving this pane's list.
    disconnect(m_modelConnection);
    if (m_messages)
        m_modelConnection = connect(m_messages, &MessageListModel::conversationChanged, this,
                                    &ChatPaneController::updateListModel);
    updateListModel();
}

// Picks the model or none, and signals only when the choice differs from the last one. For a pane
// on conversation 7, selecting 9 gives none at once, even while the shared model still reports 7.
// A model other than the state's own is not tied to the selection, only to the conversation id it
// reports.
void ChatPaneController::updateListModel()
{
    MessageListModel *wanted = m_messages;
    if (!m_paneMade || !m_messages || m_filtering || m_messages->conversationId() != m_convId)
        wanted = nullptr;
    // The state's model moves on to the next conversation as soon as another one is selected.
    else if (m_state && m_messages == m_state->store()->messageModel() && m_state->navigation()->selectedIdOrZero() != m_convId)
        wanted = nullptr;
    if (wanted == m_listModel)
        return;
    m_listModel = wanted;
    Q_EMIT listModelChanged();
}

void ChatPaneController::filter(const QString &query)
{
    if (!m_messages || m_messages->query() == query)
        return;
    // The flag stays up through setQuery(), so an updateListModel() set off by the model meanwhile
    // can't give the list its model back too early. The list is detached before the rows change
    // and attached again after.
    m_filtering = true;
    updateListModel();
    m_messages->setQuery(query);
    m_filtering = false;
    updateListModel();
}

// Looks the conversation up anew on each call, so the getters don't work from an old copy. A
// result also proves that m_state is set, which is why the callers use m_state without a check of
// their own once they have one.
std::optional<Conv> ChatPaneController::conversation() const
{
    return m_state ? m_state->store()->conversation(m_convId) : std::nullopt;
}

int ChatPaneController::myId() const
{
    return m_state ? m_state->sessionState()->myId() : 0;
}

QString ChatPaneController::title() const
{
    const auto c = conversation();
    return c ? c->title : QString();
}

QString ChatPaneController::avatar() const
{
    const auto c = conversation();
    return c ? c->avatar.value_or(QString()) : QString();
}

bool ChatPaneController::onLan() const
{
    const auto c = conversation();
    return c && m_state->store()->isOnLan(*c);
}

bool ChatPaneController::live() const
{
    const auto c = conversation();
    return c && (m_state->store()->isOnLan(*c) || m_state->store()->peerOnline(*c));
}

QString ChatPaneController::subtitle() const
{
    const auto c = conversation();
    if (!c)
        return {};
    return ChatRules::subtitle(m_state->store()->isOnLan(*c), c->isGroup(), c->lanOnly, m_state->store()->peerOnline(*c));
}

bool ChatPaneController::verified() const
{
    const auto c = conversation();
    return c && c->verified;
}

bool ChatPaneController::isGroup() const
{
    const auto c = conversation();
    return c && c->isGroup();
}

bool ChatPaneController::lanOnly() const
{
    const auto c = conversation();
    return c && c->lanOnly;
}

QString ChatPaneController::waPhone() const
{
    const auto c = conversation();
    return c ? waPhoneOf(*c) : QString();
}

// This and showVoiceCall() are never both true, as they ask for opposite answers from isWa().
// Neither holds for a group.
bool ChatPaneController::showWaCall() const
{
    const auto c = conversation();
    return c && m_state->navigation()->isWa() && !c->isGroup() && !waPhoneOf(*c).isEmpty();
}

bool ChatPaneController::showVoiceCall() const
{
    const auto c = conversation();
    return c && !c->isGroup() && !m_state->navigation()->isWa() && c->otherUserId.has_value();
}

int ChatPaneController::otherUserId() const
{
    const auto c = conversation();
    return c ? c->otherUserId.value_or(0) : 0;
}

bool ChatPaneController::loading() const
{
    const auto c = conversation();
    return c && m_state->store()->isLoadingMessages(*c);
}

// Opening and closing both start from an empty query. The model is unfiltered before searchChanged
// goes out, so a handler finds the two in step.
void ChatPaneController::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    m_searchQuery.clear();
    filter(QString());
    Q_EMIT searchChanged();
}

void ChatPaneController::setSearchText(const QString &text)
{
    // Text that arrives while the search is closed is dropped: it would filter the shared model,
    // and the destructor resets the query only for an open search.
    if (!m_searchOpen)
        return;
    // Spaces at the ends don't count: going from "lake" to "lake " gives the same query and leaves
    // the list alone.
    const QString query = text.trimmed();
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    filter(query);
    Q_EMIT searchChanged();
}

bool ChatPaneController::barShown() const
{
    return m_editing.has_value() || (m_state && m_state->messaging()->replyTo(m_convId).has_value());
}

// An edit takes precedence over a reply, here and in barText(). The reply target stays stored in
// the messaging object meanwhile, so its bar shows again once the edit ends. A sender without a
// name is shown under the conversation's title.
QString ChatPaneController::barTitle() const
{
    if (m_editing)
        return u"Edit message"_s;
    if (!m_state)
        return {};
    const auto target = m_state->messaging()->replyTo(m_convId);
    if (!target)
        return {};
    if (target->senderId == myId())
        return u"You"_s;
    if (target->senderName && !target->senderName->isEmpty())
        return *target->senderName;
    return title();
}

QString ChatPaneController::barText() const
{
    if (m_editing)
        return ChatRules::quoteText(*m_editing);
    if (!m_state)
        return {};
    const auto target = m_state->messaging()->replyTo(m_convId);
    return target ? ChatRules::quoteText(*target) : QString();
}

// Walks the model's rows and returns a copy, which stays usable when the model changes afterwards.
std::optional<Msg> ChatPaneController::find(qint64 id) const
{
    if (!m_messages)
        return std::nullopt;
    for (const Msg &m : m_messages->rows()) {
        if (m.id == id)
            return m;
    }
    return std::nullopt;
}

QVariantMap ChatPaneController::message(qint64 id) const
{
    const auto m = find(id);
    return m ? m_messages->toMap(*m) : QVariantMap();
}

QString ChatPaneController::beginEdit(qint64 id)
{
    const auto m = find(id);
    if (!m || !ChatRules::actions(*m, m->senderId == myId()).edit)
        return {};
    // A copy is kept, so the bar's text holds even if the row is filtered out or replaced during
    // the edit.
    m_editing = *m;
    Q_EMIT barChanged();
    return m->content.value_or(QString());
}

void ChatPaneController::endEdit()
{
    if (!m_editing)
        return;
    m_editing.reset();
    Q_EMIT barChanged();
}

bool ChatPaneController::closeBar()
{
    // One press closes one thing: with an edit open, the reply target is left as it was.
    if (m_editing) {
        endEdit();
        return true;
    }
    if (m_state)
        m_state->messaging()->setReply(m_convId, std::nullopt);
    return false;
}

void ChatPaneController::reply(qint64 id)
{
    const auto m = find(id);
    if (m && m_state && m->id >= 1)
        m_state->messaging()->setReply(m_convId, *m);
}

QVariantList ChatPaneController::forwardEntries()
{
    if (!m_state)
        return {};
    QVariantList entries;
    for (const Conv &c : ChatRules::forwardCandidates(m_state->store()->conversations(), m_convId))
        entries.append(QVariantMap{{u"value"_s, c.id}, {u"label"_s, c.title}});
    return entries;
}

void ChatPaneController::copyText(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// True only if the address passes the rule, a launcher is registered and that launcher reports
// success.
bool ChatPaneController::openExternally(const QString &url) const
{
    if (!ChatRules::openable(url))
        return false;
    UrlLauncher *launcher = PluginRegistry::instance().get<UrlLauncher>();
    return launcher && launcher->openUrl(QUrl(url));
}

// Asking also records the id: for message 42 the first call gives true and later ones false, even
// if the list makes the row again. A warm-up pane records nothing.
bool ChatPaneController::firstShow(qint64 id)
{
    if (m_warmup)
        return false;
    if (m_shownIds.contains(id))
        return false;
    m_shownIds.insert(id);
    return true;
}

void ChatPaneController::retry(qint64 id)
{
    // The coroutine starts running at once and uses m_state before its first wait, so the state is
    // checked here.
    if (m_state)
        retryAndReport(id);
}

QCoro::Task<void> ChatPaneController::retryAndReport(qint64 id)
{
    // The pane may be deleted during the wait. This local lives in the coroutine's frame, so it
    // can still be asked afterwards, and no member is touched before that check.
    QPointer self(this);
    const std::optional<QString> error = co_await m_state->messaging()->retryMessage(m_convId, id);
    if (self && error)
        Q_EMIT notSent(ChatRules::notSentText(*error), ChatRules::notSentConnects(*error));
}

void ChatPaneController::discard(qint64 id)
{
    if (m_state)
        m_state->messaging()->discardMessage(m_convId, id);
}

void ChatPaneController::choose(qint64 id, const QString &value)
{
    if (!m_state)
        return;
    // Retry and discard need only the id and come before the lookup, so they work for a message
    // that is not among the model's rows. The choices after it need the message itself, and an
    // unknown value does nothing.
    if (value == u"retry") {
        retry(id);
        return;
    }
    if (value == u"discard") {
        discard(id);
        return;
    }
    const std::optional<Msg> m = find(id);
    if (!m)
        return;
    if (value == u"copy") {
        copyText(m->content.value_or(QString()));
    } else if (value == u"edit") {
        const QString text = beginEdit(id);
        if (m_editing)
            Q_EMIT editStarted(text);
    } else if (value == u"star") {
        m_state->messaging()->toggleStar(*m);
    } else if (value == u"del_me" || value == u"del_all") {
        deleteAndReport(*m, value == u"del_all");
    } else if (value == u"translate") {
        Q_EMIT translateAsked(m->content.value_or(QString()));
    } else if (value == u"transcribe") {
        Q_EMIT transcribeAsked(id);
    } else if (value == u"forward") {
        const QVariantList targets = forwardEntries();
        // With no conversation to offer the signal is held back, which keeps its promise of a list
        // that is never empty.
        if (!targets.isEmpty())
            Q_EMIT forwardAsked(m->content.value_or(QString()), targets);
    }
}

// The message is taken by value because the caller's copy is gone once this coroutine has
// suspended and choose() has returned.
QCoro::Task<void> ChatPaneController::deleteAndReport(Msg msg, bool forAll)
{
    const std::optional<Conv> conv = conversation();
    if (!conv)
        co_return;
    QPointer self(this);
    const std::optional<QString> error = co_await m_state->messaging()->deleteMessage(*conv, msg, forAll);
    if (self && error)
        Q_EMIT notice(*error);
}

void ChatPaneController::forward(int convId, const QString &text)
{
    if (!m_state)
        return;
    // Looked up again by id, since the conversation may have gone between offering the targets and
    // the choice.
    if (const std::optional<Conv> target = m_state->store()->conversation(convId))
        forwardAndReport(*target, text);
}

// The target is a copy of its own, as its title is still needed after the wait.
QCoro::Task<void> ChatPaneController::forwardAndReport(Conv target, QString text)
{
    QPointer self(this);
    co_await m_state->messaging()->sendText(target, text);
    if (self)
        Q_EMIT notice(u"Forwarded to "_s + target.title);
}

// A warm-up pane returns before clearing, so the error stays stored for a pane that is really
// shown. Several queued calls do no harm: the first takes the error and the others find none.
void ChatPaneController::takeSendError()
{
    // The error belongs to a pane the user sees.
    if (m_warmup || !m_state || !m_state->messaging()->sendError() || m_state->messaging()->sendError()->isEmpty())
        return;
    // Copied before the clearing, because both arguments of the signal are worked out from the
    // text afterwards.
    const QString error = *m_state->messaging()->sendError();
    m_state->messaging()->clearSendError();
    Q_EMIT notSent(ChatRules::notSentText(error), ChatRules::notSentConnects(error));
}
