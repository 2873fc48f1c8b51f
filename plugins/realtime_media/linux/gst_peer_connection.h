#pragma once

#include "realtime_media.h"

#include "gst_support.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QList>
#include <QPointer>
#include <memory>
#include <vector>

class GstMicrophone;
class GstRealtimeMedia;
class GstDataChannel;

// A peer connection on webrtcbin. Its pipeline, its state and its pending steps belong to this object; every
// webrtcbin callback is queued onto this object's thread through the relay.
class GstPeerConnection : public PeerConnection
{
    Q_OBJECT
public:
    // Opus payload type of an offer this side makes; an answer follows the offer's.
    static constexpr int defaultOpusPayloadType = 111;

    GstPeerConnection(const PeerConnectionConfig &config, const QString &speakerSink, GstRealtimeMedia *media,
                      QObject *parent);
    ~GstPeerConnection() override;

    bool init(QString *error);
    // Received audio, from the "appsink" speaker.
    void deliverSpeakerSamples(const QByteArray &pcm);

    MediaError addStream(LocalAudioStream *stream) override;
    DataChannel *createDataChannel(const QString &label) override;
    QCoro::Task<DescriptionResult> createOffer() override;
    QCoro::Task<DescriptionResult> createAnswer() override;
    QCoro::Task<MediaError> setLocalDescription(SessionDescription description) override;
    QCoro::Task<MediaError> setRemoteDescription(SessionDescription description) override;
    MediaError addIceCandidate(const IceCandidate &candidate) override;
    std::optional<SessionDescription> localDescription() const override;
    MediaError restartIce() override;
    void close() override;

    State connectionState() const override { return m_state; }
    IceConnectionState iceConnectionState() const override { return m_iceState; }
    IceGatheringState iceGatheringState() const override { return m_gatheringState; }

private:
    friend struct GstPeerConnectionCallbacks;
    struct Step;
    std::shared_ptr<Step> newStep();
    QCoro::Task<DescriptionResult> await(std::shared_ptr<Step> step);
    QCoro::Task<DescriptionResult> create(const char *action, const char *field);
    QCoro::Task<MediaError> apply(const char *action, SessionDescription description);
    bool linkAudio(int payloadType, QString *error);
    void applyPendingCandidates();
    void emitCandidate(int mLineIndex, const QString &candidate);
    void setStates(int connection, int ice, int gathering);
    void onBusMessage(GstMessageType type, const QString &error);
    void adoptRemoteChannel(GstWebRTCDataChannel *channel);

    PeerConnectionConfig m_config;
    QString m_speakerSink;
    QPointer<GstRealtimeMedia> m_media;
    std::shared_ptr<KvGst::OwnerRelay> m_relay;
    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    GstElement *m_audioSource = nullptr; // the appsrc the microphone feeds
    QPointer<GstMicrophone> m_stream;
    bool m_audioLinked = false;
    bool m_closed = false;
    bool m_remoteSet = false;
    QString m_remoteSdp;
    QList<IceCandidate> m_pendingRemote;
    std::vector<std::weak_ptr<Step>> m_steps;
    QList<QPointer<GstDataChannel>> m_channels;
    State m_state = State::New;
    IceConnectionState m_iceState = IceConnectionState::New;
    IceGatheringState m_gatheringState = IceGatheringState::New;
};
