/*
 * Runs two carriers of live events and turns what they bring into call signals, desktop notices
 * and silent reloads. Both carriers feed one dispatcher, which is told which of them the event
 * came from. Reloads are started by a repeating timer and by a debounce timer that events restart,
 * and both end in the same coroutine. That coroutine checks after its waits for the lists that
 * this object and the sign-in are still the ones it began with.
 */
#include "realtime.h"
#include "log.h"

#include "app_state.h"

#include "app_window.h"
#include "config/environment_config.h"
#include "core/realtime/message_notice.h"
#include "core/realtime/relay_socket.h"
#include "core/realtime/sse_stream.h"

#include <QDebug>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

Realtime::Realtime(AppState &root)
    : QObject(&root)
    , m_root(root)
    , m_noticeLedger(root.timings().noticeMaxAge)
{
    const AppStateTimings &timings = root.timings();
    // The stage is read at each call, so the same gate follows a later sign-in or sign-out without
    // being set again.
    const auto signedIn = [this] { return m_root.sessionState()->stage() == SessionState::AuthStage::LoggedIn; };

    m_sse = new SseStream(root.api(), u"desktop_"_s + root.instanceId(), timings.sse, this);
    m_sse->setGate(signedIn);
    connect(m_sse, &SseStream::opened, this, [this] {
        m_root.store()->setOnline(true);
        m_root.notify();
    });
    connect(m_sse, &SseStream::eventReceived, this,
            [this](RealtimeEventKind kind, const QJsonObject &event) { onEvent(kind, event, true); });

    m_relay = new RelaySocket(root.api(), QUrl(EnvironmentConfig::webSocketUrl()), timings.relay, this);
    m_relay->setGate(signedIn);
    connect(m_relay, &RelaySocket::eventReceived, this,
            [this](RealtimeEventKind kind, const QJsonObject &event) { onEvent(kind, event, false); });

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(timings.refreshInterval);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });
    m_refreshDebounce = new QTimer(this);
    m_refreshDebounce->setSingleShot(true);
    m_refreshDebounce->setInterval(timings.refreshDebounce);
    connect(m_refreshDebounce, &QTimer::timeout, this, [this] { refresh(); });
}

void Realtime::start()
{
    m_relay->start();
    m_refreshTimer->start();
    m_sse->start();
}

QCoro::Task<void> Realtime::stop()
{
    // This object can be destroyed during the wait; the guarded pointer is then null and no member
    // is touched.
    QPointer self(this);
    // The relay's close is awaited; a loop that wakes afterwards finds its run over and ends.
    co_await m_relay->stop();
    if (!self)
        co_return;
    m_sse->stop();
    m_refreshTimer->stop();
}

void Realtime::dispose()
{
    // Nothing is awaited here, unlike in stop(), and the debounce timer is stopped too, so no
    // reload is started afterwards.
    m_relay->stopNow();
    m_sse->stop();
    m_refreshTimer->stop();
    m_refreshDebounce->stop();
}

bool Realtime::wsSend(const QJsonObject &signal)
{
    return m_relay->send(signal);
}

bool Realtime::wsSendText(const QByteArray &signal)
{
    return m_relay->sendText(signal);
}

bool Realtime::sseRunning() const
{
    return m_sse->running();
}

bool Realtime::wsRunning() const
{
    return m_relay->running();
}

qint64 Realtime::lastEventId() const
{
    return m_sse->lastEventId();
}

void Realtime::onEvent(RealtimeEventKind kind, const QJsonObject &event, bool fromEventStream)
{
    switch (kind) {
    case RealtimeEventKind::Call:
        Q_EMIT callSignalReceived(event);
        return;
    case RealtimeEventKind::Message:
        notifyMessage(event);
        scheduleRefresh();
        return;
    case RealtimeEventKind::Other:
        // Over the relay only calls and messages count.
        if (fromEventStream)
            scheduleRefresh();
        return;
    case RealtimeEventKind::Reconnect:
    case RealtimeEventKind::Ignored:
        return;
    }
}

void Realtime::notifyMessage(const QJsonObject &event)
{
    NoticeContext context;
    context.myUserId = m_root.sessionState()->myId();
    context.now = QDateTime::currentDateTime();
    context.windowFocused = m_root.window()->focused();
    context.chatsTab = m_root.navigation()->tab() == Navigation::Tab::Chats;
    context.selectedId = m_root.navigation()->selectedId();
    context.maxAge = m_root.timings().noticeMaxAge;
    const std::optional<MessageNotice> notice = decideMessageNotice(event, context);
    if (!notice)
        return;
    // Both carriers deliver each message, and a restart replays the event stream: one notification per message.
    if (notice->messageId > 0) {
        // The id is claimed before the toast, so the second delivery of a message ends here. A
        // notice without a positive id skips the ledger.
        if (!m_noticeLedger.claim(notice->messageId, context.now))
            return;
        // Written at each claim rather than at exit. A failed write is only logged and the notice
        // is still shown.
        if (m_root.sessionState()->me() && !m_noticeStore.write(m_root.sessionState()->me()->id, m_noticeLedger.encode()))
            qCDebug(lcStore).noquote() << "[STORE] notified not written";
    }
    // The toast may be clicked long after this call, so the callback holds a guarded pointer and
    // its own copy of the conversation id.
    QPointer self(this);
    const int conversationId = notice->conversationId;
    m_root.window()->toast(notice->title, notice->body, [self, conversationId] {
        if (!self)
            return;
        self->m_root.window()->bringToFront(false);
        if (conversationId > 0) {
            self->m_root.navigation()->showTab(Navigation::Tab::Chats);
            self->m_root.store()->select(conversationId);
        }
    });
}

void Realtime::loadNoticeLedger()
{
    // Cleared before anything can return, so the ids of a former user do not stay when nobody is
    // signed in or nothing is stored.
    m_noticeLedger.clear();
    if (!m_root.sessionState()->me())
        return;
    if (const auto bytes = m_noticeStore.read(m_root.sessionState()->me()->id))
        m_noticeLedger.decode(*bytes, QDateTime::currentDateTime());
}

// Starting a running single-shot timer begins its interval anew, so steady events keep putting
// this reload off; the periodic timer is not affected.
void Realtime::scheduleRefresh()
{
    // A burst of events gives one reload, after the last of them.
    m_refreshDebounce->start();
}

QCoro::Task<void> Realtime::refresh()
{
    // A debounce tick can still arrive after stop(), which leaves that timer alone; it ends here
    // once the user is signed out.
    if (m_root.sessionState()->stage() != SessionState::AuthStage::LoggedIn)
        co_return;
    QPointer self(this);
    // Taken before the first wait. If it is no longer current afterwards, the remaining reloads
    // would belong to another sign-in.
    const quint64 session = m_root.session();
    co_await m_root.store()->loadConversations(true);
    if (!self || !m_root.isCurrent(session))
        co_return;
    if (m_root.navigation()->isWa()) {
        co_await m_root.store()->loadWaConversations(true);
        if (!self || !m_root.isCurrent(session))
            co_return;
    }
    // Read after the waits, so the conversation selected by now is reloaded, not the one selected
    // at the start.
    if (m_root.navigation()->selectedId() && *m_root.navigation()->selectedId() > 0) {
        const int id = *m_root.navigation()->selectedId();
        co_await m_root.store()->loadMessages(id, true);
    }
}
