#pragma once

#include "core/api/api_client.h"
#include "core/api/me.h"
#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"
#include "core/state/account.h"
#include "core/state/app_state_timings.h"
#include "core/state/app_window.h"
#include "core/state/conversation_store.h"
#include "core/state/messaging.h"
#include "core/state/navigation.h"
#include "core/state/realtime.h"
#include "core/state/session_state.h"
#include "core/state/statuses.h"
#include "core/storage/session_store.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class LanService;
class QTimer;
class CallWindowHooks;

// The root of the client's state, the object the screens are given. It owns the API client, the local-network
// service, the call controllers and the session generation; the state itself is held by family, each a
// CONSTANT property with its own change signal per property:
//
//   sessionState  SessionState (session_state.h)  stage, me (displayName), authError, verifyUrl,
//                                          loginSecondsLeft, the sign-in flows (sendOtp, verifyOtp, browser,
//                                          QR and link-code sign-in)
//   navigation  Navigation (navigation.h)  channel (isWa), tab, filter, infoOpen, selectedId, the page stack
//                                          (openPage), opening chats from elsewhere (openDirect, openConversation,
//                                          openAiBot), deep links and QR texts (handleUrl, openFromQr), Escape
//   store       ConversationStore (conversation_store.h)  both channels' lists, the messages, local-network
//                                          threads, caches, loads and reloads (select, loadConversations,
//                                          loadMessages), the conversation actions, group details, the list and
//                                          message models, convLoading, convError, waLoading, waError, online,
//                                          selected, unreadTotal, lanRunning, lanPeerCount
//   messaging   Messaging (messaging.h)    sending (sendText, sendFile), reply targets (replyTarget), failed
//                                          messages kept, message actions, sendError, stars, translation,
//                                          transcripts and smart replies
//   statuses    Statuses (statuses.h)      the status groups and their section models, posts, views
//   account     Account (account.h)        contacts, call history and their models, the WhatsApp link's state
//                                          (waOnline, waServiceError), people search, profile, linked devices,
//                                          link codes, blocking
//   realtime    Realtime (realtime.h)      the event stream and relay and what their events do (C++ only)
//
// The root itself: the lifecycle (app_state.cpp: init, completeLogin, entering the app, saveMe, logout,
// dispose), the call controllers (app_state_calls.cpp) and the hooks (app_state_hooks.cpp: the Escape key and
// window hooks, deep links the router hands over, the call window's hooks, the WhatsApp caller lookup).
// `changed` tells C++ listeners, at most once per turn of the event loop, that some family changed.
//
// Sign-in generation: `session()` is raised by every sign-in and every sign-out (and by dispose). An operation
// takes it before its first wait and, after every wait, changes nothing unless `isCurrent(session)` still holds,
// so a late reply, poll or load of an earlier sign-in has no effect.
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

    SessionState *sessionState() const { return m_sessionState; }
    Navigation *navigation() const { return m_navigation; }
    ConversationStore *store() const { return m_store; }
    Messaging *messaging() const { return m_messaging; }
    Statuses *statuses() const { return m_statuses; }
    Account *account() const { return m_account; }
    Realtime *realtime() const { return m_realtime; }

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
    // Some family changed: the models follow, and `changed` is emitted once at the next turn of the event loop.
    void notify();

    // ---- Owned objects ----
    ApiClient *api() const { return m_api; }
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

    // ---- Hooks (app_state_hooks.cpp) ----
    // The window the hooks and the navigation drive; tests set another (none: the WindowService).
    AppWindow *window() const { return m_window; }
    void setWindow(AppWindow *window);
    bool escHooked() const { return m_escHooked; }
    // The WhatsApp call bridge asked again while it is unavailable.
    void refreshWaCallsIfUnavailable();
    CallWindowHooks *callHooks() const { return m_callHooks; }

Q_SIGNALS:
    // Some family changed since the last turn of the event loop, for C++ listeners.
    void changed();

private:
    // After a restored or new sign-in, for sign-in generation `session`; never awaited.
    QCoro::Task<void> enterApp(quint64 session);
    void initCalls();
    void enterCalls(const Me &me);
    // Steps of entering the app, each installed once.
    void subscribeDeepLinks();
    void hookCalls(CallController *peer, WaCallController *wa);
    void hookEsc();
    CallWindowHooks *createCallHooks();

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
    Realtime *m_realtime = nullptr; // after the API client and the instance id it reads

    QString m_instanceId;
    quint64 m_session = 0; // sign-in generation
    bool m_lanListened = false;
    bool m_disposed = false;
    QTimer *m_changedLater = nullptr;

    AppWindow *m_window = AppWindow::service();
    // Made here, after the timings it reads, so that every constructor has them.
    CallWindowHooks *m_callHooks = createCallHooks();
    bool m_escHooked = false;
    QMetaObject::Connection m_deepLinkSub;
    bool m_callsHooked = false;
    QPointer<WaCallController> m_hookedWaCalls; // for the status request's refresh of the bridge
};
