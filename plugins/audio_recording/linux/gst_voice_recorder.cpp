/*
 * Records a voice note from the microphone into an MP4 file and removes the file when the
 * recording fails or is cancelled. The phase steers everything: start goes from Idle through
 * Starting to Recording, and stop goes through Finishing back to Idle. Both are coroutines that
 * sleep on a completion, which the pipeline's messages, the first audio, a timer or drop can
 * finish. They then read m_phase and m_error to learn what happened. A source that ends by itself
 * leads to Ended, where the file waits for stop to hand it over.
 */
#include "gst_voice_recorder.h"

#include "gst_audio_recording.h"
#include "gst_pipeline_events.h"
#include "log.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <atomic>

using namespace Qt::Literals::StringLiterals;

// Receives one pipeline's callbacks on the recorder's thread; it goes with its pipeline, and with it whatever of
// that pipeline is still queued.
class GstVoiceRecorderEvents : public QObject
{
public:
    explicit GstVoiceRecorderEvents(GstVoiceRecorder *recorder)
        : QObject(recorder)
        , recorder(recorder)
    {
    }
    void onBusMessage(GstMessageType type, const QString &error) { recorder->onPipelineMessage(type, error); }

    // Also the QObject parent, which deletes this object at the latest with itself, so a plain
    // pointer is enough.
    GstVoiceRecorder *recorder;
};

namespace {

// The last reference can be dropped inside the timer callback that has the completion as its
// context object, so deletion is left to the event loop.
std::shared_ptr<MediaCompletion> newCompletion()
{
    return std::shared_ptr<MediaCompletion>(new MediaCompletion, [](MediaCompletion *c) { c->deleteLater(); });
}

// Data of the pad probe, with its own share of the relay, so that the relay lasts as long as the
// probe does, whatever becomes of m_relay.
struct FirstAudio
{
    std::shared_ptr<KvGst::OwnerRelay> relay;
};

} // namespace

GstVoiceRecorder::GstVoiceRecorder(GstAudioRecording *plugin, QObject *parent)
    : AudioRecorder(parent)
    , m_plugin(plugin)
{
}

GstVoiceRecorder::~GstVoiceRecorder()
{
    // Ended counts too, so a file that stop has not handed over is deleted along with the
    // recorder.
    if (m_phase != Phase::Idle)
        drop();
}

QStringList GstVoiceRecorder::requiredElements()
{
    return {u"audioconvert"_s, u"audioresample"_s, u"capsfilter"_s,
            u"mp4mux"_s, u"filesink"_s};
}

QStringList GstVoiceRecorder::encoders()
{
    return {u"voaacenc"_s, u"fdkaacenc"_s, u"avenc_aac"_s};
}

QCoro::Task<bool> GstVoiceRecorder::hasPermission()
{
    // Linux asks no per-program consent for the microphone; a missing or busy one shows when recording starts.
    co_return true;
}

QCoro::Task<QString> GstVoiceRecorder::start(QString path, VoiceNoteSettings settings)
{
    if (m_phase != Phase::Idle)
        co_return u"already recording"_s;
    if (!m_plugin)
        co_return u"microphone closed"_s;
    if (const auto reason = m_plugin->unavailableReason())
        co_return *reason;
    if (path.isEmpty())
        co_return u"no file to record into"_s;
    QFile::remove(path);
    m_path = path;
    m_error.clear();
    if (const QString error = build(settings); !error.isEmpty()) {
        drop();
        co_return error;
    }

    auto started = newCompletion();
    m_started = started;
    setPhase(Phase::Starting);
    QPointer<GstVoiceRecorder> self(this);
    // The timer is not cancelled when audio arrives. If the first audio comes after 300 ms, the
    // callback still runs at 4000 ms, and the isFinished check keeps it from writing an error into
    // a recording that is going well.
    QTimer::singleShot(startLimit, started.get(), [started, self] {
        if (self && !started->isFinished())
            self->m_error = u"the microphone delivered no audio"_s;
        started->finish();
    });
    // A refused start has posted its reason on the bus; it arrives while waiting.
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    co_await started->wait();
    if (!self)
        co_return u"closed"_s;
    // After a cancel and a new start, m_started may hold another completion, which must not be
    // cleared here.
    if (m_started == started)
        m_started.reset();
    if (m_phase != Phase::Starting)
        co_return u"cancelled"_s;
    // An error can arrive between the first audio and this point, so m_error decides, not the fact
    // that the wait ended.
    if (!m_error.isEmpty()) {
        const QString error = m_error;
        drop();
        co_return error;
    }
    setPhase(Phase::Recording);
    co_return QString();
}

QCoro::Task<std::optional<QString>> GstVoiceRecorder::stop()
{
    if (m_phase == Phase::Ended) {
        release();
        setPhase(Phase::Idle);
        co_return m_path;
    }
    // Nothing has been recorded yet. The waiting start wakes up and returns "cancelled".
    if (m_phase == Phase::Starting) {
        cancel();
        co_return std::nullopt;
    }
    // This also covers a second stop during Finishing, which gets no path and leaves the first one
    // undisturbed.
    if (m_phase != Phase::Recording)
        co_return std::nullopt;

    auto finished = newCompletion();
    m_finished = finished;
    m_error.clear();
    setPhase(Phase::Finishing);
    QPointer<GstVoiceRecorder> self(this);
    QTimer::singleShot(finishLimit, finished.get(), [finished, self] {
        if (self && !finished->isFinished())
            self->m_error = u"the recording did not finish"_s;
        finished->finish();
    });
    gst_element_send_event(m_pipeline, gst_event_new_eos());
    co_await finished->wait();
    // A cancel during the wait has already released the pipeline and deleted the file.
    if (!self || m_phase != Phase::Finishing)
        co_return std::nullopt;
    m_finished.reset();
    if (!m_error.isEmpty()) {
        qCDebug(lcSend).noquote() << "[AUDIO] voice note:" << m_error;
        drop();
        co_return std::nullopt;
    }
    release();
    setPhase(Phase::Idle);
    // size is also 0 for a file that does not exist, so a recording that left nothing behind gives
    // no path either.
    if (QFileInfo(m_path).size() <= 0) {
        QFile::remove(m_path);
        co_return std::nullopt;
    }
    co_return m_path;
}

void GstVoiceRecorder::cancel()
{
    if (m_phase == Phase::Idle)
        return;
    drop();
}

void GstVoiceRecorder::onPipelineMessage(GstMessageType type, const QString &error)
{
    const QString text = type == GST_MESSAGE_EOS ? u"the microphone stopped"_s : error;
    switch (m_phase) {
    case Phase::Starting:
        m_error = text;
        if (m_started)
            m_started->finish();
        break;
    case Phase::Recording:
        if (type == GST_MESSAGE_EOS) {
            // The source ended by itself: the file is whole, and stop hands it over.
            release();
            setPhase(Phase::Ended);
        } else {
            // Dropping comes before the signal, so whoever handles failed finds the recorder idle
            // and can start again.
            drop();
            Q_EMIT failed(text);
        }
        break;
    case Phase::Finishing:
        // End of stream is the expected answer to stop, so only an error leaves a text that makes
        // stop discard the file.
        if (type == GST_MESSAGE_ERROR)
            m_error = text;
        if (m_finished)
            m_finished->finish();
        break;
    case Phase::Idle:
    case Phase::Ended:
        break;
    }
}

void GstVoiceRecorder::onFirstAudio()
{
    // The call is queued from a streaming thread and may come after a cancel, when there is no
    // start left to finish.
    if (m_phase == Phase::Starting && m_started)
        m_started->finish();
}

// start calls drop for any text returned here, which clears away a pipeline that was only partly
// built.
QString GstVoiceRecorder::build(const VoiceNoteSettings &settings)
{
    if (const QString missing = KvGst::unavailableText(u"Voice recording"_s, requiredElements());
        !missing.isEmpty())
        return missing;
    QString encoderName;
    // The first installed encoder wins: without voaacenc, fdkaacenc is taken if present. If none
    // is installed, the error names the first of the list.
    for (const QString &name : encoders()) {
        if (KvGst::missingElements({name}).isEmpty()) {
            encoderName = name;
            break;
        }
    }
    if (encoderName.isEmpty())
        return KvGst::unavailableText(u"Voice recording"_s, {encoders().first()});

    QString error;
    const QString description = m_plugin->source().isEmpty() ? u"autoaudiosrc"_s : m_plugin->source();
    GstElement *source = KvGst::binFromDescription(description, &error);
    if (!source)
        return u"microphone source: %1"_s.arg(error);

    m_events = new GstVoiceRecorderEvents(this);
    m_relay = std::make_shared<KvGst::OwnerRelay>(m_events);
    m_pipeline = gst_pipeline_new("voice-note");
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
    GstElement *encoder = gst_element_factory_make(encoderName.toLatin1().constData(), nullptr);
    GstElement *mux = gst_element_factory_make("mp4mux", nullptr);
    GstElement *file = gst_element_factory_make("filesink", nullptr);
    // Only rate and channels are fixed. The sample format stays open, so audioconvert can deliver
    // the one that the chosen encoder accepts.
    GstCaps *raw = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, settings.sampleRate, "channels", G_TYPE_INT,
                                       settings.channels, nullptr);
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    g_object_set(encoder, "bitrate", gint(settings.bitRate), nullptr);
    // The index first, so a player can start before the whole file has arrived.
    g_object_set(mux, "faststart", TRUE, nullptr);
    // The path is a property, never part of an element description, so no character in it changes the pipeline.
    const QByteArray location = QFile::encodeName(m_path);
    // With faststart the muxer passes nothing on until the end of the stream, so a sink that
    // waited for its first buffer would keep the pipeline from reaching PLAYING.
    g_object_set(file, "location", location.constData(), "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), source, convert, resample, caps, encoder, mux, file, nullptr);
    if (!gst_element_link_many(source, convert, resample, caps, encoder, mux, file, nullptr))
        return u"microphone source \"%1\" gives no audio in this format"_s.arg(description);

    // The first audio is looked for in front of the encoder, since nothing reaches the file sink
    // while recording. The probe removes itself after one buffer, so onFirstAudio is posted once
    // per pipeline.
    GstPad *pad = gst_element_get_static_pad(encoder, "sink");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer data) -> GstPadProbeReturn {
            static_cast<FirstAudio *>(data)->relay->post<GstVoiceRecorderEvents>(
                [](GstVoiceRecorderEvents *events) { events->recorder->onFirstAudio(); });
            return GST_PAD_PROBE_REMOVE;
        },
        new FirstAudio{m_relay}, [](gpointer data) { delete static_cast<FirstAudio *>(data); });
    gst_object_unref(pad);
    KvGst::watchBus(m_pipeline, m_relay, &GstVoiceRecorderEvents::onBusMessage);
    return {};
}

void GstVoiceRecorder::setPhase(Phase phase)
{
    const bool was = isRecording();
    m_phase = phase;
    // The signal follows isRecording, not the phase: Idle to Starting emits nothing, Starting to
    // Recording emits true, and Recording to Finishing or Ended emits false.
    if (was != isRecording())
        Q_EMIT recordingChanged(isRecording());
}

void GstVoiceRecorder::release()
{
    KvGst::disposeWithEvents(m_pipeline, m_relay, m_events);
}

void GstVoiceRecorder::drop()
{
    // The pipeline goes first, so that it no longer writes to the file being removed.
    release();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    // The phase changes before the completions finish, so a start or stop that wakes up sees Idle
    // and does not go on with the released pipeline.
    setPhase(Phase::Idle);
    // Whoever waits for the start or the finish learns that the recording is gone.
    if (m_started)
        m_started->finish();
    if (m_finished)
        m_finished->finish();
}
