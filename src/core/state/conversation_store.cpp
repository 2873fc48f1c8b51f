// The conversation store: the views of its lists, selection with mark-read, the conversation actions, the
// models (rebuilt only when the store's data they are made of changed: a notification that changed only
// navigation, a flag or a call leaves them alone) and the steps Messaging writes messages through. The loads
// are in conversation_store_loads.cpp, the local-network threads in conversation_store_lan.cpp.
#include "conversation_store.h"
#include "log.h"

#include "app_state.h"
#include "app_window.h"
#include "conversation_views.h"
#include "core/lan/lan_service.h"
#include "family_value.h"
#include "messaging.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The text deleteChat() returns when the failed result has no message of its own.
const QString noConnection = u"No connection"_s;

// For conversation 42 the body is {"conversation_id": 42}; the action itself travels in the path
// the caller builds.
ApiRequestOptions postWith(int conversationId, std::chrono::milliseconds timeout)
{
    ApiRequestOptions options;
    options.method = ApiMethod::Post;
    options.body = QJsonObject{{"conversation_id"_L1, conversationId}};
    options.timeout = timeout;
    return options;
}

// Compares whether the containers share data, not what they hold, so the cost does not grow with
// the threads. A write that leaves equal content still counts as a change.
bool sameLan(const LanChats &a, const LanChats &b)
{
    return a.order.isSharedWith(b.order) && a.threads.isSharedWith(b.threads) && a.unread.isSharedWith(b.unread)
            && a.names.isSharedWith(b.names);
}

} // namespace

// What the conversation models were last built from. The lists share their data with the store's, so any
// change there detaches them and shows as data no longer shared.
struct ConversationStore::ConversationInputs
{
    QList<Conv> chats;
    QList<Conv> waChats;
    LanChats lan;
    // Built anew on each refresh, so it is compared by content; a test for shared data would fail
    // every time.
    QList<std::pair<int, QString>> peers; // uid and name, in the service's order
    bool whatsApp = false;
    int myUserId = 0;
    bool sameAs(const ConversationInputs &other) const;
};

// What the message model was last built from.
struct ConversationStore::ShownMessages
{
    // Empty while no row is selected; the two lists below are then empty too.
    std::optional<Conv> conv;
    QList<Msg> server;
    QList<Msg> thread;
    bool whatsApp = false;
    int myUserId = 0;
    QSet<qint64> waSentIds;
    bool sameAs(const ShownMessages &other) const;
};

// Uses the root's timings(), navigation() and lan() right away, so these must exist before the
// store is created.
ConversationStore::ConversationStore(AppState &root)
    : QObject(&root)
    , m_root(root)
    , m_conversationModel(new ConversationListModel(this))
    , m_messageModel(new MessageListModel(this))
    , m_visibleModel(new ConversationFilterModel(this))
{
    m_lanSaveTimer = new QTimer(this);
    m_lanSaveTimer->setSingleShot(true);
    m_lanSaveTimer->setInterval(m_root.timings().lanSaveDelay);
    connect(m_lanSaveTimer, &QTimer::timeout, this, &ConversationStore::writeLan);
    m_modelRefresh = new QTimer(this);
    m_modelRefresh->setSingleShot(true);
    // A zero interval fires only when control is back in the event loop, so changes made in one go
    // are complete when the models read them.
    m_modelRefresh->setInterval(0);
    connect(m_modelRefresh, &QTimer::timeout, this, &ConversationStore::refreshModels);
    // A save still waiting when the process ends is written, not lost.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ConversationStore::flushLanSave);

    m_dayTimer = new QTimer(this);
    m_dayTimer->setSingleShot(true);
    connect(m_dayTimer, &QTimer::timeout, this, [this] {
        m_conversationModel->refreshDates();
        m_visibleModel->refreshDates();
        m_messageModel->refreshDates();
        // The call history shows dates as well and is refreshed by this same timer.
        m_root.account()->callHistoryModel()->refreshDates();
        // The timer is single-shot, so without this call only the first midnight would be noticed.
        scheduleDayChange();
    });
    scheduleDayChange();

    // The selection shows at once, before the models follow.
    connect(m_root.navigation(), &Navigation::selectedIdChanged, this, &ConversationStore::followSelection);
    // The channel matters even for the same id, because isOnLan() is false for the whole WhatsApp
    // channel.
    connect(m_root.navigation(), &Navigation::channelChanged, this, &ConversationStore::followSelection);
    // The local-network service's running flag and peers reach their properties also before the first entry.
    connect(m_root.lan(), &LanService::peersChanged, this, &ConversationStore::followLan);
}

// Defined here because the unique_ptr members need the complete ConversationInputs and
// ShownMessages, which only this file defines.
ConversationStore::~ConversationStore() = default;

// ---- Views ----

QList<Conv> ConversationStore::conversations()
{
    // m_chats may be written to while the view is built, hence the method is not const and
    // refreshModels() takes its copy of the list afterwards.
    return conversationsView(m_root.navigation()->isWa(), m_chats, m_waChats, m_root.lan()->peers(), m_lanChats);
}

std::optional<Conv> ConversationStore::selected() const
{
    if (!m_root.navigation()->selectedId())
        return std::nullopt;
    // Built from the store's lists as they are now, unlike m_selected, which comes from the model
    // and can lag until the next refresh.
    return conversationInView(m_root.navigation()->isWa(), m_chats, m_waChats, m_root.lan()->peers(), m_lanChats, *m_root.navigation()->selectedId());
}

std::optional<Conv> ConversationStore::conversation(int id) const
{
    if (id == 0)
        return std::nullopt;
    if (auto shown = conversationInView(m_root.navigation()->isWa(), m_chats, m_waChats, m_root.lan()->peers(), m_lanChats, id))
        return shown;
    // An id found in both lists gives the own channel's record, which is searched first.
    for (const QList<Conv> *list : {&m_chats, &m_waChats}) {
        const auto it = std::find_if(list->cbegin(), list->cend(), [id](const Conv &c) { return c.id == id; });
        if (it != list->cend())
            return *it;
    }
    return std::nullopt;
}

QList<Msg> ConversationStore::messagesFor(const Conv &conv) const
{
    // The context only points at Messaging's set of ids, so it must not outlive this call.
    const ChannelContext context{.whatsApp = m_root.navigation()->isWa(), .myUserId = m_root.sessionState()->myId(), .waSentIds = &m_root.messaging()->waSentIds()};
    return messagesForView(conv, m_messages, m_lanChats, context);
}

bool ConversationStore::isLoadingMessages(const Conv &conv) const
{
    return m_loadingConvIds.contains(conv.id);
}

bool ConversationStore::isOnLan(const Conv &conv) const
{
    // Asks the service directly, while the list model's isOnLan() uses the peers of its last
    // context.
    return !m_root.navigation()->isWa() && conv.otherUserId && m_root.lan()->isReachable(*conv.otherUserId);
}

// For writing, not for looking: the non-const begin() detaches a list shared with the last
// snapshot, and the next refresh then rebuilds the models. The pointer holds only until the list
// changes, so it must not be kept across a co_await.
Conv *ConversationStore::findChat(int id)
{
    for (QList<Conv> *list : {&m_chats, &m_waChats}) {
        const auto it = std::find_if(list->begin(), list->end(), [id](const Conv &c) { return c.id == id; });
        if (it != list->end())
            return &*it;
    }
    return nullptr;
}

// ---- Selection ----

QCoro::Task<void> ConversationStore::select(int id)
{
    // The store may be destroyed while the coroutine waits, so no member may be touched after a
    // wait until this pointer has been checked.
    QPointer self(this);
    // Compared after the wait, so that a reply belonging to an earlier session changes nothing in
    // the current one.
    const quint64 session = m_root.session();
    m_root.navigation()->showSelection(id);
    m_root.notify();

    const std::optional<Conv> conv = selected();
    // The test for a positive count avoids a needless save and keeps m_lanChats shared with the
    // last snapshot.
    if (conv && conv->otherUserId && m_lanChats.unread.value(*conv->otherUserId) > 0) {
        // A local-network-only chat takes its unread count from here.
        m_lanChats.unread.insert(*conv->otherUserId, 0);
        saveLan();
        m_root.notify();
    }
    // A local-network-only chat has nothing to load or mark at the service; its unread count was
    // settled above.
    if (!conv || conv->lanOnly)
        co_return;

    const int convId = conv->id;
    co_await loadMessages(convId);
    // self is tested first because m_root is itself reached through the store.
    if (!self || !m_root.isCurrent(session))
        co_return;
    // The record as the lists hold it now: a reload during the wait may have replaced it.
    co_await markRead(convId);
}

QCoro::Task<void> ConversationStore::markRead(int convId)
{
    QList<Conv> &list = m_root.navigation()->isWa() ? m_waChats : m_chats;
    // Looked up read-only: a list written to detaches from the one the models were built from, and the
    // conversation list would be built again for nothing.
    const auto record = std::find_if(list.cbegin(), list.cend(), [convId](const Conv &c) { return c.id == convId; });
    // With nothing unread no request is sent. A second call during a running request ends here
    // too, since the count is already 0.
    if (record == list.cend() || record->unreadCount <= 0)
        co_return;
    // The first write, and so the point where the list may detach; the position found through the
    // const iterator is still right in the copy.
    list[record - list.cbegin()].unreadCount = 0;
    m_root.notify();
    // A failure is ignored.
    const QString path = u"conversations.php?action=mark_read"_s;
    const ApiRequestOptions options = postWith(convId, m_root.timings().storeRequestTimeout);
    // Nothing of the store is used after this wait, so no QPointer guard is needed.
    const ApiResult ignored = co_await m_root.api()->request(path, options);
    Q_UNUSED(ignored);
}

// The selected id is tested for presence before it is dereferenced, and ids of zero or below are
// left alone.
void ConversationStore::markOpenConversationRead()
{
    // What arrives in the conversation open on the chats tab of a focused window is read as it arrives.
    if (!m_root.navigation()->selectedId() || *m_root.navigation()->selectedId() <= 0 || m_root.navigation()->tab() != Navigation::Tab::Chats || !m_root.window()->focused())
        return;
    // Not awaited: a QCoro task starts at once and runs on by itself after the returned object is
    // gone.
    markRead(*m_root.navigation()->selectedId());
}

// ---- Conversation actions ----

QCoro::Task<std::optional<QString>> ConversationStore::deleteChat(Conv conv)
{
    // conv is taken by value for the same reason as this guard: the caller's record may be gone
    // when the reply arrives.
    QPointer self(this);
    const quint64 session = m_root.session();
    const QString path = u"conversations.php?action=delete"_s;
    const ApiRequestOptions options = postWith(conv.id, m_root.timings().storeRequestTimeout);
    const ApiResult result = co_await m_root.api()->request(path, options);
    // A result for an ended session is reported like a success, without an error text.
    if (!self || !m_root.isCurrent(session))
        co_return std::nullopt;
    if (!result.ok())
        co_return result.messageOr(noConnection);
    // Tested after the wait, because the user may have opened another conversation meanwhile, and
    // that one must stay selected.
    if (m_root.navigation()->selectedId() == conv.id)
        m_root.navigation()->setSelection(std::nullopt);
    co_await loadConversations(true);
    co_return std::nullopt;
}

// The member pointer lets mute and pin share these steps. The record is looked up by id only after
// the reply, since a reload during the wait may have replaced it.
QCoro::Task<bool> ConversationStore::toggleOnService(int convId, QString action, bool Conv::*flag)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    const QString path = u"conversations.php?action="_s + action;
    const ApiRequestOptions options = postWith(convId, m_root.timings().storeRequestTimeout);
    const ApiResult result = co_await m_root.api()->request(path, options);
    // False covers a failed request and an ended session alike; the flag then keeps its value.
    if (!self || !m_root.isCurrent(session) || !result.ok())
        co_return false;
    // The service toggles; so does the record.
    if (Conv *record = findChat(convId))
        record->*flag = !(record->*flag);
    m_root.notify();
    co_return true;
}

QCoro::Task<void> ConversationStore::muteChat(Conv conv)
{
    co_await toggleOnService(conv.id, u"mute"_s, &Conv::muted);
}

QCoro::Task<void> ConversationStore::pinChat(Conv conv)
{
    QPointer self(this);
    // The && reads self only after the wait is over, so the reload is not started on a destroyed
    // store. Muting needs no such reload.
    if (co_await toggleOnService(conv.id, u"pin"_s, &Conv::pinned) && self)
        loadConversations(true);
}

void ConversationStore::clear()
{
    m_chats.clear();
    m_chatsAsRead.clear();
    // The remembered reply goes together with the list read from it; otherwise an identical reply
    // after the next sign-in would pass as unchanged.
    m_lastConvReply.clear();
    // This view points into the reply's bytes and must not outlast them.
    m_lastConvList = {};
    m_waChats.clear();
    m_messages.clear();
    m_messagesAsRead.clear();
    m_lanChats.clearThreads();
    m_root.navigation()->setSelection(std::nullopt);
}

// ---- Models ----

bool ConversationStore::ConversationInputs::sameAs(const ConversationInputs &other) const
{
    // A copy kept in the snapshot forces the store's list to detach on a write, so shared data
    // proves that nothing was written.
    return chats.isSharedWith(other.chats) && waChats.isSharedWith(other.waChats) && sameLan(lan, other.lan)
            && peers == other.peers && whatsApp == other.whatsApp && myUserId == other.myUserId;
}

bool ConversationStore::ShownMessages::sameAs(const ShownMessages &other) const
{
    // Equal address and size mean the same buffer, and the snapshot's own reference keeps that
    // address from being reused. Two default-constructed lists compare equal too, as both have
    // null data. conv is a fresh copy each time and is compared by content.
    return conv == other.conv && server.constData() == other.server.constData() && server.size() == other.server.size()
            && thread.constData() == other.thread.constData() && thread.size() == other.thread.size()
            && whatsApp == other.whatsApp && myUserId == other.myUserId && waSentIds == other.waSentIds;
}

void ConversationStore::scheduleDayChange()
{
    const QDateTime now = QDateTime::currentDateTime();
    // A second past midnight, so that the new date is read.
    const QDateTime next = QDateTime(now.date().addDays(1), QTime(0, 0, 1));
    // At 22:00:00 the wait is 7201 seconds. The lower bound prevents rapid refiring, the upper one
    // allows for a day of 25 hours when clocks go back, and the result fits the timer's int.
    m_dayTimer->start(std::clamp<qint64>(now.msecsTo(next), 1000, 25 * 3600 * 1000));
}

// Works in a fixed order: conversation rows, filtered rows, selection, then messages, since each
// step reads the one before. Both main steps are skipped when their inputs match the last
// snapshot.
void ConversationStore::refreshModels()
{
    // A direct call also does the work of a refresh that is still waiting.
    m_modelRefresh->stop();

    ConversationInputs inputs;
    inputs.whatsApp = m_root.navigation()->isWa();
    inputs.myUserId = m_root.sessionState()->myId();
    for (const LanPeer &peer : m_root.lan()->peers())
        inputs.peers.append({peer.uid, peer.name});
    inputs.lan = m_lanChats;
    // The comparison needs the lists as they are now, but inputs must not keep them yet: a copy
    // taken here would stop being shared once the view writes to m_chats, and the next refresh
    // would rebuild for nothing.
    const bool conversationsChanged = !m_conversationInputs || !m_conversationInputs->sameAs([&] {
        ConversationInputs now = inputs;
        now.chats = m_chats;
        now.waChats = m_waChats;
        return now;
    }());
    if (conversationsChanged) {
        ++m_modelRefreshes;
        int unread = 0;
        ConversationListModel::Context context;
        context.whatsApp = inputs.whatsApp;
        context.myId = inputs.myUserId;
        for (const auto &[uid, name] : std::as_const(inputs.peers))
            context.lanUsers.insert(uid);
        // Set before sync(), so that the new rows are read with the new user and peers.
        m_conversationModel->setContext(context);
        m_conversationModel->sync(conversations());
        // Summed over the rows as shown, so counts that the view takes from local-network threads
        // are included. Rows with 2, 0 and 3 unread give 5.
        for (const Conv &c : m_conversationModel->rows())
            unread += c.unreadCount;
        setFamilyValue(this, m_unreadTotal, unread, &ConversationStore::unreadTotalChanged);
        m_visibleModel->follow(m_conversationModel->rows(), context, m_root.navigation()->filter());
        m_shownFilter = m_root.navigation()->filter();
        // Taken after the view was built: building it may write local-network texts into `chats`.
        inputs.chats = m_chats;
        inputs.waChats = m_waChats;
        m_conversationInputs = std::make_unique<ConversationInputs>(std::move(inputs));
    } else if (m_shownFilter != m_root.navigation()->filter()) {
        // Only the filter changed: the same rows are filtered again, and this does not count as a
        // rebuild.
        m_visibleModel->follow(m_conversationModel->rows(), m_conversationModel->context(), m_root.navigation()->filter());
        m_shownFilter = m_root.navigation()->filter();
    }

    // Must come after sync(), because the selected record is looked up in the model's rows.
    followSelection();
    const std::optional<Conv> &open = m_selected;
    // The message view is rebuilt only when what it is made of may have changed.
    ShownMessages shown;
    if (open) {
        shown.conv = *open;
        shown.server = m_messages.value(open->id);
        // Threads are kept by the other user's id, while m_messages is kept by conversation id.
        shown.thread = open->otherUserId ? m_lanChats.threads.value(*open->otherUserId) : QList<Msg>{};
        // Read from the root again because inputs may have been moved away above. messagesFor()
        // depends on these values too, so they belong in the comparison.
        shown.whatsApp = m_root.navigation()->isWa();
        shown.myUserId = m_root.sessionState()->myId();
        shown.waSentIds = m_root.messaging()->waSentIds();
    }
    if (!m_shownMessages || !m_shownMessages->sameAs(shown)) {
        // A refresh that rebuilds both the conversations and the messages counts once.
        if (!conversationsChanged)
            ++m_modelRefreshes;
        // Id 0 stands for no open conversation; the message model then gets an empty list.
        m_messageModel->show(open ? messagesFor(*open) : QList<Msg>{}, open ? open->id : 0);
        m_shownMessages = std::make_unique<ShownMessages>(std::move(shown));
    }
    // Emitted last, so that handlers find the rows, the selection and the messages already in
    // step.
    if (conversationsChanged)
        Q_EMIT conversationRowsChanged();
}

// Looks the id up in the model's rows, so the selection matches what is listed. An id not among
// them, as just after a channel change, gives no selection.
void ConversationStore::followSelection()
{
    std::optional<Conv> selected;
    if (const std::optional<int> selectedId = m_root.navigation()->selectedId()) {
        const QList<Conv> &rows = m_conversationModel->rows();
        const auto it = std::find_if(rows.cbegin(), rows.cend(), [&](const Conv &c) { return c.id == *selectedId; });
        if (it != rows.cend())
            selected = *it;
    }
    setFamilyValue(this, m_selectedLoading, selected && m_loadingConvIds.contains(selected->id),
                   &ConversationStore::selectedLoadingChanged);
    setFamilyValue(this, m_selectedOnLan, selected && isOnLan(*selected), &ConversationStore::selectedOnLanChanged);
    // Comes last because it moves selected away, which the two values above still need. A handler
    // of selectedChanged also finds those two already updated.
    setFamilyValue(this, m_selected, std::move(selected), &ConversationStore::selectedChanged);
}

void ConversationStore::scheduleModelRefresh()
{
    // A refresh already waiting will read this change as well, so the timer is not started again.
    if (!m_modelRefresh->isActive())
        m_modelRefresh->start();
}

QList<void (ConversationStore::*)()> ConversationStore::shownSignals()
{
    // Controllers know only these signals, so a newly shown property needs its signal added here.
    return {&ConversationStore::conversationRowsChanged, &ConversationStore::convLoadingChanged,
            &ConversationStore::convErrorChanged,        &ConversationStore::waLoadingChanged,
            &ConversationStore::waErrorChanged,          &ConversationStore::onlineChanged,
            &ConversationStore::selectedChanged,         &ConversationStore::selectedLoadingChanged,
            &ConversationStore::selectedOnLanChanged,    &ConversationStore::unreadTotalChanged,
            &ConversationStore::lanRunningChanged,       &ConversationStore::lanPeerCountChanged};
}

QVariant ConversationStore::selectedValue() const
{
    // Without a selection the value is an invalid QVariant, which QML sees as undefined.
    return m_selected ? QVariant(m_conversationModel->toMap(*m_selected)) : QVariant();
}

// ---- Setters ----

void ConversationStore::setLoadingMessages(int id, bool loading)
{
    if (loading)
        m_loadingConvIds.insert(id);
    else
        m_loadingConvIds.remove(id);
    // The open conversation's flag changes at once, without waiting for a model refresh; loads of
    // other conversations only alter the set.
    if (m_selected && m_selected->id == id)
        setFamilyValue(this, m_selectedLoading, loading, &ConversationStore::selectedLoadingChanged);
}

void ConversationStore::setConvLoading(bool loading)
{
    setFamilyValue(this, m_convLoading, loading, &ConversationStore::convLoadingChanged);
}

void ConversationStore::setConvError(std::optional<QString> error)
{
    setFamilyValue(this, m_convError, std::move(error), &ConversationStore::convErrorChanged);
}

void ConversationStore::setWaLoading(bool loading)
{
    setFamilyValue(this, m_waLoading, loading, &ConversationStore::waLoadingChanged);
}

void ConversationStore::setWaError(std::optional<QString> error)
{
    setFamilyValue(this, m_waError, std::move(error), &ConversationStore::waErrorChanged);
}

void ConversationStore::setOnline(bool online)
{
    setFamilyValue(this, m_online, online, &ConversationStore::onlineChanged);
}

// ---- What Messaging writes ----

Msg *ConversationStore::findMessage(int convId, qint64 id)
{
    // The non-const access detaches a list shared with the last snapshot. That is how the next
    // refresh notices an edit made through the returned pointer, which holds only until the list
    // changes.
    const auto list = m_messages.find(convId);
    if (list == m_messages.end())
        return nullptr;
    const auto it = std::find_if(list->begin(), list->end(), [id](const Msg &m) { return m.id == id; });
    return it == list->end() ? nullptr : &*it;
}

Msg *ConversationStore::findMessageAnywhere(qint64 id)
{
    // Each list passed on the way may detach as well, so a search without a hit can still cause
    // the open messages to be shown again.
    for (auto list = m_messages.begin(); list != m_messages.end(); ++list) {
        const auto it = std::find_if(list->begin(), list->end(), [id](const Msg &m) { return m.id == id; });
        if (it != list->end())
            return &*it;
    }
    return nullptr;
}

void ConversationStore::appendMessage(int convId, const Msg &message)
{
    // Creates the list if the conversation has none. The message goes to the end, the newest
    // place, and no check for an equal id is made.
    m_messages[convId].append(message);
}

bool ConversationStore::removeMessage(int convId, qint64 id)
{
    const auto list = m_messages.find(convId);
    if (list == m_messages.end())
        return false;
    // Removes every message with this id. A list left empty stays in the hash.
    return list->removeIf([id](const Msg &m) { return m.id == id; }) > 0;
}

void ConversationStore::restoreMessages(const QList<std::pair<int, Msg>> &kept)
{
    for (const auto &entry : kept) {
        const Msg &message = entry.second;
        QList<Msg> &list = m_messages[entry.first];
        // A reload may have brought the message back already; testing the id keeps it from
        // appearing twice.
        if (std::none_of(list.cbegin(), list.cend(), [&](const Msg &m) { return m.id == message.id; }))
            list.append(message);
    }
    // Kept messages were added at the end, so a list of 10:00 and 10:05 with a kept 10:02 needs
    // sorting to put it in the middle. The stable sort leaves messages with equal times in the
    // order they had.
    for (QList<Msg> &list : m_messages)
        std::stable_sort(list.begin(), list.end(), [](const Msg &a, const Msg &b) { return a.createdAt < b.createdAt; });
}

