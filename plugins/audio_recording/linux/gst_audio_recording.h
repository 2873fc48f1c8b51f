#pragma once

#include "audio_recording.h"

#include "gst_support.h"
#include "media_completion.h"

#include <gst/app/gstappsink.h>

#include <QPointer>
#include <atomic>
#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// A live capture pipeline ending in an appsink; chunks and failures are queued onto the owner's thread.
class GstPcmCapture : public PcmCapture
{
    Q_OBJECT
public:
    // The probe of the PCM output that echo cancellation listens to.
    static constexpr const char *echoProbeName = "kestrivel_echo_probe";

    GstPcmCapture(const PcmCaptureOptions &options, const QString &source, QObject *parent);
    ~GstPcmCapture() override;

    // Resolves with "" once audio flows, else with the error.
    QCoro::Task<QString> start(std::chrono::milliseconds timeout, bool withEchoCancellation);

    void stop() override;
    bool isStopped() const override { return m_stopped; }

private:
    void onChunk(const QByteArray &pcm);
    void onBusMessage(GstMessageType type, const QString &error);

    PcmCaptureOptions m_options;
    QString m_source;
    std::shared_ptr<KvGst::OwnerRelay> m_relay;
    GstElement *m_pipeline = nullptr;
    std::shared_ptr<MediaCompletion> m_started;
    QString m_startError;
    bool m_running = false;
    bool m_stopped = false;
};

// Microphone capture on GStreamer: voice notes into files, and the live 16-bit PCM stream of bridged calls.
class GstAudioRecording : public AudioRecording
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds captureStartLimit{4000};

    explicit GstAudioRecording(QObject *parent = nullptr);

    static QStringList requiredElements();

    std::optional<QString> unavailableReason() const override;
    QCoro::Task<PcmCaptureResult> startPcmCapture(PcmCaptureOptions options, QObject *parent) override;
    AudioRecorder *createRecorder(QObject *parent) override;
    void setSource(const QString &description) override { m_source = description; }
    QString source() const { return m_source; }

private:
    KvGst::Availability m_availability{u"Microphone capture"_s, &requiredElements, "[AUDIO]"};
    QString m_source;
};
