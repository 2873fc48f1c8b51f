// The realtime part of AppState: the event stream and the WebSocket relay, what their events do (call signals
// to the call controller, message notifications, debounced reloads) and the periodic refresh.
#include "app_state.h"
#include "log.h"

#include "app_window.h"
#include "config/environment_config.h"
#include "core/realtime/message_notice.h"
#include "core/realtime/relay_socket.h"
#include "core/realtime/sse_stream.h"

#include <QDebug>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// Feeds two event carriers into one handler and two timers into one reload. onRealtimeEvent()
// passes calls on, sends messages through notifyMessage() and requests reloads through
// scheduleRefresh(), whose debounce timer ends in refresh(), as the periodic timer does.
// initRealtime() has to run first, since the other methods use its objects unchecked, but it
// starts nothing; startRealtime() does. loadNoticeLedger() restores the signed-in user's notified
// message ids, which notifyMessage() consults to keep repeats silent.
void AppState::initRealtime()
{
    // The stage is read at each call, so the gate follows sign-in and sign-out without being set
    // again.
    const auto signedIn = [this] { return m_sessionState->stage() == AuthStage::LoggedIn; };

    m_sse = new SseStream(m_api, u"desktop_"_s + m_instanceId, m_timings.sse, this);
    m_sse->setGate(signedIn);
    // Of the two carriers, the event stream alone marks the store online when it opens.
    connect(m_sse, &SseStream::opened, this, [this] {
        m_store->setOnline(true);
        notify();
    });
    connect(m_sse, &SseStream::eventReceived, this,
            [this](RealtimeEventKind kind, const QJsonObject &event) { onRealtimeEvent(kind, event, true); });

    m_relay = new RelaySocket(m_api, QUrl(EnvironmentConfig::webSocketUrl()), m_timings.relay, this);
    m_relay->setGate(signedIn);
    connect(m_relay, &RelaySocket::eventReceived, this,
            [this](RealtimeEventKind kind, const QJsonObject &event) { onRealtimeEvent(kind, event, false); });

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(m_timings.refreshInterval);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });
    m_refreshDebounce = new QTimer(this);
    m_refreshDebounce->setSingleShot(true);
    m_refreshDebounce->setInterval(m_timings.refreshDebounce);
    connect(m_refreshDebounce, &QTimer::timeout, this, [this] { refresh(); });
}

void AppState::startRealtime()
{
    m_relay->start();
    m_refreshTimer->start();
    m_sse->start();
}

// A debounced reload already waiting is not cancelled here; refresh() checks the sign-in stage
// when it fires.
QCoro::Task<void> AppState::stopRealtime()
{
    QPointer self(this);
    // The relay's close is awaited; a loop that wakes afterwards finds its run over and ends.
    co_await m_relay->stop();
    // AppState may be destroyed during the wait, so no member may be touched before this check.
    if (!self)
        co_return;
    m_sse->stop();
    m_refreshTimer->stop();
}

// Unlike stopRealtime(), this never suspends, and it also cancels a waiting debounced reload.
void AppState::disposeRealtime()
{
    m_relay->stopNow();
    m_sse->stop();
    m_refreshTimer->stop();
    m_refreshDebounce->stop();
}

bool AppState::wsSend(const QJsonObject &signal)
{
    return m_relay->send(signal);
}

bool AppState::sseRunning() const
{
    return m_sse->running();
}

bool AppState::wsRunning() const
{
    return m_relay->running();
}

qint64 AppState::lastEventId() const
{
    return m_sse->lastEventId();
}

void AppState::onRealtimeEvent(RealtimeEventKind kind, const QJsonObject &event, bool fromEventStream)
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

void AppState::notifyMessage(const QJsonObject &event)
{
    NoticeContext context;
    context.myUserId = m_sessionState->myId();
    context.now = QDateTime::currentDateTime();
    context.windowFocused = m_window->focused();
    context.chatsTab = m_navigation->tab() == Navigation::Tab::Chats;
    context.selectedId = m_navigation->selectedId();
    context.maxAge = m_timings.noticeMaxAge;
    const std::optional<MessageNotice> notice = decideMessageNotice(event, context);
    if (!notice)
        return;
    // Both carriers deliver each message, and a restart replays the event stream: one notification per message.
    if (notice->messageId > 0) {
        // If message 57 arrives over the relay and then the event stream, the second claim fails
        // and no second toast appears. A notice without a positive id skips the ledger and is
        // shown each time.
        if (!m_noticeLedger.claim(notice->messageId, context.now))
            return;
        // Written at each claim so that a replay after a restart finds the id. A failed write is
        // only logged; the toast still appears.
        if (m_sessionState->me() && !m_noticeStore.write(m_sessionState->me()->id, m_noticeLedger.encode()))
            qCDebug(lcStore).noquote() << "[STORE] notified not written";
    }
    // The toast can be clicked after AppState is gone, so the callback holds a guarded pointer and
    // its own copy of the id.
    QPointer self(this);
    const int conversationId = notice->conversationId;
    m_window->toast(notice->title, notice->body, [self, conversationId] {
        if (!self)
            return;
        self->m_window->bringToFront(false);
        if (conversationId > 0) {
            self->m_navigation->showTab(Navigation::Tab::Chats);
            self->m_store->select(conversationId);
        }
    });
}

void AppState::loadNoticeLedger()
{
    // Cleared before the checks, so one user's ids never remain for the next when nobody is signed
    // in or nothing can be read.
    m_noticeLedger.clear();
    if (!m_sessionState->me())
        return;
    if (const auto bytes = m_noticeStore.read(m_sessionState->me()->id))
        m_noticeLedger.decode(*bytes, QDateTime::currentDateTime());
}

void AppState::scheduleRefresh()
{
    // A burst of events gives one reload, after the last of them.
    m_refreshDebounce->start();
}

QCoro::Task<void> AppState::refresh()
{
    if (m_sessionState->stage() != AuthStage::LoggedIn)
        co_return;
    QPointer self(this);
    // The session is remembered because a sign-out during a wait must end the chain; it is
    // compared again before the next load starts.
    const quint64 session = m_session;
    co_await m_store->loadConversations(true);
    if (!self || !isCurrent(session))
        co_return;
    if (m_navigation->isWa()) {
        co_await m_store->loadWaConversations(true);
        if (!self || !isCurrent(session))
            co_return;
    }
    // The selection is read after the waits, so the chat open now is reloaded, not the one open at
    // the start. Ids of 0 or below have no messages on the service.
    if (m_navigation->selectedId() && *m_navigation->selectedId() > 0) {
        const int id = *m_navigation->selectedId();
        co_await m_store->loadMessages(id, true);
    }
}
