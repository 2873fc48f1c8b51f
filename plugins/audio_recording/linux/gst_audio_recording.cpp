/*
 * Captures the microphone as live 16-bit PCM and creates voice recorders that use the same source
 * description. startPcmCapture makes a capture and waits in its start, which builds the pipeline,
 * sets it playing and sleeps until the first chunk, a bus message, stop or the time limit finishes
 * m_started. From then on chunks leave through the chunk signal, while an error or end of stream
 * stops the capture and emits failed. A capture serves one run, since m_stopped is never cleared.
 */
#include "gst_audio_recording.h"

#include "gst_pcm.h"
#include "gst_voice_recorder.h"

#include "plugin_registry.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

GstElement *make(const char *factory)
{
    return gst_element_factory_make(factory, nullptr);
}

} // namespace

GstPcmCapture::GstPcmCapture(const PcmCaptureOptions &options, const QString &source, QObject *parent)
    : PcmCapture(parent)
    , m_options(options)
    , m_source(source.isEmpty() ? u"autoaudiosrc"_s : source)
    , m_relay(std::make_shared<KvGst::OwnerRelay>(this))
{
}

GstPcmCapture::~GstPcmCapture()
{
    m_relay->detach();
    stop();
}

QCoro::Task<QString> GstPcmCapture::start(std::chrono::milliseconds timeout, bool withEchoCancellation)
{
    QString error;
    GstElement *source = KvGst::binFromDescription(m_source, &error);
    if (!source)
        co_return u"microphone source: %1"_s.arg(error);
    m_pipeline = gst_pipeline_new("pcm-capture");
    GstElement *convert = make("audioconvert");
    GstElement *resample = make("audioresample");
    GstElement *caps = make("capsfilter");
    GstElement *sink = make("appsink");
    GstCaps *raw = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT,
                                       m_options.sampleRate, "channels", G_TYPE_INT, m_options.channels, "layout",
                                       G_TYPE_STRING, "interleaved", nullptr);
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    // With at most 16 buffers queued and drop on, a slow reader loses the oldest audio instead of
    // holding up the microphone.
    g_object_set(sink, "sync", TRUE, "max-buffers", 16, "drop", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), source, convert, resample, caps, sink, nullptr);

    // The voice processing needs 10 ms frames of 16-bit audio at one of its rates.
    const bool wantsProcessing =
        m_options.autoGainControl || m_options.noiseSuppression || m_options.echoCancellation;
    // Without the webrtcdsp element dsp stays null and the capture runs unprocessed. When only
    // echo cancellation is wanted and withEchoCancellation is false, the element is still
    // inserted, with echo-cancel off.
    GstElement *dsp = wantsProcessing ? make("webrtcdsp") : nullptr;
    bool linked = false;
    if (dsp) {
        g_object_set(dsp, "gain-control", gboolean(m_options.autoGainControl), "noise-suppression",
                     gboolean(m_options.noiseSuppression), "echo-cancel",
                     gboolean(m_options.echoCancellation && withEchoCancellation), "probe", echoProbeName, nullptr);
        gst_bin_add(GST_BIN(m_pipeline), dsp);
        linked = gst_element_link_many(source, convert, resample, caps, dsp, sink, nullptr);
    } else {
        linked = gst_element_link_many(source, convert, resample, caps, sink, nullptr);
    }
    if (!linked) {
        KvGst::disposePipeline(m_pipeline);
        co_return u"microphone source \"%1\" gives no audio"_s.arg(m_source);
    }
    // Both the sample callback and the bus watch are in place before the pipeline plays, so
    // neither the first audio nor the reason of a refused start is missed.
    KvGst::deliverPcm<GstPcmCapture, &GstPcmCapture::onChunk>(sink, m_relay);
    KvGst::watchBus(m_pipeline, m_relay, &GstPcmCapture::onBusMessage);

    auto started = KvGst::microphoneStart(timeout, this, &GstPcmCapture::m_startError);
    m_started = started;
    QPointer<GstPcmCapture> self(this);
    // A refused start has posted its reason on the bus; waiting for it lets the caller tell a missing echo probe
    // from a missing microphone.
    const bool refused = gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE;
    co_await started->wait();
    // The capture may have been deleted during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return u"closed"_s;
    // A refused start fails with its reason even when audio came first.
    const QString failure = KvGst::microphoneStartFailure(m_stopped, m_running && !refused, m_startError);
    // After a stop the pipeline has already been disposed of there.
    if (!failure.isEmpty() && !m_stopped)
        KvGst::disposePipeline(m_pipeline);
    co_return failure;
}

void GstPcmCapture::onChunk(const QByteArray &pcm)
{
    if (m_stopped)
        return;
    if (!m_running) {
        m_running = true;
        if (m_started)
            m_started->finish();
    }
    Q_EMIT chunk(pcm);
}

void GstPcmCapture::onBusMessage(GstMessageType type, const QString &error)
{
    QString failure;
    // microphoneFails has to be called first, whatever the flags say, because it also ends a
    // waiting start. In that case it returns false and start reports the reason, so failed is
    // emitted only for a capture that was running.
    if (KvGst::microphoneFails(type, error, m_started.get(), m_startError, &failure) && !m_stopped && m_running) {
        stop();
        Q_EMIT failed(failure);
    }
}

void GstPcmCapture::stop()
{
    if (m_stopped)
        return;
    // Set before m_started is finished, so a start that wakes up through this stop returns
    // "stopped".
    m_stopped = true;
    m_running = false;
    KvGst::disposePipeline(m_pipeline);
    if (m_started)
        m_started->finish();
}

GstAudioRecording::GstAudioRecording(QObject *parent)
    : AudioRecording(parent)
{
}

QStringList GstAudioRecording::requiredElements()
{
    // webrtcdsp is not listed, because start can do without it.
    return {u"appsink"_s, u"audioconvert"_s, u"audioresample"_s,
            u"capsfilter"_s};
}

std::optional<QString> GstAudioRecording::unavailableReason() const
{
    if (m_availability.reason().isEmpty())
        return std::nullopt;
    return m_availability.reason();
}

QCoro::Task<AudioRecording::PcmCaptureResult> GstAudioRecording::startPcmCapture(PcmCaptureOptions options,
                                                                                 QObject *parent)
{
    if (!m_availability.reason().isEmpty())
        co_return PcmCaptureResult{nullptr, m_availability.reason()};
    // The parent can be destroyed during the wait. The raw pointer is afterwards only compared
    // with null, which tells a caller that gave no parent from one whose parent is gone.
    QPointer<QObject> owner(parent);
    QPointer<GstPcmCapture> capture = new GstPcmCapture(options, m_source, nullptr);
    QString error = co_await capture->start(captureStartLimit, true);
    // Echo cancellation needs a playing output to compare with; without one, capture goes on without it.
    if (capture && error.contains(u"echo probe"_s, Qt::CaseInsensitive)) {
        // The retry takes a new capture, as the failed one keeps its error text and its finished
        // m_started. Each attempt has its own limit of 4000 ms.
        delete capture.data();
        capture = new GstPcmCapture(options, m_source, nullptr);
        error = co_await capture->start(captureStartLimit, false);
    }
    if (!capture)
        co_return PcmCaptureResult{nullptr, u"closed"_s};
    if (!error.isEmpty() || (parent && !owner)) {
        delete capture.data();
        co_return PcmCaptureResult{nullptr, error.isEmpty() ? u"closed"_s : error};
    }
    capture->setParent(owner.data());
    co_return PcmCaptureResult{capture.data(), {}};
}

AudioRecorder *GstAudioRecording::createRecorder(QObject *parent)
{
    return new GstVoiceRecorder(this, parent);
}

KESTRIVEL_PLUGIN_REGISTER void KvAudioRecordingPluginRegister(KvPluginRegistrar *registrar)
{
    PluginRegistry::registerWith(registrar, new GstAudioRecording());
}
