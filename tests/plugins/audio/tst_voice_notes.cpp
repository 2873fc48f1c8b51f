// Voice notes through the real media framework: a test tone recorded into an AAC file, then played back into an
// appsink, from the file and from a loopback web address. No sound device is needed.
#include "audio_playback.h"
#include "audio_recording.h"
#include "plugin_registry.h"
#include "support/scripted_http_server.h"
#include "support/tone_analysis.h"

#include <gst/pbutils/pbutils.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// Both are called by hand in initTestCase, after which the registry can hand out the two plugins.
extern "C" void KvAudioPlaybackPluginRegister(KvPluginRegistrar *registrar);
extern "C" void KvAudioRecordingPluginRegister(KvPluginRegistrar *registrar);

using namespace std::chrono_literals;
using State = AudioPlayer::State;

namespace {

// Used to turn heard bytes into time; playsToTheEnd checks that the sink really reports this rate.
// At 44100 Hz the short tone's 15 buffers of 4410 samples are 66150 samples, which is 1.5 s.
constexpr int sinkRate = 44100;
// A live source is paced by the clock, so recording time matches waiting time. Without num-buffers
// it runs until the recorder stops it.
const QString liveTone = u"audiotestsrc is-live=true wave=sine freq=440 volume=0.5"_s;
// Exactly 1.5 s of tone, then the source ends by itself.
const QString shortTone =
    u"audiotestsrc is-live=true wave=sine freq=440 volume=0.5 samplesperbuffer=4410 num-buffers=15"_s;

// Counts the entries of /proc/self/fd, one per open descriptor. QDir::System is needed because
// links to sockets and pipes point to no real path and would otherwise be left out. The descriptor
// used for the listing is counted too, equally in both calls that get compared.
int openFiles()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

// What an independent reader finds in a media file.
struct FileFacts
{
    QString error;
    QString codec;
    int mpegVersion = 0;
    int audioObjectType = 0; // from the decoder configuration: 2 is AAC-LC
    int rate = 0;
    int channels = 0;
    qint64 durationMs = 0;
};

// Blocks while GStreamer's discoverer examines the file, for at most 10 s. On failure the error
// text is set and the other fields keep their zero values, so callers check the error first.
FileFacts inspect(const QString &path)
{
    FileFacts facts;
    GError *error = nullptr;
    GstDiscoverer *discoverer = gst_discoverer_new(10 * GST_SECOND, &error);
    if (!discoverer) {
        facts.error = QString::fromUtf8(error->message);
        g_error_free(error);
        return facts;
    }
    // The discoverer takes an address, not a path; toEncoded escapes characters such as spaces.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    // An error can come together with an info object, so this does not return early: the info
    // still has to be released below.
    if (error) {
        facts.error = QString::fromUtf8(error->message);
        g_error_free(error);
    }
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        // GStreamer counts in nanoseconds; the division drops the part below one millisecond.
        facts.durationMs = qint64(gst_discoverer_info_get_duration(info) / GST_MSECOND);
        GList *audio = gst_discoverer_info_get_audio_streams(info);
        if (audio) {
            // Only the first audio stream is examined, as a voice note is expected to have just
            // one.
            auto *stream = GST_DISCOVERER_AUDIO_INFO(audio->data);
            facts.rate = int(gst_discoverer_audio_info_get_sample_rate(stream));
            facts.channels = int(gst_discoverer_audio_info_get_channels(stream));
            if (GstCaps *caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(stream))) {
                // The structure belongs to the caps, so everything read from it has to be read
                // before the caps are released.
                const GstStructure *s = gst_caps_get_structure(caps, 0);
                facts.codec = QString::fromUtf8(gst_structure_get_name(s));
                gst_structure_get_int(s, "mpegversion", &facts.mpegVersion);
                const GValue *config = gst_structure_get_value(s, "codec_data");
                if (config && GST_VALUE_HOLDS_BUFFER(config)) {
                    GstBuffer *buffer = gst_value_get_buffer(config);
                    guint8 first = 0;
                    // The first five bits of the AAC decoder configuration hold the object type: a
                    // first byte of 0x12 is 00010 010 in binary, and shifted right by 3 it gives
                    // 2.
                    if (gst_buffer_extract(buffer, 0, &first, 1) == 1)
                        facts.audioObjectType = first >> 3;
                }
                gst_caps_unref(caps);
            }
        }
        gst_discoverer_stream_info_list_free(audio);
    } else if (facts.error.isEmpty()) {
        // Reached when the discoverer gave no usable result and no message, so that a failure
        // never looks like success.
        facts.error = u"not readable"_s;
    }
    if (info)
        gst_discoverer_info_unref(info);
    g_object_unref(discoverer);
    return facts;
}

// Everything a player reports, and what it plays into the appsink.
struct Watched
{
    // Create it right after the player and before setSource or play, so that no signal is missed.
    // The signal spies and the two lambdas only collect; the tests read the fields after an event
    // loop has run.
    explicit Watched(AudioPlayer *player, AudioPlayback *playback)
        : states(player, &AudioPlayer::stateChanged)
        , completions(player, &AudioPlayer::completed)
        , errors(player, &AudioPlayer::errorOccurred)
        , durations(player, &AudioPlayer::durationChanged)
    {
        QObject::connect(player, &AudioPlayer::positionChanged, player,
                         [this](qint64 ms) { positions.append(ms); });
        // The samples come from the plugin shared by the tests, not from one player, so a second
        // player sounding at the same time would be mixed in. Using the player as context ends the
        // connection when the player is destroyed.
        QObject::connect(playback, &AudioPlayback::sinkSamples, player, [this](const QByteArray &pcm, int rate) {
            heard += pcm;
            heardRate = rate;
        });
    }
    // Assumes one channel of 16-bit samples: 132300 bytes are 66150 samples, which is 1500 ms.
    qint64 heardMs() const { return qint64(heard.size() / 2) * 1000 / sinkRate; }

    QSignalSpy states;
    QSignalSpy completions;
    QSignalSpy errors;
    QSignalSpy durations;
    QList<qint64> positions;
    QByteArray heard;
    int heardRate = 0;
};

} // namespace

// The tests share the two plugins and one recorded note. initTestCase makes them first, and Qt
// Test skips the rest if it fails. Players and recorders are created per test, but the recording
// source is a setting of the shared plugin.
class TestVoiceNotes : public QObject
{
    Q_OBJECT

    AudioPlayback *m_playback = nullptr;
    AudioRecording *m_recording = nullptr;
    // Removes its folder, and with it the recordings, when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_note; // 1.5 s of 440 Hz, recorded once

    QString pathFor(const QString &name) const { return m_dir.filePath(name); }

    // Records `source` into `path` until it ends by itself, or for `forMs` when it is live.
    std::optional<QString> record(const QString &source, const QString &path, int forMs = 0)
    {
        // The source stays set on the shared plugin after this call, so a test that needs another
        // one sets it before it starts recording.
        m_recording->setSource(source);
        std::unique_ptr<AudioRecorder> recorder(m_recording->createRecorder(nullptr));
        // waitFor runs an event loop until the task is done, which lets the pipeline's signals
        // arrive. An empty text means the recording has started.
        const QString error = QCoro::waitFor(recorder->start(path, VoiceNoteSettings{}));
        if (!error.isEmpty()) {
            qWarning().noquote() << "start:" << error;
            return std::nullopt;
        }
        // The default wait of 1700 ms outlasts the 1.5 s tone, so the source has ended by itself
        // before the stop.
        if (forMs > 0)
            QTest::qWait(forMs);
        else
            QTest::qWait(1700);
        // Gives the path of the finished file, or nothing when there is none.
        return QCoro::waitFor(recorder->stop());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Stands for the registrar that the application would pass; the name tells which plugin is
        // being registered.
        KvPluginRegistrar play{QString::fromLatin1(AudioPlayback::pluginName), nullptr};
        KvAudioPlaybackPluginRegister(&play);
        KvPluginRegistrar rec{QString::fromLatin1(AudioRecording::pluginName), nullptr};
        KvAudioRecordingPluginRegister(&rec);
        m_playback = PluginRegistry::instance().get<AudioPlayback>();
        m_recording = PluginRegistry::instance().get<AudioRecording>();
        QVERIFY(m_playback && m_recording);
        // Has to precede the first player: the sound then arrives as sinkSamples signals instead
        // of going to a device.
        m_playback->setSink(u"appsink"_s);
        // The playback tests depend on this file, so a failed recording ends the run here.
        const auto note = record(shortTone, pathFor(u"voice_1.m4a"_s));
        QVERIFY(note);
        m_note = *note;
    }

    void recordsAnAacFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("stopAfterMs"); // 0: the source ends by itself after 1.5 s
        QTest::newRow("stopped by the user") << liveTone << 1500;
        QTest::newRow("source ended before the stop") << shortTone << 0;
    }

    void recordsAnAacFile()
    {
        QFETCH(QString, source);
        QFETCH(int, stopAfterMs);
        // Gives each row its own file, for example voice_stopped_by_the_user.m4a.
        const QString path = pathFor(u"voice_%1.m4a"_s.arg(QTest::currentDataTag()).replace(u' ', u'_'));
        // Measures start, wait and stop together, which gives an upper limit for the length of a
        // live recording.
        QElapsedTimer elapsed;
        elapsed.start();
        const auto result = record(source, path, stopAfterMs);
        const qint64 recordedFor = elapsed.elapsed();
        // An empty result from a failed start or stop differs from the expected path, so it fails
        // here.
        QCOMPARE(result, std::optional<QString>(path));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An MPEG-4 file opens with a four-byte box size followed by the box type, so the type is
        // in bytes 4 to 7.
        QCOMPARE(file.read(8).mid(4), QByteArray("ftyp")); // an MPEG-4 file
        const FileFacts facts = inspect(path);
        QVERIFY2(facts.error.isEmpty(), qPrintable(facts.error));
        QCOMPARE(facts.codec, u"audio/mpeg"_s);
        QCOMPARE(facts.mpegVersion, 4);
        QCOMPARE(facts.audioObjectType, 2);
        QCOMPARE(facts.rate, 44100);
        QCOMPARE(facts.channels, 2);
        // The short tone has a known length. An AAC-LC frame covers 1024 samples, about 23 ms, so
        // 60 ms leaves room for two frames of padding. A live recording has no exact length: for
        // 1500 ms it must hold at least 1400 ms, and no more than the measured time plus 100 ms.
        if (stopAfterMs == 0)
            QVERIFY2(qAbs(facts.durationMs - 1500) <= 60, qPrintable(QString::number(facts.durationMs)));
        else
            QVERIFY2(facts.durationMs >= stopAfterMs - 100 && facts.durationMs <= recordedFor + 100,
                     qPrintable(u"%1 ms of %2 ms"_s.arg(facts.durationMs).arg(recordedFor)));
        // 64 kbit/s, give or take the container and the encoder's pacing.
        const double bitRate = double(file.size()) * 8 * 1000 / double(facts.durationMs);
        // 12000 bytes for 1500 ms would be exactly 64000 bit/s. The duration checks above also
        // rule out a division by zero.
        QVERIFY2(bitRate > 48000 && bitRate < 80000, qPrintable(QString::number(bitRate)));
    }

    void recorderRefusals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("folder");
        QTest::newRow("unknown source element") << u"nosuchsourceelement"_s << QString();
        // This source is valid but ends without a single buffer, so start must wait for real sound
        // before it reports success.
        QTest::newRow("source gives nothing") << u"audiotestsrc is-live=true num-buffers=0"_s << QString();
        QTest::newRow("folder missing") << liveTone << u"missing/folder"_s;
    }

    // A start that fails says why and leaves no file behind; the recorder can start again afterwards.
    void recorderRefusals()
    {
        QFETCH(QString, source);
        QFETCH(QString, folder);
        // With a folder the path leads into a directory that was never created, so the file cannot
        // be opened.
        const QString path = folder.isEmpty() ? pathFor(u"refused.m4a"_s)
                                              : pathFor(folder + u"/refused.m4a"_s);
        m_recording->setSource(source);
        std::unique_ptr<AudioRecorder> recorder(m_recording->createRecorder(nullptr));
        // Permission is granted in these rows, so the refusal below has to come from the source or
        // the path.
        QVERIFY(QCoro::waitFor(recorder->hasPermission()));
        const QString error = QCoro::waitFor(recorder->start(path, VoiceNoteSettings{}));
        QVERIFY(!error.isEmpty());
        QVERIFY(!recorder->isRecording());
        QVERIFY(!QFile::exists(path));
        // Stopping a recorder that never started gives no path instead of hanging or failing.
        QCOMPARE(QCoro::waitFor(recorder->stop()), std::nullopt);

        // The same recorder is used again on purpose: it must take the new source at its next
        // start and keep nothing of the failed one.
        m_recording->setSource(liveTone);
        const QString again = pathFor(u"again.m4a"_s);
        QCOMPARE(QCoro::waitFor(recorder->start(again, VoiceNoteSettings{})), QString());
        // A second start is refused with this exact text while the first recording goes on, until
        // the cancel below.
        QCOMPARE(QCoro::waitFor(recorder->start(again, VoiceNoteSettings{})), u"already recording"_s);
        recorder->cancel();
    }

    // Cancelling, or dropping the recorder mid-way, leaves nothing; a finished file outlives its recorder.
    void cancelledRecordingsLeaveNoFile_data()
    {
        // The value selects the branch that ends the recording in the test below.
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("recorder destroyed") << "destroy";
        QTest::newRow("microphone fails") << "fail";
    }

    void cancelledRecordingsLeaveNoFile()
    {
        QFETCH(QString, how);
        const QString path = pathFor(u"cancelled.m4a"_s);
        // The failing source stops with an error a moment into the recording.
        m_recording->setSource(how == u"fail" ? u"audiotestsrc is-live=true ! audio/x-raw,rate=44100 ! "
                                                               "identity error-after=20"_s
                                              : liveTone);
        std::unique_ptr<AudioRecorder> recorder(m_recording->createRecorder(nullptr));
        // Both spies are connected before start, so the first change to recording is counted.
        QSignalSpy recording(recorder.get(), &AudioRecorder::recordingChanged);
        QSignalSpy failed(recorder.get(), &AudioRecorder::failed);
        QCOMPARE(QCoro::waitFor(recorder->start(path, VoiceNoteSettings{})), QString());
        QVERIFY(recorder->isRecording());
        QCOMPARE(recording.count(), 1);
        // The failing source gives 20 buffers of 1024 samples first, about 464 ms of sound. After
        // 300 ms it is still running, so the file can be checked in that row as well.
        QTest::qWait(300);
        // Without this check, a file that was never written would pass as one that was removed.
        QVERIFY(QFile::exists(path));
        if (how == u"cancel") {
            recorder->cancel();
        } else if (how == u"destroy") {
            recorder.reset();
        } else {
            // The error arrives through the event loop, so this waits for it, while the other two
            // branches take effect at once.
            QTRY_COMPARE(failed.count(), 1);
            QVERIFY(!failed.first().first().toString().isEmpty());
        }
        // Checked without waiting: the file must be gone as soon as cancel or the destructor
        // returns, or when the failure is reported.
        QVERIFY(!QFile::exists(path));
        // Null in the row that destroyed the recorder.
        if (recorder) {
            QVERIFY(!recorder->isRecording());
            // One change when recording began and one when it ended, so the ending is not
            // announced twice.
            QCOMPARE(recording.count(), 2);
            QCOMPARE(QCoro::waitFor(recorder->stop()), std::nullopt);
        }

        m_recording->setSource(shortTone);
        const QString kept = pathFor(u"kept.m4a"_s);
        recorder.reset(m_recording->createRecorder(nullptr));
        QCOMPARE(QCoro::waitFor(recorder->start(kept, VoiceNoteSettings{})), QString());
        // The stop comes right after the start here, well before the tone has ended, and must
        // still give a finished file.
        QCOMPARE(QCoro::waitFor(recorder->stop()), std::optional<QString>(kept));
        // Destroying the recorder after a successful stop must not delete the file, unlike
        // destroying it mid-way.
        recorder.reset();
        QVERIFY(QFile::exists(kept));
    }

    // The recorded tone plays to its end, reporting its length and position; at the end the position is back at
    // 0, and the next play starts from the beginning again.
    void playsToTheEnd()
    {
        std::unique_ptr<AudioPlayer> player(m_playback->createPlayer(nullptr));
        Watched w(player.get(), m_playback);
        player->setSource(QUrl::fromLocalFile(m_note));
        player->play();
        // play sets the state before it returns; no event loop has run yet.
        QCOMPARE(player->state(), State::Playing);
        QTRY_COMPARE_WITH_TIMEOUT(w.completions.count(), 1, 8000);
        QCOMPARE(w.errors.count(), 0);
        QCOMPARE(player->state(), State::Completed);
        QCOMPARE(player->position(), 0);
        QVERIFY2(qAbs(player->duration() - 1500) <= 60, qPrintable(QString::number(player->duration())));
        QCOMPARE(w.durations.count(), 1);
        QCOMPARE(w.states.count(), 2); // playing, completed
        QVERIFY(w.positions.size() >= 4);
        // The last report is the jump back to 0, so it is left out: 200, 400, 1400, 0 is in order
        // up to its last entry.
        QVERIFY(std::is_sorted(w.positions.begin(), w.positions.end() - 1));
        // The report before the reset has to be near the end, which shows that positions kept
        // coming during playback.
        QVERIFY(w.positions[w.positions.size() - 2] >= 1000);
        QCOMPARE(w.positions.last(), 0);
        QCOMPARE(w.heardRate, sinkRate);
        QVERIFY2(qAbs(w.heardMs() - 1500) <= 100, qPrintable(QString::number(w.heardMs())));
        // Only the middle half is analysed, which keeps the start and end of the recording out of
        // the result.
        QVERIFY(ToneAnalysis::share(w.heard.mid(w.heard.size() / 4, w.heard.size() / 2), sinkRate, 440) > 0.5);

        // Cleared so that the second play is measured alone; the completion spy is not cleared and
        // therefore has to reach 2.
        w.heard.clear();
        w.positions.clear();
        player->play();
        QCOMPARE(player->state(), State::Playing);
        QTRY_COMPARE_WITH_TIMEOUT(w.completions.count(), 2, 8000);
        QVERIFY2(qAbs(w.heardMs() - 1500) <= 100, qPrintable(QString::number(w.heardMs())));
    }

    // A faster rate plays the same tone in less time, at the same pitch.
    void rateKeepsThePitch_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("beforePlay");
        QTest::newRow("1.5x set before playing") << 1.5 << true;
        QTest::newRow("2x set before playing") << 2.0 << true;
        QTest::newRow("2x set right after play") << 2.0 << false;
    }

    void rateKeepsThePitch()
    {
        QFETCH(double, rate);
        QFETCH(bool, beforePlay);
        std::unique_ptr<AudioPlayer> player(m_playback->createPlayer(nullptr));
        Watched w(player.get(), m_playback);
        // Connected before the rate is set in either order, so exactly one change must be counted.
        QSignalSpy rates(player.get(), &AudioPlayer::rateChanged);
        player->setSource(QUrl::fromLocalFile(m_note));
        if (beforePlay)
            player->setRate(rate);
        player->play();
        if (!beforePlay)
            player->setRate(rate);
        QCOMPARE(player->rate(), rate);
        QCOMPARE(rates.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(w.completions.count(), 1, 8000);
        // 1500 ms of sound last 1000 ms at 1.5x and 750 ms at 2x.
        const qint64 expected = qint64(1500 / rate);
        QVERIFY2(qAbs(w.heardMs() - expected) <= 120, qPrintable(u"%1 ms"_s.arg(w.heardMs())));
        // Simply playing the samples faster would move 440 Hz to 880 Hz at 2x, and the share at
        // 440 Hz would drop.
        QVERIFY(ToneAnalysis::share(w.heard.mid(w.heard.size() / 4, w.heard.size() / 2), sinkRate, 440) > 0.5);
        QCOMPARE(player->rate(), rate); // kept for the next play
    }

    // Pausing stops the sound where it is; a seek moves there, also while paused; resuming plays the rest.
    void pauseSeekAndResume()
    {
        std::unique_ptr<AudioPlayer> player(m_playback->createPlayer(nullptr));
        Watched w(player.get(), m_playback);
        player->setSource(QUrl::fromLocalFile(m_note));
        player->seek(700); // nothing plays yet: ignored
        QCOMPARE(player->position(), 0);
        player->play();
        // Waits until playback has really advanced, so that the pause falls in the middle of the
        // note.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 200, 5000);
        player->pause();
        QCOMPARE(player->state(), State::Paused);
        const qsizetype heardAtPause = w.heard.size();
        const qint64 pausedAt = player->position();
        QTest::qWait(400);
        // 44100 * 2 / 10 is 8820 bytes, or 100 ms of sound, although 400 ms have passed.
        QVERIFY(w.heard.size() - heardAtPause < sinkRate * 2 / 10); // at most what was already on its way
        QCOMPARE(player->position(), pausedAt);

        player->seek(1000);
        // The new position is reported at once, even though the player is paused.
        QCOMPARE(player->position(), 1000);
        // Lets samples from around the seek arrive before the buffer is cleared, so that only
        // sound after the resume is counted.
        QTest::qWait(100);
        w.heard.clear();
        player->resume();
        QCOMPARE(player->state(), State::Playing);
        QTRY_COMPARE_WITH_TIMEOUT(w.completions.count(), 1, 8000);
        // A 1500 ms note resumed at 1000 ms has 500 ms left.
        QVERIFY2(qAbs(w.heardMs() - 500) <= 120, qPrintable(u"%1 ms after the seek"_s.arg(w.heardMs())));
        QCOMPARE(w.errors.count(), 0);

        // Stopping mid-way goes back to the start and plays nothing more.
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 200, 5000);
        player->stop();
        QCOMPARE(player->state(), State::Stopped);
        QCOMPARE(player->position(), 0);
        // Sound already on its way may still arrive during this wait; after it the amount must not
        // grow for 300 ms.
        QTest::qWait(100);
        const qsizetype heardAtStop = w.heard.size();
        QTest::qWait(300);
        QCOMPARE(w.heard.size(), heardAtStop);
        // Still the one completion from before: stopping does not count as reaching the end.
        QCOMPARE(w.completions.count(), 1);
    }

    // The same note from a web address on loopback.
    void playsFromAnAddress()
    {
        QFile file(m_note);
        QVERIFY(file.open(QIODevice::ReadOnly));
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        // The fallback answers any path with the note, so the request itself is checked at the
        // end.
        server.setFallback(ScriptedHttpServer::Reply::text(200, "audio/mp4", file.readAll()));
        std::unique_ptr<AudioPlayer> player(m_playback->createPlayer(nullptr));
        Watched w(player.get(), m_playback);
        player->setSource(QUrl(server.origin() + u"/uploads/messages/voice_1.m4a"_s));
        player->play();
        QTRY_COMPARE_WITH_TIMEOUT(w.completions.count(), 1, 8000);
        QCOMPARE(w.errors.count(), 0);
        QVERIFY2(qAbs(player->duration() - 1500) <= 60, qPrintable(QString::number(player->duration())));
        QVERIFY2(qAbs(w.heardMs() - 1500) <= 100, qPrintable(QString::number(w.heardMs())));
        // The player must ask for the path exactly as it stands in the address.
        QCOMPARE(server.requests().first().path(), QByteArray("/uploads/messages/voice_1.m4a"));
    }

    void playbackErrors_data()
    {
        QTest::addColumn<QString>("source"); // "%dir%" and "%origin%" are filled in
        QTest::newRow("missing file") << "file://%dir%/nothing-here.m4a";
        QTest::newRow("not audio") << "file://%dir%/notes.txt";
        QTest::newRow("address answers 404") << "%origin%/uploads/messages/gone.m4a";
        QTest::newRow("nothing listens") << "http://127.0.0.1:%closed%/voice.m4a";
        QTest::newRow("other scheme") << "udp://127.0.0.1:5004";
        QTest::newRow("not an address") << "voice.m4a";
        QTest::newRow("none") << "";
    }

    // A source that cannot be played says so once and leaves the player stopped, never completed.
    void playbackErrors()
    {
        QFETCH(QString, source);
        QFile text(pathFor(u"notes.txt"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // An existing, readable file, so the error has to come from its content and not from
        // opening it.
        text.write(QByteArray("just some words, not a sound\n").repeated(200));
        text.close();
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.setFallback(ScriptedHttpServer::Reply::text(404, "text/plain", "not found"));
        quint16 closed = 0;
        {
            // The system picks a free port, and leaving this block closes it again, so a
            // connection to that port is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closed = probe.serverPort();
        }
        source.replace(u"%dir%"_s, m_dir.path())
            .replace(u"%origin%"_s, server.origin())
            .replace(u"%closed%"_s, QString::number(closed));

        std::unique_ptr<AudioPlayer> player(m_playback->createPlayer(nullptr));
        Watched w(player.get(), m_playback);
        player->setSource(QUrl(source));
        player->play();
        // Some sources fail only after the framework or the network has answered, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(w.errors.count(), 1, 8000);
        QVERIFY(!w.errors.first().first().toString().isEmpty());
        QCOMPARE(player->state(), State::Stopped);
        // Gives a second error or a late completion time to appear before the counts are checked.
        QTest::qWait(200);
        QCOMPARE(w.errors.count(), 1);
        QCOMPARE(w.completions.count(), 0);
        QVERIFY(w.heard.isEmpty());
    }

    // Addresses come from messages: only this machine's files and web addresses reach the media framework.
    void playableAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("playable");
        QTest::newRow("local file") << "file:///tmp/voice_1.m4a" << true;
        QTest::newRow("https") << "https://kestrivel.test/uploads/messages/a.m4a" << true;
        QTest::newRow("http") << "http://127.0.0.1:8787/uploads/messages/a.m4a" << true;
        // A host in a file address names another machine, so the scheme alone does not decide.
        QTest::newRow("file on another machine") << "file://fileserver/share/voice.m4a" << false;
        QTest::newRow("web address without host") << "https:///voice.m4a" << false;
        QTest::newRow("stream scheme") << "rtsp://127.0.0.1/voice" << false;
        QTest::newRow("data") << "data:audio/mp4;base64,AAAA" << false;
        QTest::newRow("relative") << "voice.m4a" << false;
    }

    void playableAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, playable);
        // The check takes only the address, so no player is needed and nothing is opened.
        QCOMPARE(AudioPlayer::isPlayableAddress(QUrl(address)), playable);
    }

    // Players and recorders, stopped in every way, give back every file and socket they opened.
    void releaseWhatTheyHold()
    {
        // One round covers playing, pausing, stopping, a failed source, a finished recording and a
        // cancelled one. Leaving the lambda destroys the recorder first and then the player, which
        // is still playing.
        auto cycle = [this](int n) {
            std::unique_ptr<AudioPlayer> player(m_playback->createPlayer(nullptr));
            QSignalSpy errors(player.get(), &AudioPlayer::errorOccurred);
            player->setSource(QUrl::fromLocalFile(m_note));
            player->play();
            QTRY_VERIFY(player->position() > 0);
            player->pause();
            player->stop();
            player->setSource(QUrl::fromLocalFile(pathFor(u"nothing-here.m4a"_s)));
            player->play();
            QTRY_COMPARE(errors.count(), 1);
            player->setSource(QUrl::fromLocalFile(m_note));
            player->play(); // destroyed while playing

            m_recording->setSource(liveTone);
            std::unique_ptr<AudioRecorder> recorder(m_recording->createRecorder(nullptr));
            const QString path = pathFor(u"cycle%1.m4a"_s.arg(n));
            QCOMPARE(QCoro::waitFor(recorder->start(path, VoiceNoteSettings{})), QString());
            QTest::qWait(100);
            QVERIFY(QCoro::waitFor(recorder->stop()));
            // Starts again on the path of the recording just finished, so the recorder is also
            // checked for what it holds after being reused.
            QCOMPARE(QCoro::waitFor(recorder->start(path, VoiceNoteSettings{})), QString());
            recorder->cancel();
        };
        // The first round opens what the process then keeps, such as resources the framework loads
        // once, so it must run before the baseline is taken.
        cycle(0);
        QTest::qWait(300);
        const int baseline = openFiles();
        // Ten rounds make a small leak visible: one descriptor lost per round would end 10 above
        // the baseline.
        for (int n = 1; n <= 10; ++n) {
            cycle(n);
            // A failed check inside the lambda leaves only the lambda, so the test has to stop
            // here itself.
            if (QTest::currentTestFailed())
                return;
        }
        // Fewer is fine: the baseline may hold what the first round was still closing.
        QTRY_VERIFY2(openFiles() <= baseline,
                     qPrintable(u"%1 open, %2 before"_s.arg(openFiles()).arg(baseline)));
    }
};

// Runs with a QCoreApplication: there is an event loop for the waits and signals, but no display
// is needed.
QTEST_GUILESS_MAIN(TestVoiceNotes)
#include "tst_voice_notes.moc"
