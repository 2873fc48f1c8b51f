#pragma once

#include "wa_bridge.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class ApiClient;
class AudioPlayback;
class AudioRecording;
class RealtimeMedia;
class WaCallSession;

// Voice calls of the linked WhatsApp account through the service's call bridge. The bridge is reached over HTTP
// (requests, a ringing poll, an event feed); the audio is raw 16 kHz PCM on a WebRTC data channel "pcm". Each
// call has its own session, so that a late event or a late step of an ended call changes nothing.
class WaCallController : public QObject
{
    Q_OBJECT
    // One signal per family of properties, each emitted only when a value of its family changed; `changed` follows
    // every change, the duration tick included.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(WaCallPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString callId READ callId NOTIFY phaseChanged)
    Q_PROPERTY(QString peerName READ peerName NOTIFY peerChanged)
    Q_PROPERTY(QString peerPhone READ peerPhone NOTIFY peerChanged)
    Q_PROPERTY(QUrl peerAvatar READ peerAvatar NOTIFY peerChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(int duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
public:
    enum class WaCallPhase { Idle, Calling, Incoming, Connected };
    Q_ENUM(WaCallPhase)

    struct Timings
    {
        std::chrono::milliseconds feedReconnect{1500};
        std::chrono::milliseconds ringingPoll{3000};
        std::chrono::milliseconds durationTick{1000};
        std::chrono::milliseconds noticeHold{3000};
        std::chrono::milliseconds statusTimeout{12000};
        std::chrono::milliseconds ringingTimeout{12000};
        std::chrono::milliseconds postTimeout{25000};
        std::chrono::milliseconds gatherSettle{350}; // after the first local candidate
        std::chrono::milliseconds gatherLimit{1500}; // after the local description
        int sliceBytes = 640;                        // 20 ms of 16 kHz mono 16-bit audio
        int sampleRate = 16000;
        int speakerBufferFrames = 32000;
        int speakerStartFrames = 1280;
    };

    // (digits) -> (name, photo); "" for no name
    using PeerResolver = std::function<std::pair<QString, QUrl>(const QString &digits)>;

    WaCallController(ApiClient *api, RealtimeMedia *media, AudioRecording *recording, AudioPlayback *playback,
                     QObject *parent = nullptr);
    ~WaCallController() override;

    void setTimings(const Timings &timings) { m_timings = timings; }
    const Timings &timings() const { return m_timings; }
    void setPeerResolver(PeerResolver resolver) { m_peerResolver = std::move(resolver); }

    QCoro::Task<bool> refresh();
    QCoro::Task<std::optional<QString>> dial(QString number, QUrl avatar, QString name);
    QCoro::Task<void> accept();
    QCoro::Task<void> decline();
    QCoro::Task<void> hangup();
    Q_INVOKABLE void toggleMute();

    bool available() const { return m_available; }
    // Why calls cannot work on this machine (a missing media component), "" when they can.
    QString unavailableReason() const;
    WaCallPhase phase() const { return m_phase; }
    QString callId() const { return m_callId; }
    QString peerName() const { return m_peerName; }
    QString peerPhone() const { return m_peerPhone; }
    QUrl peerAvatar() const { return m_peerAvatar; }
    bool muted() const { return m_muted; }
    int duration() const { return m_duration; }
    QString notice() const { return m_notice; }

    bool streamStarted() const { return m_streamStarted; }
    bool streaming() const { return m_streaming; }
    bool isSeen(const QString &callId) const { return m_seenCallIds.contains(callId); }
    bool isEnded(const QString &callId) const { return m_endedCallIds.contains(callId); }
    // Whether the current call holds a peer connection, a microphone capture or a speaker.
    bool hasAudio() const;
    bool durationRunning() const;

    // The event feed's handling of one "data: " line (JSON text).
    void handleEventLine(const QString &line);
    // Slices captured PCM into data-channel messages of at most `sliceBytes`.
    static QList<QByteArray> slices(const QByteArray &pcm, int sliceBytes);
    // Little-endian signed 16-bit samples as floats in -1..1; a trailing odd byte is dropped.
    static std::vector<float> toFloats(const QByteArray &pcm);

Q_SIGNALS:
    void changed();
    void availableChanged();
    void phaseChanged();
    void peerChanged();
    void mutedChanged();
    void durationChanged();
    void noticeChanged();

private:
    // What each family signal was last emitted with.
    struct Shown
    {
        bool available = false;
        WaCallPhase phase = WaCallPhase::Idle;
        QString callId;
        QString peerName;
        QString peerPhone;
        QUrl peerAvatar;
        bool muted = false;
        int duration = 0;
        QString notice;
    };

    // `changed`, then the signal of every family whose values differ from the last shown.
    void notify();

    struct Offer
    {
        QString sdp;
        QString error;
    };

    bool isCurrent(const QPointer<WaCallSession> &session) const;
    QCoro::Task<void> feedLoop();
    QCoro::Task<void> readFeedOnce();
    QCoro::Task<void> pollRinging();
    void offerIncoming(const QString &callId, const QString &number);
    QCoro::Task<Offer> prepareOffer(QPointer<WaCallSession> session);
    QCoro::Task<std::optional<QString>> connectAudio(QPointer<WaCallSession> session, QString callId, QString offer);
    void onDownlink(const QPointer<WaCallSession> &session, const QByteArray &data);
    void onUplink(const QPointer<WaCallSession> &session, const QByteArray &pcm);
    void markConnected();
    void endCall(const QString &notice);
    void abandonOnBridge(const QString &callId);
    QString sessionCallId() const;

    QPointer<ApiClient> m_api;
    QPointer<RealtimeMedia> m_media;
    QPointer<AudioRecording> m_recording;
    QPointer<AudioPlayback> m_playback;
    WaBridge m_bridge;
    Timings m_timings;
    PeerResolver m_peerResolver;

    bool m_available = false;
    WaCallPhase m_phase = WaCallPhase::Idle;
    QString m_callId;
    QString m_peerName;
    QString m_peerPhone;
    QUrl m_peerAvatar;
    bool m_muted = false;
    int m_duration = 0;
    QString m_notice;
    QSet<QString> m_seenCallIds;
    QSet<QString> m_endedCallIds;
    bool m_streamStarted = false;
    bool m_streaming = false;
    bool m_polling = false;
    QTimer m_ringingPoll;
    QTimer m_noticeTimer;
    std::optional<qint64> m_connectedAtMs;
    QPointer<WaCallSession> m_session;
    QPointer<QNetworkAccessManager> m_feedNetwork;
    Shown m_shown;
};

using WaCallPhase = WaCallController::WaCallPhase;
