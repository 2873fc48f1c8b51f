// The models AppState hands to the screens, rebuilt only when the store's data they are made of changed: a
// notification that changed only navigation, a flag or a call leaves them alone.
#include "app_state.h"
#include "app_state_snapshots.h"

#include "conversation_list_model.h"
#include "core/lan/lan_service.h"
#include "message_list_model.h"

#include <QTimer>

#include <algorithm>

namespace {

// Keeps the conversation, filter and message models in step with the state, redoing their contents
// only when the inputs differ from those of the last rebuild. refreshModels gathers the inputs
// into a snapshot, compares it with the kept one, syncs the list, then looks up the open
// conversation in the synced rows, rebuilds its messages if needed, and publishes. The snapshots
// hold implicitly shared copies, so a comparison mostly tests pointers: a write to the live
// container detaches it from the copy and shows as a change. A single-shot timer refreshes the
// dates after midnight and sets itself again.
bool sameLan(const LanChats &a, const LanChats &b)
{
    return a.order.isSharedWith(b.order) && a.threads.isSharedWith(b.threads) && a.unread.isSharedWith(b.unread)
            && a.names.isSharedWith(b.names);
}

} // namespace

bool AppState::ConversationInputs::sameAs(const ConversationInputs &other) const
{
    return chats.isSharedWith(other.chats) && waChats.isSharedWith(other.waChats) && sameLan(lan, other.lan)
            && peers == other.peers && whatsApp == other.whatsApp && myUserId == other.myUserId;
}

bool AppState::ShownMessages::sameAs(const ShownMessages &other) const
{
    // Address and size stand in for the message contents. The kept snapshot still holds its
    // buffers, so no new list can turn up at an old address with other messages in it.
    return conv == other.conv && server.constData() == other.server.constData() && server.size() == other.server.size()
            && thread.constData() == other.thread.constData() && thread.size() == other.thread.size()
            && whatsApp == other.whatsApp && myUserId == other.myUserId && waSentIds == other.waSentIds;
}

void AppState::initModels()
{
    m_visibleModel = new ConversationFilterModel(this);
    m_dayTimer = new QTimer(this);
    m_dayTimer->setSingleShot(true);
    connect(m_dayTimer, &QTimer::timeout, this, [this] {
        m_conversationModel->refreshDates();
        m_visibleModel->refreshDates();
        m_messageModel->refreshDates();
        m_account->callHistoryModel()->refreshDates();
        scheduleDayChange();
    });
    scheduleDayChange();
}

void AppState::scheduleDayChange()
{
    const QDateTime now = QDateTime::currentDateTime();
    // A second past midnight, so that the new date is read.
    const QDateTime next = QDateTime(now.date().addDays(1), QTime(0, 0, 1));
    // At 23:59:30 the wait is 31000 ms. The lower bound keeps an invalid next time, for which
    // msecsTo gives 0, from firing in a tight loop; the upper one, 90000000 ms, still fits the
    // timer's int.
    m_dayTimer->start(std::clamp<qint64>(now.msecsTo(next), 1000, 25 * 3600 * 1000));
}

void AppState::refreshModels()
{
    m_modelRefresh->stop();

    ConversationInputs inputs;
    inputs.whatsApp = m_navigation->isWa();
    inputs.myUserId = m_sessionState->myId();
    for (const LanPeer &peer : m_lan->peers())
        inputs.peers.append({peer.uid, peer.name});
    inputs.lan = m_lanChats;
    // The chat lists in `inputs` stay empty until the view is built, so the comparison uses a copy
    // with the live lists filled in. The first pass has no kept snapshot and counts as changed.
    const bool conversationsChanged = !m_conversationInputs || !m_conversationInputs->sameAs([&] {
        ConversationInputs now = inputs;
        now.chats = m_chats;
        now.waChats = m_waChats;
        return now;
    }());
    if (conversationsChanged) {
        ++m_modelRefreshes;
        ConversationListModel::Context context;
        context.whatsApp = inputs.whatsApp;
        context.myId = inputs.myUserId;
        for (const auto &[uid, name] : std::as_const(inputs.peers))
            context.lanUsers.insert(uid);
        m_conversationModel->setContext(context);
        m_conversationModel->sync(conversations());
        m_visibleModel->follow(m_conversationModel->rows(), context, m_navigation->filter());
        m_shownFilter = m_navigation->filter();
        // Taken after the view was built: building it may write local-network texts into `chats`.
        inputs.chats = m_chats;
        inputs.waChats = m_waChats;
        m_conversationInputs = std::make_unique<ConversationInputs>(std::move(inputs));
    } else if (m_shownFilter != m_navigation->filter()) {
        // Only the filter moved: the rows already synced are filtered again, and this is not
        // counted as a refresh.
        m_visibleModel->follow(m_conversationModel->rows(), m_conversationModel->context(), m_navigation->filter());
        m_shownFilter = m_navigation->filter();
    }

    std::optional<Conv> open;
    if (const std::optional<int> selectedId = m_navigation->selectedId()) {
        const QList<Conv> &rows = m_conversationModel->rows();
        const auto it = std::find_if(rows.cbegin(), rows.cend(), [&](const Conv &c) { return c.id == *selectedId; });
        if (it != rows.cend())
            open = *it;
    }
    // The message view is rebuilt only when what it is made of may have changed.
    ShownMessages shown;
    if (open) {
        shown.conv = *open;
        shown.server = m_messages.value(open->id);
        shown.thread = open->otherUserId ? m_lanChats.threads.value(*open->otherUserId) : QList<Msg>{};
        shown.whatsApp = m_navigation->isWa();
        shown.myUserId = m_sessionState->myId();
        shown.waSentIds = m_waSentIds;
    }
    // With nothing open, `shown` keeps its defaults, so a second pass without a selection equals
    // the first and leaves the model alone.
    if (!m_shownMessages || !m_shownMessages->sameAs(shown)) {
        // A pass that rebuilds both the list and the messages counts once.
        if (!conversationsChanged)
            ++m_modelRefreshes;
        m_messageModel->show(open ? messagesFor(*open) : QList<Msg>{}, open ? open->id : 0);
        m_shownMessages = std::make_unique<ShownMessages>(std::move(shown));
    }

    publish();
}
