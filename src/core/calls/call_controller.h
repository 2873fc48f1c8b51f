#pragma once

#include "call_signal.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

class ApiClient;
class AudioPlayback;
class CallSession;
class RealtimeMedia;
class PeerConnection;
class LocalAudioStream;
struct IceCandidate;

// One-to-one voice calls between users of the service over WebRTC, and the owner of the peer-call signal format.
// It holds at most one call; every call has its own session (timers, media, identity), so that nothing of an
// ended call outlives it and late events of an ended call change nothing.
class CallController : public QObject
{
    Q_OBJECT
    // One signal per family of properties, each emitted only when a value of its family changed; `changed` follows
    // every change, the duration tick included.
    Q_PROPERTY(CallPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool isOutgoing READ isOutgoing NOTIFY phaseChanged)
    Q_PROPERTY(int targetUserId READ targetUserId NOTIFY phaseChanged)
    Q_PROPERTY(int conversationId READ conversationId NOTIFY phaseChanged)
    Q_PROPERTY(QString callId READ callId NOTIFY phaseChanged)
    Q_PROPERTY(QString peerName READ peerName NOTIFY peerChanged)
    Q_PROPERTY(QUrl peerAvatar READ peerAvatar NOTIFY peerChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(int duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QString endNotice READ endNotice NOTIFY endNoticeChanged)
    Q_PROPERTY(int myId READ myId NOTIFY identityChanged)
    Q_PROPERTY(QString myName READ myName NOTIFY identityChanged)
    Q_PROPERTY(QString myUsername READ myUsername NOTIFY identityChanged)
    Q_PROPERTY(QUrl myAvatar READ myAvatar NOTIFY identityChanged)
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString unavailableReason READ unavailableReason CONSTANT)
public:
    enum class CallPhase { Idle, Calling, Ringing, Connecting, Connected };
    Q_ENUM(CallPhase)

    // Why a call ended, for the call log.
    enum class Outcome { Answered, Missed, Rejected };

    struct Timings
    {
        std::chrono::milliseconds offerResendInterval{5000};
        int offerResendLimit = 7;
        std::chrono::milliseconds noAnswer{45000};
        std::chrono::milliseconds ringInterval{2000};
        std::chrono::milliseconds durationTick{1000};
        std::chrono::milliseconds endNoticeHold{3000};
        std::chrono::milliseconds armDelay{3000};        // offers are ignored this long after configure
        std::chrono::milliseconds offerMaxAge{45000};    // an offer whose "offer_ts" is older is stale
        std::chrono::milliseconds iceConfigTimeout{4000};
        std::chrono::milliseconds relayPostTimeout{10000};
        std::chrono::milliseconds logPostTimeout{20000};
        std::chrono::milliseconds reconnectLimit{10000}; // after an ICE restart, connected again within this
        int seenCallIdsLimit = 50;
    };

    // (peer user id, signal) -> sent over the local network
    using LanSend = std::function<QCoro::Task<bool>(int peerUserId, CallSignal signal)>;
    // (signal) -> handed to the open WebSocket relay
    using WsSend = std::function<bool(const CallSignal &signal)>;

    // `media` and `sounds` are the platform's real-time media and audio playback (the ring); without media, calls
    // are unavailable.
    CallController(ApiClient *api, RealtimeMedia *media, AudioPlayback *sounds, QObject *parent = nullptr);
    ~CallController() override;

    void setTimings(const Timings &timings) { m_timings = timings; }
    const Timings &timings() const { return m_timings; }
    // For tests: milliseconds since the Unix epoch.
    void setClock(std::function<qint64()> nowMs);

    void setLanSend(LanSend hook) { m_lanSend = std::move(hook); }
    void setWsSend(WsSend hook) { m_wsSend = std::move(hook); }

    void configure(int myId, const QString &myName, const QString &myUsername, const QUrl &myAvatar);

    QCoro::Task<std::optional<QString>> start(QUrl peerAvatar, QString peerName, int peerUserId,
                                              int conversationId = 0);
    void handleSignal(const QJsonObject &signal);
    void handleSignal(const QVariantMap &signal);
    QCoro::Task<void> accept();
    QCoro::Task<void> decline();
    QCoro::Task<void> hangup();
    Q_INVOKABLE void toggleMute();

    CallPhase phase() const { return m_phase; }
    bool isOutgoing() const { return m_isOutgoing; }
    int targetUserId() const { return m_targetUserId; }
    QString peerName() const { return m_peerName; }
    QUrl peerAvatar() const { return m_peerAvatar; }
    int conversationId() const { return m_conversationId; }
    QString callId() const { return m_callId; }
    bool muted() const { return m_muted; }
    int duration() const { return m_duration; }
    QString endNotice() const { return m_endNotice; }
    int myId() const { return m_myId; }
    QString myName() const { return m_myName; }
    QString myUsername() const { return m_myUsername; }
    QUrl myAvatar() const { return m_myAvatar; }
    bool available() const { return unavailableReason().isEmpty(); }
    QString unavailableReason() const;

    std::optional<QJsonObject> pendingOffer() const { return m_pendingOffer; }
    int queuedIceCount() const { return int(m_queuedIce.size()); }
    bool remoteDescSet() const { return m_remoteDescSet; }
    bool iceRestartTried() const { return m_iceRestartTried; }
    QList<QString> seenCallIds() const { return m_seenCallIds; }
    // Whether the current call holds a peer connection or a microphone.
    bool hasPeerConnection() const;
    bool hasLocalStream() const;
    // Whether any timer of a call is running.
    bool hasCallTimers() const;

Q_SIGNALS:
    void changed();
    void phaseChanged();
    void peerChanged();
    void mutedChanged();
    void durationChanged();
    void endNoticeChanged();
    void identityChanged();

private:
    // What each family signal was last emitted with.
    struct Shown
    {
        CallPhase phase = CallPhase::Idle;
        bool isOutgoing = false;
        int targetUserId = 0;
        int conversationId = 0;
        QString callId;
        QString peerName;
        QUrl peerAvatar;
        bool muted = false;
        int duration = 0;
        QString endNotice;
        int myId = 0;
        QString myName;
        QString myUsername;
        QUrl myAvatar;
    };

    // `changed`, then the signal of every family whose values differ from the last shown.
    void notify();

    struct QueuedCandidate
    {
        QString candidate;
        std::optional<QString> sdpMid;
        int sdpMLineIndex = 0;
    };

    qint64 nowMs() const;
    bool isCurrent(const QPointer<CallSession> &session) const;
    bool matches(const QJsonObject &signal, int sender) const;

    QCoro::Task<void> sendSignal(CallSignal signal);
    void sendSignalLater(CallSignal signal);
    QCoro::Task<std::optional<QString>> setUpMedia(QPointer<CallSession> session);
    QCoro::Task<QJsonObject> iceConfiguration();
    void addCandidate(const QueuedCandidate &candidate);
    void flushQueuedCandidates();

    void onIncomingOffer(const QJsonObject &signal, int sender);
    QCoro::Task<void> applyAnswer(QJsonObject signal);
    void onConnected();
    void onFailed();

    QCoro::Task<void> endCall(QString notice, bool sendEnd, Outcome outcome, bool silent = false);
    void setNotice(const QString &notice);
    void resetCallFields();

    QPointer<ApiClient> m_api;
    QPointer<RealtimeMedia> m_media;
    QPointer<AudioPlayback> m_sounds;
    Timings m_timings;
    std::function<qint64()> m_clock;
    LanSend m_lanSend;
    WsSend m_wsSend;

    CallPhase m_phase = CallPhase::Idle;
    bool m_isOutgoing = false;
    int m_targetUserId = 0;
    QString m_peerName;
    QUrl m_peerAvatar;
    int m_conversationId = 0;
    QString m_callId;
    bool m_muted = false;
    int m_duration = 0;
    QString m_endNotice;
    int m_myId = 0;
    QString m_myName;
    QString m_myUsername;
    QUrl m_myAvatar;

    QPointer<CallSession> m_session;
    std::optional<QJsonObject> m_pendingOffer;
    QList<QueuedCandidate> m_queuedIce;
    bool m_remoteDescSet = false;
    bool m_iceRestartTried = false;
    std::optional<qint64> m_connectedAtMs;
    QList<QString> m_seenCallIds; // oldest first
    QSet<QString> m_seenLookup;
    qint64 m_armedAtMs = 0;
    qint64 m_lastCallSeconds = 0;
    QTimer m_noticeTimer;
    Shown m_shown;
};

using CallPhase = CallController::CallPhase;
