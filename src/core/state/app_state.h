#pragma once

#include "core/api/api_client.h"
#include "core/api/me.h"
#include "core/storage/session_store.h"
// navigation and account families
#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"
#include "core/state/app_window.h"
#include "core/models/call_entry.h"
#include "core/models/conv.h"
#include "core/models/person.h"
// Sending, message actions, statuses and AI
#include "core/models/conv.h"
#include "core/models/msg.h"
#include "core/state/multipart_upload.h"
#include "core/state/transcript_cache.h"
#include <functional>
#include <QHash>
#include <QSet>
#include <QVariantList>
// Conversation store and realtime
#include "core/realtime/notice_ledger.h"
#include "core/realtime/realtime_event.h"
#include "core/realtime/realtime_timings.h"
#include "core/state/conversation_filter_model.h"
#include "core/state/conversation_list_model.h"
#include "core/state/message_list_model.h"
#include "core/state/people_models.h"
#include "core/state/account.h"
#include "core/state/navigation.h"
#include "core/state/session_state.h"
#include "core/state/statuses.h"
#include "core/storage/json_store.h"
#include "core/storage/lan_chats.h"
#include "core/storage/unsent_messages.h"
#include <QDateTime>

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
// navigation and account families
#include <QColor>
#include <QList>
#include <QVariant>
#include <utility>

#include <chrono>
#include <memory>
#include <optional>

class LanService;
class QTimer;
class RelaySocket;
class SseStream;
struct LanMessage;
// navigation family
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
// service, the call controllers and the session generation, and it holds the state by family. A family that is
// an object of its own is a CONSTANT property, with its own change signal per property:
//
//   sessionState  SessionState (session_state.h)  stage, me (displayName), authError, verifyUrl,
//                                          loginSecondsLeft, the sign-in flows (sendOtp, verifyOtp, browser,
//                                          QR and link-code sign-in)
//   navigation  Navigation (navigation.h)  channel (isWa), tab, filter, infoOpen, selectedId, the page stack
//                                          (openPage), opening chats from elsewhere (openDirect, openConversation,
//                                          openAiBot), deep links and QR texts (handleUrl, openFromQr), Escape
//   statuses    Statuses (statuses.h)      the status groups and their section models, posts, views
//   account     Account (account.h)        contacts, call history and their models, the WhatsApp link's state
//                                          (waOnline, waServiceError), people search, profile, linked devices,
//                                          link codes, blocking
//
// The families still held by the root itself, each in its own file:
//   lifecycle            app_state.cpp: init, completeLogin, entering the app, saveMe, logout, dispose
//   hooks                app_state_hooks.cpp: the Escape key and window hooks, the deep links the router hands
//                        over, the call window's hooks, the WhatsApp caller lookup
//   conversation store   app_state_store.cpp, app_state_models.cpp, app_state_realtime.cpp: both channels' lists,
//                        the messages, local-network threads, caches, loads and reloads, the list and message
//                        models, the event stream and relay
//   messaging            app_state_send.cpp: sending, reply targets, failed messages kept, message actions,
//                        sendError, stars, translation and transcripts
// Their properties notify through the coarse signals below (app_state_publish.cpp).
// `changed` is every change of any family, for C++ listeners; the models follow it.
//
// Sign-in generation: `session()` is raised by every sign-in and every sign-out (and by dispose). An operation
// takes it before its first wait and, after every wait, changes nothing unless `isCurrent(session)` still holds,
// so a late reply, poll or load of an earlier sign-in (a stale approval, a 401 of the previous user, an
// _enterApp step after sign-out) has no effect.
class AppState : public QObject
{
    Q_OBJECT
    // What the screens read besides (app_state_publish.cpp)
    Q_PROPERTY(CallController *calls READ calls CONSTANT)
    Q_PROPERTY(WaCallController *waCalls READ waCalls CONSTANT)
    Q_PROPERTY(bool lanRunning READ lanRunning NOTIFY lanChanged)
    Q_PROPERTY(int lanPeerCount READ lanPeerCount NOTIFY lanChanged)
    Q_PROPERTY(QVariant selected READ selectedValue NOTIFY selectionChanged)
    Q_PROPERTY(bool selectedLoading READ selectedLoading NOTIFY selectionChanged)
    Q_PROPERTY(bool selectedOnLan READ selectedOnLan NOTIFY selectionChanged)
    Q_PROPERTY(QVariant replyTarget READ replyTargetValue NOTIFY selectionChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY listsChanged)
    Q_PROPERTY(QString webHost READ webHost CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    // families
    Q_PROPERTY(Statuses *statuses READ statuses CONSTANT)
    Q_PROPERTY(Account *account READ account CONSTANT)
    Q_PROPERTY(Navigation *navigation READ navigation CONSTANT)
    Q_PROPERTY(SessionState *sessionState READ sessionState CONSTANT)

public:
    using Timings = AppStateTimings;
    using AuthStage = SessionState::AuthStage;


    explicit AppState(QObject *parent = nullptr);
    explicit AppState(Timings timings, QObject *parent = nullptr);
    ~AppState() override;

    // ---- Lifecycle (app_state.cpp) ----
    // Restores the stored sign-in; the stage leaves `Starting` whatever the store answers.
    QCoro::Task<void> init();
    // Signs out without a server request; completes even when the store cannot be cleared.
    QCoro::Task<void> logout();
    // Stops every loop and timer; `changed` is not emitted afterwards.
    void dispose();


    // ---- Fields: owned objects ----
    ApiClient *api() const { return m_api; }
    const SessionStore &sessionStore() const { return m_sessionStore; }
    LanService *lan() const { return m_lan; }
    CallController *calls() const { return m_calls; }
    WaCallController *waCalls() const { return m_waCalls; }
    const Timings &timings() const { return m_timings; }
    // A JSON request of the families, with their request time-out.
    ApiRequestOptions requestOptions(ApiMethod method, QJsonObject body) const;
    // The families' change notification: `changed` for C++ listeners.
    void notify();

    // ---- Families ----
    Statuses *statuses() const { return m_statuses; }
    Account *account() const { return m_account; }
    Navigation *navigation() const { return m_navigation; }
    SessionState *sessionState() const { return m_sessionState; }

    // ---- Lifecycle ----
    // The signed-in user's record replaced and stored with the session.
    QCoro::Task<void> saveMe(QJsonObject map);
    // Every successful sign-in ends here: stores the session, signs in and enters the app. `userJson` is the
    // user object's text as received (encoded from `user` when empty).
    QCoro::Task<void> completeLogin(QString token, QJsonObject user, QByteArray userJson);
    // This run's id, part of the event stream's client name.
    QString instanceId() const { return m_instanceId; }
    quint64 session() const { return m_session; }
    bool isCurrent(quint64 session) const { return !m_disposed && m_session == session; }
    bool disposed() const { return m_disposed; }

    // ---- Sending, message actions, statuses and AI (app_state_send.cpp, app_state_statuses.cpp) ----
    // Operations a screen awaits give none on success, else the text to show.
    Q_PROPERTY(QString sendError READ sendErrorText NOTIFY sendErrorChanged)

    // Local first: the text shows at once as "sending"; a failure ends in `sendError` and the message's status,
    // or moves the message to the peer's local-network thread when the service could not be reached.
    QCoro::Task<void> sendText(Conv conv, QString text);
    // `sendFileAt` streams the file at `path`; `fileName` is the name sent with it.
    QCoro::Task<std::optional<QString>> sendFile(Conv conv, QByteArray bytes, QString fileName, QString type,
                                                 int duration = 0);
    QCoro::Task<std::optional<QString>> sendFileAt(Conv conv, QString path, QString fileName, QString type,
                                                   int duration = 0);
    void setReply(int convId, std::optional<Msg> msg);
    // A failed message of the conversation is sent again (the service's copy replaces it on success) or
    // dropped; nothing happens for a message that is not failed.
    QCoro::Task<std::optional<QString>> retryMessage(int convId, qint64 id);
    void discardMessage(int convId, qint64 id);
    // The failed messages kept across restarts, by local id.
    const QHash<qint64, UnsentMessage> &unsent() const { return m_unsent; }
    QCoro::Task<std::optional<QString>> editMessage(Conv conv, Msg msg, QString text);
    QCoro::Task<std::optional<QString>> deleteMessage(Conv conv, Msg msg, bool forAll);
    QCoro::Task<void> react(Conv conv, Msg msg, QString emoji);
    QCoro::Task<void> toggleStar(Msg msg);
    // Empty on any failure.
    QCoro::Task<QList<QJsonObject>> starredMessages();
    QCoro::Task<std::optional<QString>> aiTranslate(QString text, QString lang);
    QCoro::Task<std::optional<QString>> aiTranscribe(qint64 messageId);

    std::optional<Msg> replyTo(int convId) const;
    const QSet<qint64> &waSentIds() const { return m_waSentIds; }
    const std::optional<QString> &sendError() const { return m_sendError; }
    // The chat pane shows the error once, then clears it.
    Q_INVOKABLE void clearSendError();
    const TranscriptCache &transcripts() const { return m_transcripts; }
    QString sendErrorText() const { return m_sendError.value_or(QString()); }

    // ---- Call and window hooks, deep links handed over (app_state_hooks.cpp) ----
    // The window the hooks and the navigation drive.
    AppWindow *window() const { return m_window; }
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
    // For tests: the window the hooks drive (none: the process-wide WindowService).
    void setWindow(AppWindow *window);

    bool escHooked() const { return m_escHooked; }

    // ---- Conversation store (app_state_store.cpp) ----
    // The models of the lists, following the store (app_state_models.cpp): the shown channel's whole list, the
    // rows the conversation list shows of it (search and filter) and the selected conversation's messages newest
    // first.
    Q_PROPERTY(ConversationListModel *conversations READ conversationModel CONSTANT)
    Q_PROPERTY(ConversationFilterModel *visibleConversations READ visibleConversationModel CONSTANT)
    Q_PROPERTY(MessageListModel *selectedMessages READ messageModel CONSTANT)
    Q_PROPERTY(bool convLoading READ convLoading NOTIFY listsChanged)
    Q_PROPERTY(QString convError READ convErrorText NOTIFY listsChanged)
    Q_PROPERTY(bool waLoading READ waLoading NOTIFY listsChanged)
    Q_PROPERTY(QString waError READ waErrorText NOTIFY listsChanged)
    Q_PROPERTY(bool online READ online NOTIFY listsChanged)

    // Views. `conversations` is built anew on each read; in the own channel it writes newer local-network
    // texts into the shared records of `chats`.
    QList<Conv> conversations();
    std::optional<Conv> selected() const;
    // The conversation with this id: the shown list's row first (it carries the local-network threads), then
    // the record in either channel's list; none for 0 or an id in neither. Both lookups build only that row.
    std::optional<Conv> conversation(int id) const;
    QList<Msg> messagesFor(const Conv &conv) const;
    bool isLoadingMessages(const Conv &conv) const;
    bool isOnLan(const Conv &conv) const;
    // The peer's presence as the service last listed it, only while the service answers: an unreachable
    // service knows nobody online.
    bool peerOnline(const Conv &conv) const { return m_online && conv.online; }

    QCoro::Task<void> select(int id);
    // HTTP 401 on the own list signs out; on the WhatsApp list it is only the list's error.
    QCoro::Task<void> loadConversations(bool silent = false);
    QCoro::Task<void> loadWaConversations(bool silent = false);
    QCoro::Task<void> loadMessages(int id, bool silent = false);
    QCoro::Task<std::optional<QString>> deleteChat(Conv conv);
    QCoro::Task<void> muteChat(Conv conv);
    QCoro::Task<void> pinChat(Conv conv);

    ConversationListModel *conversationModel() const { return m_conversationModel; }
    ConversationFilterModel *visibleConversationModel() const { return m_visibleModel; }
    // How often the models were rebuilt from the store (not merely asked to follow a notification).
    int modelRefreshes() const { return m_modelRefreshes; }
    MessageListModel *messageModel() const { return m_messageModel; }
    const QList<Conv> &chats() const { return m_chats; }
    const QList<Conv> &waChats() const { return m_waChats; }
    const QHash<int, QList<Msg>> &messages() const { return m_messages; }
    const LanChats &lanChats() const { return m_lanChats; }
    bool convLoading() const { return m_convLoading; }
    const std::optional<QString> &convError() const { return m_convError; }
    bool waLoading() const { return m_waLoading; }
    const std::optional<QString> &waError() const { return m_waError; }
    const std::optional<QDateTime> &waLoadedAt() const { return m_waLoadedAt; }
    const QSet<int> &loadingConvIds() const { return m_loadingConvIds; }
    bool prefetching() const { return m_prefetching; }
    bool online() const { return m_online; }
    QString convErrorText() const { return m_convError.value_or(QString()); }

    // ---- What the screens read besides (app_state_publish.cpp) ----
    bool lanRunning() const;
    int lanPeerCount() const;
    // The conversation of the shown channel whose id is selectedId, as a row of the conversation model; none
    // while the selected id is not in the shown list.
    QVariant selectedValue() const;
    bool selectedLoading() const;
    bool selectedOnLan() const;
    // The reply target of the selected conversation, as a row of the message model, or none.
    QVariant replyTargetValue() const;
    // Unread messages over the whole list of the shown channel (the "All" badge).
    int unreadTotal() const;
    static QString webHost();
    static QString version();
    // The time stamp of conversation rows, call-history rows and starred messages; "" for none.
    Q_INVOKABLE static QString chatWhen(const QVariant &time);
    QString waErrorText() const { return m_waError.value_or(QString()); }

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
    // Every change of the state, for C++ listeners. The models follow it, when the store's data changed.
    void changed();
    // One per family of properties, each only when a value QML reads really differs; also where a value changes
    // without `changed` (the pane clearing sendError, waServiceError).
    void selectionChanged();
    void listsChanged();
    void sendErrorChanged();
    void lanChanged();
    // A call signal from the event stream or the relay, for the peer-call controller's handleSignal.
    void callSignalReceived(const QJsonObject &signal);

private:
    // Emits the family signals whose values differ from the last ones emitted.
    void publish();

    // What the family signals were last emitted with (app_state_snapshots.h).
    struct Shown;
    Shown shownNow() const;
    std::unique_ptr<Shown> m_shown;

    // ---- Lifecycle ----
    // Entering the app after a restored or new sign-in, for sign-in generation `session`; never awaited.
    QCoro::Task<void> enterApp(quint64 session);

    // ---- Owned objects ----
    Timings m_timings;
    ApiClient *m_api = nullptr;
    SessionStore m_sessionStore;
    LanService *m_lan = nullptr;
    CallController *m_calls = nullptr;
    WaCallController *m_waCalls = nullptr;
    Statuses *m_statuses = new Statuses(*this);
    Account *m_account = new Account(*this);
    Navigation *m_navigation = new Navigation(*this);
    SessionState *m_sessionState = new SessionState(*this);
    // ---- Calls (app_state_calls.cpp) ----
    void initCalls();
    void enterCalls(const Me &me);

    // ---- Lifecycle ----
    QString m_instanceId;
    quint64 m_session = 0; // sign-in generation
    bool m_lanListened = false;
    bool m_disposed = false;

    // ---- Sending, message actions, statuses and AI ----
    Msg localMessage(const QString &type) const;
    Msg *findMessage(int convId, qint64 id);
    Msg *findMessageAnywhere(qint64 id);
    bool removeMessage(int convId, qint64 id);
    std::optional<qint64> replyTargetId(int convId) const;
    // After a successful send: the reply target goes only when it is still the one sent with.
    void clearReplyIfSentWith(int convId, const std::optional<qint64> &sentWith);
    void reloadListOfChannel(bool whatsApp);
    QCoro::Task<std::optional<QString>> sendUpload(Conv conv, MultipartUpload::File file, QString type, int duration);
    // A local message already in its conversation goes to the service (a text falls back to the local network).
    QCoro::Task<void> deliverText(Conv conv, Msg local, std::optional<qint64> replyTarget);
    QCoro::Task<std::optional<QString>> deliverUpload(Conv conv, Msg local, MultipartUpload::File file,
                                                      std::optional<qint64> replyTarget);
    // The "unsent" store follows every failed message until it is sent or dropped; a file keeps a copy.
    void keepUnsent(int convId, qint64 id, const MultipartUpload::File &file, qint64 replyTo);
    void forgetUnsent(qint64 id);
    void saveUnsent();
    void loadUnsent();
    QCoro::Task<std::optional<QString>> messageAction(Conv conv, QString path, QJsonObject body);
    QCoro::Task<void> fireAndForget(QString path, QJsonObject body);

    QHash<int, Msg> m_replyTo;
    QHash<qint64, UnsentMessage> m_unsent; // the message itself lives in `messages`
    JsonStore m_unsentStore{QStringLiteral("unsent")};
    QSet<qint64> m_waSentIds;
    std::optional<QString> m_sendError;
    TranscriptCache m_transcripts;

    // ---- Call and window hooks, deep links handed over ----
    // Steps of entering the app: the deep-link subscription (once) and the pending link; the call hooks
    // (listeners once) and the WhatsApp caller lookup; the Escape key and window hooks (once).
    void subscribeDeepLinks();
    void hookCalls(CallController *peer, WaCallController *wa);
    void hookEsc();
    CallWindowHooks *createCallHooks();
    AppWindow *m_window = AppWindow::service();
    // Made here, after the timings it reads, so that every constructor has them.
    CallWindowHooks *m_callHooks = createCallHooks();
    bool m_escHooked = false;
    QMetaObject::Connection m_deepLinkSub;
    bool m_callsHooked = false;
    QPointer<WaCallController> m_hookedWaCalls; // for the status request's refresh of the bridge

    // ---- Conversation store ----
    // What the models were last built from (app_state_snapshots.h).
    struct ConversationInputs;
    struct ShownMessages;

    void initStore();
    void initModels();
    void refreshModels();
    // Time stamps say "Today" and "Yesterday": at each midnight the models read them again.
    void scheduleDayChange();
    Conv *findChat(int id); // the record in `chats` or `waChats`
    // The shown channel's record of `convId` loses its unread count, and the service is told.
    QCoro::Task<void> markRead(int convId);
    void markOpenConversationRead();
    void writeConvCache(const ApiResult &result, QByteArrayView listText);
    QCoro::Task<void> prefetchTop();
    void onLanMessage(const LanMessage &message);
    void loadLan();
    void loadConvCache();
    // Schedules the "lan_chats" write for the signed-in user; `flushLanSave` writes a scheduled one now.
    void saveLan();
    void writeLan();
    void flushLanSave();
    // Sign-out: the lists and the selection go; unread counts and names stay.
    void clearStore();

    ConversationListModel *m_conversationModel = nullptr;
    MessageListModel *m_messageModel = nullptr;
    QTimer *m_modelRefresh = nullptr;
    ConversationFilterModel *m_visibleModel = nullptr;
    QTimer *m_dayTimer = nullptr;
    std::unique_ptr<ConversationInputs> m_conversationInputs;
    Navigation::Filter m_shownFilter = Navigation::Filter::All; // what the filter model was last given
    std::unique_ptr<ShownMessages> m_shownMessages;
    int m_modelRefreshes = 0;
    JsonStore m_chatListStore{QStringLiteral("chat_list")};
    JsonStore m_lanStore{QStringLiteral("lan_chats")};
    QList<Conv> m_chats;
    // The own list as last read, its reply and the list's text in it: an unchanged reply is not read again.
    QList<Conv> m_chatsAsRead;
    QByteArray m_lastConvReply;
    QByteArrayView m_lastConvList;
    QList<Conv> m_waChats;
    QHash<int, QList<Msg>> m_messages;
    LanChats m_lanChats; // lanMessages, lanUnread, lanNames
    bool m_convLoading = false;
    std::optional<QString> m_convError;
    bool m_waLoading = false;
    std::optional<QString> m_waError;
    std::optional<QDateTime> m_waLoadedAt;
    QSet<int> m_loadingConvIds;
    bool m_prefetching = false;
    QTimer *m_lanSaveTimer = nullptr;
    std::optional<int> m_lanSaveUser; // whose "lan_chats" the pending write is
    bool m_online = true;
    QMetaObject::Connection m_lanMessageSub; // local-network texts to onLanMessage, while signed in

    // ---- Realtime ----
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

    SseStream *m_sse = nullptr;
    RelaySocket *m_relay = nullptr;
    NoticeLedger m_noticeLedger{m_timings.noticeMaxAge};
    JsonStore m_noticeStore{QStringLiteral("notified")};
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_refreshDebounce = nullptr;
};
