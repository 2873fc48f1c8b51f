#pragma once

#include "realtime_media.h"

#include "gst_support.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <QCoro/QCoroTask>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// The microphone of a call: its own capture pipeline that ends in an appsink. The captured buffers go straight
// from the capture thread to the encoders of the peer connections the stream is added to; only state changes
// (first audio, failure) cross to the owner's thread.
class GstMicrophone : public LocalAudioStream
{
    Q_OBJECT
public:
    static constexpr int sampleRate = 48000;

    GstMicrophone(const QString &sourceDescription, QObject *parent);
    ~GstMicrophone() override;

    // Builds and starts the capture; resolves with "" once audio flows, else with the error.
    QCoro::Task<QString> start(std::chrono::milliseconds timeout);

    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;
    bool isStopped() const override { return m_stopped; }
    void stop() override;

    // The peer connections' inputs: buffers are pushed to every attached source, untimed, so that each
    // pipeline stamps them with its own clock.
    void attach(GstAppSrc *target);
    void detach(GstAppSrc *target);

private:
    void onBusMessage(GstMessageType type, const QString &error);
    void onFirstAudio();
    static GstFlowReturn onSample(GstAppSink *sink, gpointer data);

    struct Taps
    {
        std::mutex mutex;
        std::vector<GstAppSrc *> targets;
        std::atomic<bool> sawAudio{false};
        std::shared_ptr<KvGst::OwnerRelay> relay;
    };

    QString m_source;
    GstElement *m_pipeline = nullptr;
    GstElement *m_volume = nullptr;
    std::shared_ptr<KvGst::OwnerRelay> m_relay;
    std::shared_ptr<Taps> m_taps;
    bool m_enabled = true;
    bool m_stopped = false;
    bool m_running = false;
    std::shared_ptr<MediaCompletion> m_started;
    QString m_startError;
};
