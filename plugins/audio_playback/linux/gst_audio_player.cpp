/*
 * Plays one file or web address at a time on a playbin pipeline and reports state, position and
 * duration through the AudioPlayer base. Each play() builds a new pipeline with its own events
 * object and relay, and release() takes all three down together. Seeks and rate changes made
 * before the pipeline has prerolled are remembered and applied on its first ASYNC_DONE message.
 * While playing, a timer polls the position.
 */
#include "gst_audio_player.h"

#include "gst_audio_playback.h"

#include "gst_pcm.h"
#include "gst_pipeline_events.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// playbin's flags: audio with its own volume; no video or subtitles, so a video file never opens a window.
constexpr guint playAudio = 0x02;
constexpr guint playSoftVolume = 0x10;

// setRate() clamps to this range, so a request for 8 plays at 4.
constexpr double minRate = 0.5;
constexpr double maxRate = 4.0;

} // namespace

// Receives one pipeline's callbacks on the player's thread. It goes with its pipeline, and callbacks still
// queued for it go with it, so nothing of an earlier play reaches the player.
class GstAudioPlayerEvents : public QObject
{
public:
    // As a child of the player it cannot outlive it, which keeps the raw pointer below usable.
    explicit GstAudioPlayerEvents(GstAudioPlayer *player)
        : QObject(player)
        , player(player)
    {
    }
    void onBusMessage(GstMessageType type, const QString &error) { player->onPipelineMessage(type, error); }
    void onSamples(const QByteArray &pcm) { player->deliverSinkSamples(pcm); }

    GstAudioPlayer *player;
};

GstAudioPlayer::GstAudioPlayer(GstAudioPlayback *plugin, QObject *parent)
    : AudioPlayer(parent)
    , m_plugin(plugin)
{
    m_positionTimer.setInterval(positionIntervalMs);
    connect(&m_positionTimer, &QTimer::timeout, this, &GstAudioPlayer::readPosition);
}

GstAudioPlayer::~GstAudioPlayer()
{
    release();
}

QStringList GstAudioPlayer::requiredElements()
{
    return {u"playbin"_s, u"scaletempo"_s, u"audioconvert"_s,
            u"audioresample"_s};
}

void GstAudioPlayer::setSource(const QUrl &source)
{
    // The old source stops before the new one is set. A duration of 0 means unknown, so seek() has
    // no upper limit until the new length is read.
    stop();
    updateSource(source);
    updateDuration(0);
}

void GstAudioPlayer::play()
{
    // Starts again from the beginning even when paused; resume() is the call that continues.
    release();
    updatePosition(0);
    if (!m_plugin) {
        fail(u"audio output closed"_s);
        return;
    }
    if (const auto reason = m_plugin->unavailableReason()) {
        fail(*reason);
        return;
    }
    if (!isPlayableAddress(source())) {
        fail(u"not a file or web address: \"%1\""_s.arg(source().toDisplayString()));
        return;
    }
    const QString missing = KvGst::unavailableText(u"Audio playback"_s, requiredElements());
    if (!missing.isEmpty()) {
        fail(missing);
        return;
    }

    m_events = new GstAudioPlayerEvents(this);
    // Must exist before buildSink(), which binds the "appsink" callbacks to this relay.
    m_relay = std::make_shared<KvGst::OwnerRelay>(m_events);
    QString error;
    GstElement *sink = buildSink(&error);
    if (!sink) {
        fail(u"speaker: %1"_s.arg(error));
        return;
    }
    m_pipeline = gst_element_factory_make("playbin", nullptr);
    // Keeps the pitch unchanged when the rate differs from 1.
    GstElement *tempo = gst_element_factory_make("scaletempo", nullptr);
    const QByteArray uri = source().toEncoded();
    g_object_set(m_pipeline, "uri", uri.constData(), "flags", playAudio | playSoftVolume, "audio-sink", sink,
                 "audio-filter", tempo, nullptr);
    KvGst::watchBus(m_pipeline, m_relay, &GstAudioPlayerEvents::onBusMessage,
                    GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_DURATION_CHANGED));
    m_prerolled = false;
    m_pendingSeek = -1;
    // A new pipeline runs at rate 1, so any other rate is still outstanding and is applied by a
    // seek after preroll.
    m_rateApplied = qFuzzyCompare(rate(), 1.0);
    // A refused start posts its reason on the bus, which ends the play there.
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    m_positionTimer.start();
    updateState(State::Playing);
}

void GstAudioPlayer::pause()
{
    if (!m_pipeline || state() != State::Playing)
        return;
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    m_positionTimer.stop();
    // With the timer stopped, one last read leaves the reported position where the sound paused.
    readPosition();
    updateState(State::Paused);
}

void GstAudioPlayer::resume()
{
    if (!m_pipeline || state() != State::Paused)
        return;
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    m_positionTimer.start();
    updateState(State::Playing);
}

void GstAudioPlayer::seek(qint64 positionMs)
{
    if (!m_pipeline)
        return;
    // With a duration of 60000, a seek to 90000 goes to 60000; while the duration is unknown, just
    // the lower limit applies.
    positionMs = std::max<qint64>(0, positionMs);
    if (duration() > 0)
        positionMs = std::min(positionMs, duration());
    // A seek that cannot be made yet is kept for later, yet the new position is reported at once.
    if (!applySeek(positionMs))
        m_pendingSeek = positionMs;
    updatePosition(positionMs);
}

void GstAudioPlayer::setRate(double rate)
{
    rate = std::clamp(rate, minRate, maxRate);
    updateRate(rate);
    m_rateApplied = false;
    if (!m_pipeline || !m_prerolled)
        return;
    // GStreamer takes a new rate as part of a seek, so this seeks to the current position, or to
    // the last reported one if the query fails.
    gint64 now = 0;
    const qint64 at = gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &now) ? now / GST_MSECOND : position();
    applySeek(at);
}

void GstAudioPlayer::stop()
{
    release();
    updatePosition(0);
    updateState(State::Stopped);
}

void GstAudioPlayer::deliverSinkSamples(const QByteArray &pcm)
{
    if (m_plugin)
        m_plugin->deliverSinkSamples(pcm, sinkRate);
}

GstElement *GstAudioPlayer::buildSink(QString *error)
{
    const QString description = m_plugin ? m_plugin->sink() : QString();
    if (description.isEmpty())
        return gst_element_factory_make("autoaudiosink", nullptr);
    if (description != u"appsink")
        return KvGst::binFromDescription(description, error);
    return KvGst::pcmAppSinkBin<GstAudioPlayerEvents, &GstAudioPlayerEvents::onSamples>(sinkRate, true, true, m_relay);
}

void GstAudioPlayer::onPipelineMessage(GstMessageType type, const QString &error)
{
    if (!m_pipeline)
        return;
    switch (type) {
    case GST_MESSAGE_ERROR:
        fail(error);
        break;
    case GST_MESSAGE_EOS:
        // The pipeline is gone before completed() is emitted as the last step, so a handler may
        // call play() without its new pipeline being released here.
        release();
        updatePosition(0);
        updateState(State::Completed);
        Q_EMIT completed();
        break;
    case GST_MESSAGE_ASYNC_DONE:
        readDuration();
        // ASYNC_DONE comes after preroll and again after each flushing seek; the first one marks
        // preroll. The flag is set before applySeek(), which refuses to work without it.
        if (!m_prerolled) {
            m_prerolled = true;
            // One seek settles both: a pending 30000 with rate 1.5 becomes a single seek to 30 s
            // at 1.5. Since 0 is a valid target, -1 stands for none.
            if (m_pendingSeek >= 0 || !m_rateApplied)
                applySeek(m_pendingSeek >= 0 ? m_pendingSeek : 0);
        } else {
            readPosition();
        }
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        readDuration();
        break;
    default:
        break;
    }
}

bool GstAudioPlayer::applySeek(qint64 positionMs)
{
    if (!m_pipeline || !m_prerolled)
        return false;
    const bool ok = gst_element_seek(m_pipeline, rate(), GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                                     gint64(positionMs) * GST_MSECOND, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    // The seek carried the rate as well, so both are settled; after a failure both stay
    // outstanding.
    if (ok) {
        m_pendingSeek = -1;
        m_rateApplied = true;
    }
    return ok;
}

void GstAudioPlayer::readPosition()
{
    gint64 now = 0;
    if (m_pipeline && gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &now) && now >= 0)
        updatePosition(now / GST_MSECOND);
    // The length may become known late, so each read tries again until there is one.
    if (duration() <= 0)
        readDuration();
}

void GstAudioPlayer::readDuration()
{
    gint64 length = 0;
    // GStreamer reports nanoseconds: 2500000000 becomes 2500 ms.
    if (m_pipeline && gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &length) && length > 0)
        updateDuration(length / GST_MSECOND);
}

void GstAudioPlayer::release()
{
    // Leaves state and position alone, so callers set those themselves; the destructor can
    // therefore use it without emitting state changes.
    m_positionTimer.stop();
    KvGst::disposeWithEvents(m_pipeline, m_relay, m_events);
    m_prerolled = false;
    m_pendingSeek = -1;
}

void GstAudioPlayer::fail(const QString &error)
{
    // Cleans up and reports Stopped before the error goes out, so a handler of errorOccurred()
    // finds the player ready for another play().
    release();
    updateState(State::Stopped);
    Q_EMIT errorOccurred(error);
}
