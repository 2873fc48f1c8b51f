#pragma once

#include "core/api/api_client.h"
#include "core/api/me.h"
#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"
#include "core/models/conv.h"
#include "core/realtime/notice_ledger.h"
#include "core/realtime/realtime_event.h"
#include "core/realtime/realtime_timings.h"
#include "core/state/account.h"
#include "core/state/app_window.h"
#include "core/state/conversation_store.h"
#include "core/state/messaging.h"
#include "core/state/navigation.h"
#include "core/state/session_state.h"
#include "core/state/statuses.h"
#include "core/storage/json_store.h"
#include "core/storage/session_store.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

class LanService;
class QTimer;
class RelaySocket;
class SseStream;
class CallWindowHooks;

// Every interval, limit and request time-out of AppState, by family; tests pass shorter values.
struct AppStateTimings
{
    // Lifecycle and sign-in
    std::chrono::milliseconds deepLinkDelay{900};       // a pending deep link is handled this long after entering
    std::chrono::milliseconds loginPollInterval{2000};  // browser sign-in poll
    int loginCountdownStep = 2;                         // seconds taken off the countdown per poll tick
    int loginDefaultSeconds = 300;                      // countdown when the start reply names none
    int loginMaxSeconds = 9999;
    std::chrono::milliseconds otpTimeout{30000};        // send_otp, verify_otp
    std::chrono::milliseconds loginStartTimeout{20000};
    std::chrono::milliseconds loginPollTimeout{10000};
    std::chrono::milliseconds loginCancelTimeout{20000};
    std::chrono::milliseconds qrGenerateTimeout{20000};
    std::chrono::milliseconds qrPollTimeout{25000};
    std::chrono::milliseconds linkCodeTimeout{20000};   // redeem, poll, cancel

    // Calls and updates
    bool startUpdates = true;                           // entering the app starts the update service

    // Navigation, deep links and call hooks
    std::chrono::milliseconds ringRecheck{1200};        // a ringing call asks again for the call window
    std::chrono::milliseconds pageForward{340};         // page push transition
    std::chrono::milliseconds pageReverse{240};         // page pop transition
    std::chrono::milliseconds navigationRequestTimeout{20000};

    // Account, people, devices and WhatsApp link
    std::chrono::milliseconds accountRequestTimeout{20000};
    std::chrono::milliseconds avatarHeadTimeout{120000}; // for the reply head of an avatar upload
    std::chrono::milliseconds waStatusTimeout{15000};
    std::chrono::milliseconds waActionTimeout{35000};
    int linkCodeDefaultSeconds = 300;                   // link-code lifetime when the reply names none

    // Sending, message actions, statuses and AI
    std::chrono::milliseconds sendRequestTimeout{20000};        // each JSON request of these families
    std::chrono::milliseconds fileHeadTimeout{180000};          // file message: until the reply's head
    std::chrono::milliseconds statusUploadHeadTimeout{600000};  // status media: until the reply's head
    std::chrono::milliseconds statusUploadBodyTimeout{60000};   // status media: the reply's body after its head

    // Conversation store
    std::chrono::milliseconds storeRequestTimeout{20000}; // own list, messages, mark_read, delete, mute, pin
    std::chrono::milliseconds waListTimeout{60000};       // the WhatsApp list
    std::chrono::seconds waSilentReloadGap{30};           // a silent WhatsApp load this soon after the last is skipped
    std::chrono::milliseconds lanSaveDelay{600};          // "lan_chats" is written this long after the last change
    int prefetchCount = 10;                               // top conversations whose messages load after a list load
    int messagesLimit = 100;                              // messages asked for per conversation

    // Realtime
    std::chrono::milliseconds refreshDebounce{350};       // one reload this long after the last event of a burst
    std::chrono::milliseconds refreshInterval{20000};     // the periodic silent reload
    std::chrono::seconds noticeMaxAge{90};                // older message events are not notified
    SseTimings sse;
    RelayTimings relay;
};

// The root of the client's state, the object the screens are given. It owns the API client, the local-network
// service, the call controllers, the event stream and relay, and the session generation; the state itself is held
// by family, each a CONSTANT property with its own change signal per property:
//
//   sessionState  SessionState (session_state.h)  stage, me (displayName), authError, verifyUrl,
//                                          loginSecondsLeft, the sign-in flows (sendOtp, verifyOtp, browser,
//                                          QR and link-code sign-in)
//   navigation  Navigation (navigation.h)  channel (isWa), tab, filter, infoOpen, selectedId, the page stack
//                                          (openPage), opening chats from elsewhere (openDirect, openConversation,
//                                          openAiBot), deep links and QR texts (handleUrl, openFromQr), Escape
//   store       ConversationStore (conversation_store.h)  both channels' lists, the messages, local-network
//                                          threads, caches, loads and reloads (select, loadConversations,
//                                          loadMessages), the conversation actions, the list and message models,
//                                          convLoading, convError, waLoading, waError, online, selected,
//                                          unreadTotal, lanRunning, lanPeerCount
//   messaging   Messaging (messaging.h)    sending (sendText, sendFile), reply targets (replyTarget), failed
//                                          messages kept, message actions, sendError, stars, translation and
//                                          transcripts
//   statuses    Statuses (statuses.h)      the status groups and their section models, posts, views
//   account     Account (account.h)        contacts, call history and their models, the WhatsApp link's state
//                                          (waOnline, waServiceError), people search, profile, linked devices,
//                                          link codes, blocking
//
// The root itself: the lifecycle (app_state.cpp: init, completeLogin, entering the app, saveMe, logout,
// dispose), the hooks (app_state_hooks.cpp: the Escape key and window hooks, deep links the router hands over,
// the call window's hooks, the WhatsApp caller lookup) and the realtime carriers (app_state_realtime.cpp).
// `changed` tells C++ listeners, at most once per turn of the event loop, that some family changed.
//
// Sign-in generation: `session()` is raised by every sign-in and every sign-out (and by dispose). An operation
// takes it before its first wait and, after every wait, changes nothing unless `isCurrent(session)` still holds,
// so a late reply, poll or load of an earlier sign-in (a stale approval, a 401 of the previous user, an
// _enterApp step after sign-out) has no effect.
class AppState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CallController *calls READ calls CONSTANT)
    Q_PROPERTY(WaCallController *waCalls READ waCalls CONSTANT)
    Q_PROPERTY(QString webHost READ webHost CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    // families
    Q_PROPERTY(SessionState *sessionState READ sessionState CONSTANT)
    Q_PROPERTY(Navigation *navigation READ navigation CONSTANT)
    Q_PROPERTY(ConversationStore *store READ store CONSTANT)
    Q_PROPERTY(Messaging *messaging READ messaging CONSTANT)
    Q_PROPERTY(Statuses *statuses READ statuses CONSTANT)
    Q_PROPERTY(Account *account READ account CONSTANT)

public:
    using Timings = AppStateTimings;
    using AuthStage = SessionState::AuthStage;

    explicit AppState(QObject *parent = nullptr);
    explicit AppState(Timings timings, QObject *parent = nullptr);
    ~AppState() override;

    // ---- Families ----
    SessionState *sessionState() const { return m_sessionState; }
    Navigation *navigation() const { return m_navigation; }
    ConversationStore *store() const { return m_store; }
    Messaging *messaging() const { return m_messaging; }
    Statuses *statuses() const { return m_statuses; }
    Account *account() const { return m_account; }

    // ---- Lifecycle (app_state.cpp) ----
    // Restores the stored sign-in; the stage leaves `Starting` whatever the store answers.
    QCoro::Task<void> init();
    // Every successful sign-in ends here: stores the session, signs in and enters the app. `userJson` is the
    // user object's text as received (encoded from `user` when empty).
    QCoro::Task<void> completeLogin(QString token, QJsonObject user, QByteArray userJson);
    // The signed-in user's record replaced and stored with the session.
    QCoro::Task<void> saveMe(QJsonObject map);
    // Signs out without a server request; completes even when the store cannot be cleared.
    QCoro::Task<void> logout();
    // Stops every loop and timer; `changed` is not emitted afterwards.
    void dispose();
    quint64 session() const { return m_session; }
    bool isCurrent(quint64 session) const { return !m_disposed && m_session == session; }
    bool disposed() const { return m_disposed; }
    // Some family changed: the models follow, and `changed` is emitted once at the next turn of the event loop,
    // however many changes came in this one.
    void notify();

    // ---- Owned objects ----
    ApiClient *api() const { return m_api; }
    const SessionStore &sessionStore() const { return m_sessionStore; }
    LanService *lan() const { return m_lan; }
    CallController *calls() const { return m_calls; }
    WaCallController *waCalls() const { return m_waCalls; }
    const Timings &timings() const { return m_timings; }
    // A JSON request of the families, with their request time-out.
    ApiRequestOptions requestOptions(ApiMethod method, QJsonObject body) const;
    // This run's id, part of the event stream's client name.
    QString instanceId() const { return m_instanceId; }
    static QString webHost();
    static QString version();
    // The time stamp of conversation rows, call-history rows and starred messages; "" for none.
    Q_INVOKABLE static QString chatWhen(const QVariant &time);

    // ---- Call and window hooks, deep links handed over (app_state_hooks.cpp) ----
    // The window the hooks and the navigation drive.
    AppWindow *window() const { return m_window; }
    // For tests: the window the hooks drive (none: the process-wide WindowService).
    void setWindow(AppWindow *window);
    bool escHooked() const { return m_escHooked; }
    // The WhatsApp call bridge asked again while it is unavailable.
    void refreshWaCallsIfUnavailable();
    // The call hooks, on every change of `calls` and `waCalls`.
    void onCallChanged();
    void onWaCallChanged();
    CallWindowHooks *callHooks() const { return m_callHooks; }
    CallPhase lastCallPhase() const;
    bool lastCallOutgoing() const;
    // The name and photo of the WhatsApp caller with this number, found by its last 9 digits.
    std::pair<QString, std::optional<QString>> waPeer(const QString &number) const;
    // The lookup itself: WhatsApp conversations first, then the own ones, groups left out.
    static std::pair<QString, std::optional<QString>> waPeerIn(const QList<Conv> &waChats, const QList<Conv> &chats,
                                                               const QString &number);
    // The conversation's WhatsApp number (digits; may be empty).
    static QString waPhoneOf(const Conv &conv);

    // ---- Realtime (app_state_realtime.cpp) ----
    // Sends one call signal over the open relay socket; false without one. The peer-call controller's hook.
    bool wsSend(const QJsonObject &signal);
    bool sseRunning() const;
    bool wsRunning() const;
    // The highest event id of the event stream; kept across sign-out.
    qint64 lastEventId() const;
    SseStream *sseStream() const { return m_sse; }
    RelaySocket *relaySocket() const { return m_relay; }

Q_SIGNALS:
    // Some family changed since the last turn of the event loop, for C++ listeners; the values a screen binds
    // to have their families' own signals.
    void changed();
    // A call signal from the event stream or the relay, for the peer-call controller's handleSignal.
    void callSignalReceived(const QJsonObject &signal);

private:
    // Entering the app after a restored or new sign-in, for sign-in generation `session`; never awaited.
    QCoro::Task<void> enterApp(quint64 session);
    void initCalls();
    void enterCalls(const Me &me);
    // Steps of entering the app: the deep-link subscription (once) and the pending link; the call hooks
    // (listeners once) and the WhatsApp caller lookup; the Escape key and window hooks (once).
    void subscribeDeepLinks();
    void hookCalls(CallController *peer, WaCallController *wa);
    void hookEsc();
    CallWindowHooks *createCallHooks();
    void initRealtime();
    void startRealtime();
    // Sign-out: the relay closed (awaited), the event stream closed, the periodic refresh stopped.
    QCoro::Task<void> stopRealtime();
    void disposeRealtime();
    void onRealtimeEvent(RealtimeEventKind kind, const QJsonObject &event, bool fromEventStream);
    void notifyMessage(const QJsonObject &event);
    // The messages notified lately, of the signed-in user, read at entering the app.
    void loadNoticeLedger();
    void scheduleRefresh();
    QCoro::Task<void> refresh();

    // Owned objects and the families, in the order they are made.
    Timings m_timings;
    ApiClient *m_api = nullptr;
    SessionStore m_sessionStore;
    LanService *m_lan = nullptr;
    CallController *m_calls = nullptr;
    WaCallController *m_waCalls = nullptr;
    SessionState *m_sessionState = new SessionState(*this);
    Navigation *m_navigation = new Navigation(*this);
    Statuses *m_statuses = new Statuses(*this);
    Account *m_account = new Account(*this);
    ConversationStore *m_store = new ConversationStore(*this);
    Messaging *m_messaging = new Messaging(*this, *m_store);

    // Lifecycle
    QString m_instanceId;
    quint64 m_session = 0; // sign-in generation
    bool m_lanListened = false;
    bool m_disposed = false;
    QTimer *m_changedLater = nullptr;

    // Hooks
    AppWindow *m_window = AppWindow::service();
    // Made here, after the timings it reads, so that every constructor has them.
    CallWindowHooks *m_callHooks = createCallHooks();
    bool m_escHooked = false;
    QMetaObject::Connection m_deepLinkSub;
    bool m_callsHooked = false;
    QPointer<WaCallController> m_hookedWaCalls; // for the status request's refresh of the bridge

    // Realtime
    SseStream *m_sse = nullptr;
    RelaySocket *m_relay = nullptr;
    NoticeLedger m_noticeLedger{m_timings.noticeMaxAge};
    JsonStore m_noticeStore{u"notified"_s};
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_refreshDebounce = nullptr;
};
