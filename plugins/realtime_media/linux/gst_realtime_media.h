#pragma once

#include "gst_support.h"
#include "realtime_media.h"

#include <chrono>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

// The real-time media plugin on GStreamer: webrtcbin peer connections, microphone pipelines.
class GstRealtimeMedia : public RealtimeMedia
{
    Q_OBJECT
public:
    // How long the microphone may take to deliver its first audio.
    static constexpr std::chrono::milliseconds microphoneStartLimit{4000};

    explicit GstRealtimeMedia(QObject *parent = nullptr);

    // The media elements a peer call or a bridged call needs.
    static QStringList requiredElements();

    std::optional<QString> unavailableReason() const override;
    QCoro::Task<MicrophoneResult> openMicrophone(QObject *parent) override;
    PeerConnection *createPeerConnection(const PeerConnectionConfig &config, QObject *parent,
                                         QString *error = nullptr) override;
    void setMicrophoneSource(const QString &description) override { m_source = description; }
    void setSpeakerSink(const QString &description) override { m_sink = description; }

    void deliverSpeakerSamples(const QByteArray &pcm, int sampleRate) { Q_EMIT speakerSamples(pcm, sampleRate); }

private:
    KvGst::Availability m_availability{u"Calls"_s, &requiredElements, "[MEDIA]"};
    QString m_source;
    QString m_sink;
};
