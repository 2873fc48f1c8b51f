/*
 * Plays PCM written by the application and a short alert chime through GStreamer pipelines.
 * GstPcmOutput::write() fills a bounded ring under a mutex, and needData() drains it in fixed
 * chunks whenever appsrc asks, padding with silence. The ring is the state shared between the two
 * sides, held by shared pointers so that it can outlive the output object. GstAudioPlayback checks
 * that the needed elements exist, opens outputs, creates players and owns the chime's pipeline.
 */
#include "gst_audio_playback.h"

#include "gst_audio_player.h"
#include "log.h"

#include "plugin_registry.h"

#include "gst_pcm.h"

#include <QDebug>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used both for the appsrc queue limit and for the buffer size in needData(), so the two stay
// equal.
constexpr int chunkMs = 10;

GstElement *make(const char *factory)
{
    return gst_element_factory_make(factory, nullptr);
}

// "appsink" hands what is played back to the application (tests); anything else is an element description.
GstElement *buildSink(const QString &description, int rate, const std::shared_ptr<KvGst::OwnerRelay> &relay,
                      QString *error)
{
    if (description != u"appsink")
        return KvGst::binFromDescription(description.isEmpty() ? u"autoaudiosink"_s : description, error);
    return KvGst::pcmAppSinkBin<GstPcmOutput, &GstPcmOutput::deliverSinkSamples>(rate, false, true, relay);
}

} // namespace

GstPcmOutput::GstPcmOutput(const PcmOutputOptions &options, const QString &sink, GstAudioPlayback *plugin,
                           QObject *parent)
    : PcmOutput(parent)
    , m_options(options)
    , m_sink(sink)
    , m_plugin(plugin)
    , m_relay(std::make_shared<KvGst::OwnerRelay>(this))
    , m_ring(std::make_shared<Ring>())
{
    // The limits keep later arithmetic valid: 1000 Hz still gives 10 frames per chunk, and the
    // ring is never empty, which the modulo operations need. The start threshold may not exceed
    // the capacity, or write() could never reach it and playback would not start.
    m_options.channels = std::max(1, m_options.channels);
    m_options.sampleRate = std::max(1000, m_options.sampleRate);
    m_options.bufferFrames = std::max(1, m_options.bufferFrames);
    m_options.startFrames = std::clamp(m_options.startFrames, 0, m_options.bufferFrames);
    m_ring->channels = m_options.channels;
    m_ring->rate = m_options.sampleRate;
    m_ring->data.assign(size_t(m_options.bufferFrames) * size_t(m_options.channels), 0.0f);
}

GstPcmOutput::~GstPcmOutput()
{
    // Bus messages and sink samples reach this object through the relay, so it is detached before
    // the pipeline is taken down.
    m_relay->detach();
    close();
}

QString GstPcmOutput::open()
{
    QString error;
    // Built before the pipeline, so a bad description returns with m_pipeline still null, and
    // write() then ignores its input.
    GstElement *sink = buildSink(m_sink, m_options.sampleRate, m_relay, &error);
    if (!sink)
        return error;
    m_pipeline = gst_pipeline_new("pcm-output");
    GstElement *src = make("appsrc");
    GstElement *toS16 = make("audioconvert");
    GstElement *s16 = make("capsfilter");
    // The probe is optional: it is not in requiredElements(), and without it the chain is linked
    // directly. The conversion before it gives it 16-bit interleaved samples.
    GstElement *probe = make("webrtcechoprobe");
    GstElement *convert = make("audioconvert");
    GstElement *resample = make("audioresample");
    GstCaps *raw = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "rate", G_TYPE_INT,
                                       m_options.sampleRate, "channels", G_TYPE_INT, m_options.channels, "layout",
                                       G_TYPE_STRING, "interleaved", nullptr);
    // Limits the queue to one chunk to keep the delay low: 16000 Hz mono gives 160 frames of 4
    // bytes, 640 bytes in all.
    g_object_set(src, "caps", raw, "format", GST_FORMAT_TIME, "stream-type", 0, "max-bytes",
                 guint64(m_options.sampleRate / (1000 / chunkMs) * m_options.channels * 4), nullptr);
    gst_caps_unref(raw);
    GstCaps *s16caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                           "interleaved", nullptr);
    g_object_set(s16, "caps", s16caps, nullptr);
    gst_caps_unref(s16caps);
    gst_bin_add_many(GST_BIN(m_pipeline), src, toS16, s16, convert, resample, sink, nullptr);
    bool linked = false;
    if (probe) {
        g_object_set(probe, "name", echoProbeName, nullptr);
        gst_bin_add(GST_BIN(m_pipeline), probe);
        linked = gst_element_link_many(src, toS16, s16, probe, convert, resample, sink, nullptr);
    } else {
        linked = gst_element_link_many(src, toS16, s16, convert, resample, sink, nullptr);
    }
    if (!linked) {
        KvGst::disposePipeline(m_pipeline);
        return u"the speaker \"%1\" takes no audio"_s.arg(m_sink);
    }
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = &GstPcmOutput::needData;
    // The callbacks own a heap copy of the shared pointer, freed by the destroy function, so the
    // ring stays valid for as long as appsrc can call needData().
    gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, new std::shared_ptr<Ring>(m_ring),
                              [](gpointer data) { delete static_cast<std::shared_ptr<Ring> *>(data); });
    KvGst::watchBus(m_pipeline, m_relay, &GstPcmOutput::onBusMessage);
    // READY opens the device, so a missing speaker shows here and not at the first sample.
    if (gst_element_set_state(m_pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        KvGst::disposePipeline(m_pipeline);
        return u"the speaker could not be opened"_s;
    }
    // With a threshold, the pipeline stays in READY, where appsrc pulls nothing and samples
    // collect in the ring until write() starts it.
    if (m_options.startFrames == 0) {
        m_started = true;
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }
    return {};
}

void GstPcmOutput::needData(GstAppSrc *src, guint, gpointer data)
{
    // Runs on a GStreamer streaming thread, so it touches the ring and not the output object.
    Ring &ring = **static_cast<std::shared_ptr<Ring> *>(data);
    // At 16000 Hz this is 160 frames; with two channels, 320 samples.
    const size_t frames = size_t(ring.rate * chunkMs / 1000);
    const size_t samples = frames * size_t(ring.channels);
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, samples * sizeof(float), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    auto *out = reinterpret_cast<float *>(map.data);
    quint64 start = 0;
    {
        std::lock_guard lock(ring.mutex);
        // When the ring holds less than a chunk, the rest becomes silence, so the buffer always
        // has its full length and the stream does not stall.
        const size_t take = std::min(samples, ring.size);
        for (size_t i = 0; i < take; ++i)
            out[i] = ring.data[(ring.head + i) % ring.data.size()];
        std::fill(out + take, out + samples, 0.0f);
        ring.head = (ring.head + take) % ring.data.size();
        ring.size -= take;
        start = ring.played;
        // Silent frames count too, which keeps the time stamps contiguous: at 16000 Hz the third
        // chunk starts at frame 320, which is 20 ms.
        ring.played += frames;
    }
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(start, GST_SECOND, guint64(ring.rate));
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(frames, GST_SECOND, guint64(ring.rate));
    // The push takes ownership of the buffer, so it is not released here.
    gst_app_src_push_buffer(src, buffer);
}

void GstPcmOutput::write(const float *samples, qsizetype count)
{
    // The count is in interleaved samples, not frames: 320 samples are 160 stereo frames.
    if (m_closed || !m_pipeline || count <= 0)
        return;
    size_t buffered = 0;
    {
        std::lock_guard lock(m_ring->mutex);
        Ring &ring = *m_ring;
        const size_t capacity = ring.data.size();
        for (qsizetype i = 0; i < count; ++i) {
            if (ring.size == capacity) {
                // Full: the oldest sample makes room, so the delay never grows past the buffer.
                ring.head = (ring.head + 1) % capacity;
                // With capacity 4, head 0 and a full ring, head moves to 1 and size drops to 3, so
                // the new sample lands at (1 + 3) % 4 = 0, the slot just freed.
                --ring.size;
            }
            ring.data[(ring.head + ring.size) % capacity] = samples[i];
            ++ring.size;
        }
        buffered = ring.size / size_t(ring.channels);
    }
    // The state changes after the lock is released, because needData() takes the same mutex on
    // another thread. This happens once: a ring that later runs dry gives silence and does not
    // wait for the threshold again.
    if (!m_started && buffered >= size_t(m_options.startFrames)) {
        m_started = true;
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }
}

qsizetype GstPcmOutput::bufferedFrames() const
{
    // Counts what still waits in the ring; a chunk already handed to appsrc is no longer included.
    std::lock_guard lock(m_ring->mutex);
    return qsizetype(m_ring->size / size_t(m_ring->channels));
}

void GstPcmOutput::close()
{
    if (m_closed)
        return;
    m_closed = true;
    KvGst::disposePipeline(m_pipeline);
}

void GstPcmOutput::deliverSinkSamples(const QByteArray &pcm)
{
    // The plugin pointer is a QPointer and becomes null if the plugin is destroyed before this
    // output.
    if (!m_closed && m_plugin)
        m_plugin->deliverSinkSamples(pcm, m_options.sampleRate);
}

void GstPcmOutput::onBusMessage(GstMessageType type, const QString &error)
{
    if (type == GST_MESSAGE_ERROR && !m_closed)
        qCDebug(lcCalls).noquote() << "[AUDIO] speaker:" << error;
}

GstAudioPlayback::GstAudioPlayback(QObject *parent)
    : AudioPlayback(parent)
    , m_relay(std::make_shared<KvGst::OwnerRelay>(this))
{
}

GstAudioPlayback::~GstAudioPlayback()
{
    m_relay->detach();
    KvGst::disposePipeline(m_alert);
}

QStringList GstAudioPlayback::requiredElements()
{
    return {u"appsrc"_s, u"appsink"_s, u"audioconvert"_s,
            u"audioresample"_s, u"capsfilter"_s, u"audiotestsrc"_s};
}

std::optional<QString> GstAudioPlayback::unavailableReason() const
{
    if (m_availability.reason().isEmpty())
        return std::nullopt;
    return m_availability.reason();
}

QCoro::Task<AudioPlayback::PcmOutputResult> GstAudioPlayback::openPcmOutput(PcmOutputOptions options, QObject *parent)
{
    if (!m_availability.reason().isEmpty())
        co_return PcmOutputResult{nullptr, m_availability.reason()};
    // On success the output belongs to the given parent; on failure it is deleted here and the
    // caller gets null with the error text.
    auto *output = new GstPcmOutput(options, m_sink, this, parent);
    const QString error = output->open();
    if (!error.isEmpty()) {
        delete output;
        co_return PcmOutputResult{nullptr, error};
    }
    co_return PcmOutputResult{output, {}};
}

AudioPlayer *GstAudioPlayback::createPlayer(QObject *parent)
{
    return new GstAudioPlayer(this, parent);
}

void GstAudioPlayback::playAlert()
{
    if (!m_availability.reason().isEmpty())
        return;
    // One short chime at a time; a new ring replaces a chime still sounding.
    KvGst::disposePipeline(m_alert);
    // The chime does not deliver samples to the application, so for "appsink" it goes to a
    // fakesink, where sync=true makes it last as long as it would on a real device.
    const QString sink = m_sink == u"appsink" ? u"fakesink sync=true"_s
                                              : (m_sink.isEmpty() ? u"autoaudiosink"_s : m_sink);
    GError *error = nullptr;
    // At 44100 Hz, 441 samples are 10 ms, so 30 buffers make a chime of 300 ms.
    const QString description =
        u"audiotestsrc wave=sine freq=880 volume=0.25 samplesperbuffer=441 num-buffers=30 ! "
                       "audioconvert ! audioresample ! %1"_s
            .arg(sink);
    m_alert = gst_parse_launch(description.toUtf8().constData(), &error);
    // The parser can return a partly built pipeline together with an error, so both are handled
    // and m_alert ends up null.
    if (error) {
        qCDebug(lcCalls).noquote() << "[AUDIO] alert:" << KvGst::takeError(error);
        if (m_alert)
            gst_object_unref(m_alert);
        m_alert = nullptr;
        return;
    }
    KvGst::watchBus(m_alert, m_relay, &GstAudioPlayback::onAlertMessage);
    if (gst_element_set_state(m_alert, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        KvGst::disposePipeline(m_alert);
        return;
    }
    // Emitted once the chime has been started, not when it has finished sounding.
    Q_EMIT alertPlayed();
}

void GstAudioPlayback::onAlertMessage(GstMessageType, const QString &)
{
    // The type is ignored: whichever message the bus watch delivers ends the chime and releases
    // its pipeline.
    KvGst::disposePipeline(m_alert);
}

KESTRIVEL_PLUGIN_REGISTER void KvAudioPlaybackPluginRegister(KvPluginRegistrar *registrar)
{
    PluginRegistry::registerWith(registrar, new GstAudioPlayback());
}
