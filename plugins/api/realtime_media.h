#pragma once

#include "media_completion.h"
#include "plugin_export.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <optional>

// One ICE server of a peer connection's configuration.
struct IceServer
{
    QStringList urls; // "stun:host:port", "turn:host:port[?transport=tcp]", "turns:..."
    QString username;
    QString credential;
};

struct KESTRIVEL_PLUGIN_API PeerConnectionConfig
{
    enum class BundlePolicy { Balanced, MaxCompat, MaxBundle };
    enum class TransportPolicy { All, Relay };

    QList<IceServer> iceServers;
    BundlePolicy bundlePolicy = BundlePolicy::Balanced;
    TransportPolicy iceTransportPolicy = TransportPolicy::All;
    // When not empty, ICE offers host candidates on these local addresses only (development runs stay on
    // loopback this way).
    QStringList hostAddresses;

    // Reads the configuration map of a peer connection: "iceServers" (objects with "urls" as a text or a list of
    // texts, "username", "credential"), "bundlePolicy" ("balanced", "max-compat", "max-bundle") and
    // "iceTransportPolicy" ("all", "relay"). Audio is always unified-plan with RTCP multiplexed.
    static PeerConnectionConfig fromMap(const QJsonObject &map);
};

struct SessionDescription
{
    QString type; // "offer" or "answer"
    QString sdp;
};

struct IceCandidate
{
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
};

// The outcome of an asynchronous media step: a value, or the error text.
struct DescriptionResult
{
    std::optional<SessionDescription> description;
    QString error;
};
using MediaError = std::optional<QString>; // none on success

// A captured microphone: the local stream of a call. Disabled, it sends silence; stopped, the device is released.
class KESTRIVEL_PLUGIN_API LocalAudioStream : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isStopped() const = 0;
    virtual void stop() = 0; // idempotent

Q_SIGNALS:
    void ended(const QString &error); // the device failed while capturing
};

// A data channel of a peer connection; messages are delivered on the owner's thread.
class KESTRIVEL_PLUGIN_API DataChannel : public QObject
{
    Q_OBJECT
public:
    enum class State { Connecting, Open, Closing, Closed };
    Q_ENUM(State)

    using QObject::QObject;

    virtual QString label() const = 0;
    virtual State state() const = 0;
    virtual bool sendBinary(const QByteArray &data) = 0; // false when not open or the send failed
    virtual void close() = 0;

Q_SIGNALS:
    void stateChanged(DataChannel::State state);
    void binaryMessage(const QByteArray &data);
    void textMessage(const QString &text);
};

// A WebRTC peer connection for audio and data. Every signal is emitted on the thread that owns the object.
// Remote candidates added before the remote description is set are held and applied right after it.
class KESTRIVEL_PLUGIN_API PeerConnection : public QObject
{
    Q_OBJECT
public:
    enum class State { New, Connecting, Connected, Disconnected, Failed, Closed };
    enum class IceConnectionState { New, Checking, Connected, Completed, Failed, Disconnected, Closed };
    enum class IceGatheringState { New, Gathering, Complete };
    Q_ENUM(State)
    Q_ENUM(IceConnectionState)
    Q_ENUM(IceGatheringState)

    explicit PeerConnection(QObject *parent = nullptr);

    // Sends the stream's audio to the peer (one Opus track). The stream stays owned by the caller.
    virtual MediaError addStream(LocalAudioStream *stream) = 0;
    // Ordered, reliable and negotiated in-band; owned by the peer connection.
    virtual DataChannel *createDataChannel(const QString &label) = 0;

    virtual QCoro::Task<DescriptionResult> createOffer() = 0;
    virtual QCoro::Task<DescriptionResult> createAnswer() = 0;
    virtual QCoro::Task<MediaError> setLocalDescription(SessionDescription description) = 0;
    virtual QCoro::Task<MediaError> setRemoteDescription(SessionDescription description) = 0;
    virtual MediaError addIceCandidate(const IceCandidate &candidate) = 0;
    // The local description with the candidates gathered so far; none before one is set.
    virtual std::optional<SessionDescription> localDescription() const = 0;
    virtual MediaError restartIce() = 0;
    // Stops media and releases the network; pending steps finish with an error. Idempotent.
    virtual void close() = 0;

    virtual State connectionState() const = 0;
    virtual IceConnectionState iceConnectionState() const = 0;
    virtual IceGatheringState iceGatheringState() const = 0;

    // Waits until gathering is complete, or `settle` has passed since the first local candidate, or `cap` has
    // passed since this call, whichever comes first. Returns early when the connection is closed or destroyed.
    QCoro::Task<void> waitForIceGathering(std::chrono::milliseconds settle, std::chrono::milliseconds cap);

Q_SIGNALS:
    void localCandidate(const IceCandidate &candidate);
    void connectionStateChanged(PeerConnection::State state);
    void iceConnectionStateChanged(PeerConnection::IceConnectionState state);
    void iceGatheringStateChanged(PeerConnection::IceGatheringState state);
    void dataChannelOpened(DataChannel *channel); // a channel the peer created
    void closed();

private:
    qint64 m_firstCandidateMs = -1; // steady clock, when the first local candidate came
};

// WebRTC peer connections with microphone capture and data channels.
class KESTRIVEL_PLUGIN_API RealtimeMedia : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "realtime_media";
    using QObject::QObject;

    struct MicrophoneResult
    {
        LocalAudioStream *stream = nullptr; // owned by the caller's `parent`
        QString error;
    };

    // Why calls cannot work here (a missing media component), or none when they can.
    virtual std::optional<QString> unavailableReason() const = 0;

    // Captures the microphone (audio only). Fails when the device cannot deliver audio.
    virtual QCoro::Task<MicrophoneResult> openMicrophone(QObject *parent) = 0;
    // Creates a peer connection owned by `parent`; null with `error` set when it cannot be made.
    virtual PeerConnection *createPeerConnection(const PeerConnectionConfig &config, QObject *parent,
                                                 QString *error = nullptr) = 0;

    // Where calls capture and play: a media element description ("audiotestsrc freq=440", "filesrc location=x !
    // decodebin", "appsink", "filesink location=y"), or "" for the system default devices.
    virtual void setMicrophoneSource(const QString &description) = 0;
    virtual void setSpeakerSink(const QString &description) = 0;

Q_SIGNALS:
    // With the speaker sink "appsink": received call audio as 16-bit little-endian mono PCM.
    void speakerSamples(const QByteArray &pcm, int sampleRate);
};
