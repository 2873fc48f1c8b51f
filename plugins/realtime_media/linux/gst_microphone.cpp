/*
 * Captures one microphone in its own pipeline and pushes a copy of each buffer to the attached
 * appsrc elements. start() builds the pipeline and waits on m_started, which onFirstAudio() and
 * stop() finish; onSample() feeds the targets on the capture thread. That thread and the owner
 * share Taps, whose mutex guards the target list. stop() is final: it drops the targets and the
 * pipeline, and attach() then does nothing.
 */
#include "gst_microphone.h"

#include "gst_pcm.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

GstMicrophone::GstMicrophone(const QString &sourceDescription, QObject *parent)
    : LocalAudioStream(parent)
    , m_source(sourceDescription.isEmpty() ? u"autoaudiosrc"_s : sourceDescription)
    , m_relay(std::make_shared<KvGst::OwnerRelay>(this))
    , m_taps(std::make_shared<Taps>())
{
    m_taps->relay = m_relay;
}

GstMicrophone::~GstMicrophone()
{
    m_relay->detach();
    stop();
}

QCoro::Task<QString> GstMicrophone::start(std::chrono::milliseconds timeout)
{
    QString error;
    GstElement *source = KvGst::binFromDescription(m_source, &error);
    if (!source)
        co_return u"microphone source: %1"_s.arg(error);

    m_pipeline = gst_pipeline_new("microphone");
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
    m_volume = gst_element_factory_make("volume", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    if (!convert || !resample || !caps || !m_volume || !sink) {
        // The elements are not in a bin yet, so each one that was made must be unreffed singly;
        // after gst_bin_add_many() the pipeline owns them.
        for (GstElement *e : {source, convert, resample, caps, m_volume, sink})
            if (e)
                gst_object_unref(e);
        m_volume = nullptr;
        KvGst::disposePipeline(m_pipeline);
        co_return u"microphone: media elements missing"_s;
    }
    // The peer connections set the same format on their appsrc, so buffers can be handed over as
    // they are: mono S16LE at 48000 Hz, 960 bytes for 10 ms.
    GstCaps *raw = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT,
                                       sampleRate, "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING,
                                       "interleaved", nullptr);
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    // Paced by the clock, so a file or test source behaves like a device.
    g_object_set(sink, "sync", TRUE, "max-buffers", 8, "drop", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), source, convert, resample, caps, m_volume, sink, nullptr);
    if (!gst_element_link_many(source, convert, resample, caps, m_volume, sink, nullptr)) {
        KvGst::disposePipeline(m_pipeline);
        m_volume = nullptr;
        co_return u"microphone source \"%1\" gives no audio"_s.arg(m_source);
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &GstMicrophone::onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new std::shared_ptr<Taps>(m_taps),
                               [](gpointer data) { delete static_cast<std::shared_ptr<Taps> *>(data); });
    KvGst::watchBus(m_pipeline, m_relay, &GstMicrophone::onBusMessage);

    auto started = KvGst::microphoneStart(timeout, this, &GstMicrophone::m_startError);
    m_started = started;
    // The object can be deleted during the wait; the local `started` keeps the completion alive
    // and `self` tells whether members may still be read.
    QPointer<GstMicrophone> self(this);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        KvGst::disposePipeline(m_pipeline);
        m_volume = nullptr;
        co_return u"the microphone could not be opened"_s;
    }
    co_await started->wait();
    if (!self)
        co_return u"closed"_s;
    const QString failure = KvGst::microphoneStartFailure(m_stopped, m_running, m_startError);
    if (!failure.isEmpty() && !m_stopped)
        stop();
    co_return failure;
}

GstFlowReturn GstMicrophone::onSample(GstAppSink *sink, gpointer data)
{
    auto &taps = **static_cast<std::shared_ptr<Taps> *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    if (!taps.sawAudio.exchange(true))
        taps.relay->post<GstMicrophone>([](GstMicrophone *mic) { mic->onFirstAudio(); });
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    {
        std::lock_guard lock(taps.mutex);
        for (GstAppSrc *target : taps.targets) {
            // Each target gets its own copy because the push takes ownership and the timestamps
            // are cleared on it. A capture time of 90 s would mean nothing to a call pipeline that
            // has run for 2 s.
            GstBuffer *copy = gst_buffer_copy(buffer);
            GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
            GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
            gst_app_src_push_buffer(target, copy);
        }
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void GstMicrophone::onFirstAudio()
{
    m_running = true;
    if (m_started)
        m_started->finish();
}

void GstMicrophone::onBusMessage(GstMessageType type, const QString &error)
{
    QString failure;
    // Before the first audio a failure is left to start() to report; ended() is for a capture that
    // was running.
    if (KvGst::microphoneFails(type, error, m_started.get(), m_startError, &failure) && !m_stopped && m_running) {
        stop();
        Q_EMIT ended(failure);
    }
}

void GstMicrophone::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Muting keeps buffers flowing as silence, so the encoders are not starved.
    if (m_volume)
        g_object_set(m_volume, "mute", enabled ? FALSE : TRUE, nullptr);
}

void GstMicrophone::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_running = false;
    {
        // The lock must be released before disposePipeline(), which waits for the capture thread:
        // that thread may itself be waiting for this mutex in onSample(), and both would hang.
        std::lock_guard lock(m_taps->mutex);
        for (GstAppSrc *target : m_taps->targets)
            gst_object_unref(target);
        m_taps->targets.clear();
    }
    m_volume = nullptr;
    KvGst::disposePipeline(m_pipeline);
    if (m_started)
        m_started->finish();
}

void GstMicrophone::attach(GstAppSrc *target)
{
    if (m_stopped)
        return;
    std::lock_guard lock(m_taps->mutex);
    // A target attached twice gets each buffer twice, and each detach() removes one entry.
    m_taps->targets.push_back(GST_APP_SRC(gst_object_ref(target)));
}

void GstMicrophone::detach(GstAppSrc *target)
{
    std::lock_guard lock(m_taps->mutex);
    for (auto it = m_taps->targets.begin(); it != m_taps->targets.end(); ++it) {
        if (*it == target) {
            gst_object_unref(*it);
            m_taps->targets.erase(it);
            return;
        }
    }
}
