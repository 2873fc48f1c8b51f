// Started where the media framework finds none of its elements: calls are unavailable, with the reason, from
// the start, and every media step fails at once instead of half-way through a call.
#include "audio_playback.h"
#include "audio_recording.h"
#include "plugin_registry.h"
#include "realtime_media.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <gst/gst.h>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The plugins' registration functions are declared by hand. With C linkage a changed parameter
// type would still link, so these lines must follow the plugins' own definitions.
extern "C" void KvRealtimeMediaPluginRegister(KvPluginRegistrar *registrar);
extern "C" void KvAudioPlaybackPluginRegister(KvPluginRegistrar *registrar);
extern "C" void KvAudioRecordingPluginRegister(KvPluginRegistrar *registrar);

// QTest runs the slots in the order they are declared, and whether GStreamer has been started is a
// fact of the whole process. The check that nothing has started it must therefore stay ahead of
// missingElements, which asks the plugins why they are unavailable.
class TestMediaUnavailable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starting GStreamer scans its registry: registering the media plugins at start-up, before the first frame,
    // must not do it.
    void registrationLeavesGStreamerAlone()
    {
        KvPluginRegistrar play{u"audio_playback"_s, nullptr};
        KvAudioPlaybackPluginRegister(&play);
        KvPluginRegistrar registrar{u"realtime_media"_s, nullptr};
        KvRealtimeMediaPluginRegister(&registrar);
        KvPluginRegistrar rec{u"audio_recording"_s, nullptr};
        KvAudioRecordingPluginRegister(&rec);
        QVERIFY(PluginRegistry::instance().get<AudioPlayback>());
        QVERIFY(PluginRegistry::instance().get<RealtimeMedia>());
        QVERIFY(PluginRegistry::instance().get<AudioRecording>());
        // Asked last, so it covers the three registrations and also the lookups in the registry.
        QVERIFY(!gst_is_initialized());
    }

    // The text from unavailableReason() is the yardstick: each service has to give the same text
    // again when one of its steps fails, through a result, an out parameter or a signal.
    void missingElements()
    {
        KvPluginRegistrar registrar{u"realtime_media"_s, nullptr};
        // An expected message that never comes fails the test, so this also checks the log line.
        // It is set up before registration because a message logged earlier would not be matched.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^\\[MEDIA\\] Calls unavailable: missing media elements: webrtcbin, "_s));
        KvRealtimeMediaPluginRegister(&registrar);
        auto *media = PluginRegistry::instance().get<RealtimeMedia>();
        QVERIFY(media);
        const auto reason = media->unavailableReason();
        QVERIFY(reason);
        QVERIFY2(reason->contains(u"webrtcbin"_s) && reason->contains(u"opusenc"_s), qPrintable(*reason));

        QObject owner;
        const auto mic = QCoro::waitFor(media->openMicrophone(&owner));
        QVERIFY(!mic.stream);
        QCOMPARE(mic.error, *reason);
        QString error;
        QVERIFY(!media->createPeerConnection(PeerConnectionConfig{}, &owner, &error));
        QCOMPARE(error, *reason);

        KvPluginRegistrar rec{u"audio_recording"_s, nullptr};
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^\\[AUDIO\\] Microphone capture unavailable"_s));
        KvAudioRecordingPluginRegister(&rec);
        auto *recording = PluginRegistry::instance().get<AudioRecording>();
        QVERIFY(recording && recording->unavailableReason());
        QVERIFY(!QCoro::waitFor(recording->startPcmCapture(PcmCaptureOptions{}, &owner)).capture);
        // A recorder is handed out even when capture is impossible. The failure comes from
        // start(), and the recorder must not count as recording afterwards.
        AudioRecorder *recorder = recording->createRecorder(&owner);
        QCOMPARE(QCoro::waitFor(recorder->start(u"voice.m4a"_s, VoiceNoteSettings{})),
                 *recording->unavailableReason());
        QVERIFY(!recorder->isRecording());

        KvPluginRegistrar play{u"audio_playback"_s, nullptr};
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^\\[AUDIO\\] Audio output unavailable"_s));
        KvAudioPlaybackPluginRegister(&play);
        auto *playback = PluginRegistry::instance().get<AudioPlayback>();
        QVERIFY(playback && playback->unavailableReason());
        QVERIFY(!QCoro::waitFor(playback->openPcmOutput(PcmOutputOptions{}, &owner)).output);
        playback->playAlert(); // silently nothing
        AudioPlayer *player = playback->createPlayer(&owner);
        // The spy is in place before setSource(), so setSource() and play() together may report
        // just one error. It is counted without returning to the event loop, so the signal has to
        // be emitted before play() returns.
        QSignalSpy errors(player, &AudioPlayer::errorOccurred);
        player->setSource(QUrl::fromLocalFile(u"/tmp/voice.m4a"_s));
        player->play();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), *playback->unavailableReason());
        QCOMPARE(player->state(), AudioPlayer::State::Stopped);
    }
};

QTEST_GUILESS_MAIN(TestMediaUnavailable)
#include "tst_media_unavailable.moc"
