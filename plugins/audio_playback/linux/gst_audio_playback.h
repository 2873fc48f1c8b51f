#pragma once

#include "audio_playback.h"

#include "gst_support.h"
#include "media_completion.h"

#include <gst/app/gstappsrc.h>

#include <QList>
#include <QPointer>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

class GstAudioPlayback;

// A low-latency PCM output: the application writes into a bounded buffer, the pipeline pulls 10 ms at a time and
// plays silence when the buffer runs dry. Playback starts once the start threshold is buffered.
class GstPcmOutput : public PcmOutput
{
    Q_OBJECT
public:
    // Echo cancellation of the live capture compares the microphone with what passes this probe.
    static constexpr const char *echoProbeName = "kestrivel_echo_probe";

    GstPcmOutput(const PcmOutputOptions &options, const QString &sink, GstAudioPlayback *plugin, QObject *parent);
    ~GstPcmOutput() override;

    QString open(); // "" on success
    void write(const float *samples, qsizetype count) override;
    qsizetype bufferedFrames() const override;
    void close() override;

    void deliverSinkSamples(const QByteArray &pcm);

private:
    struct Ring
    {
        std::mutex mutex;
        std::vector<float> data; // frames * channels
        size_t head = 0;         // index of the oldest sample
        size_t size = 0;         // samples held
        quint64 played = 0;      // frames handed to the pipeline, for time stamps
        int channels = 1;
        int rate = 16000;
    };
    static void needData(GstAppSrc *src, guint length, gpointer data);
    void onBusMessage(GstMessageType type, const QString &error);

    PcmOutputOptions m_options;
    QString m_sink;
    QPointer<GstAudioPlayback> m_plugin;
    std::shared_ptr<KvGst::OwnerRelay> m_relay;
    std::shared_ptr<Ring> m_ring;
    GstElement *m_pipeline = nullptr;
    bool m_started = false;
    bool m_closed = false;
};

// Audio playback on GStreamer: players of files and addresses, the PCM output of bridged calls and the alert sound.
class GstAudioPlayback : public AudioPlayback
{
    Q_OBJECT
public:
    explicit GstAudioPlayback(QObject *parent = nullptr);
    ~GstAudioPlayback() override;

    static QStringList requiredElements();

    std::optional<QString> unavailableReason() const override;
    QCoro::Task<PcmOutputResult> openPcmOutput(PcmOutputOptions options, QObject *parent) override;
    AudioPlayer *createPlayer(QObject *parent) override;
    void playAlert() override;
    void setSink(const QString &description) override { m_sink = description; }
    QString sink() const { return m_sink; }

    void deliverSinkSamples(const QByteArray &pcm, int sampleRate) { Q_EMIT sinkSamples(pcm, sampleRate); }

private:
    void onAlertMessage(GstMessageType type, const QString &error);

    KvGst::Availability m_availability{u"Audio output"_s, &requiredElements, "[AUDIO]"};
    QString m_sink;
    std::shared_ptr<KvGst::OwnerRelay> m_relay;
    GstElement *m_alert = nullptr;
};
