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

extern "C" void KvRealtimeMediaPluginRegister(KvPluginRegistrar *registrar);
extern "C" void KvAudioPlaybackPluginRegister(KvPluginRegistrar *registrar);
extern "C" void KvAudioRecordingPluginRegister(KvPluginRegistrar *registrar);

class TestMediaUnavailable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starting GStreamer scans its registry: registering the media plugins at start-up, before the first frame,
    // must not do it.
    void registrationLeavesGStreamerAlone()
    {
        KvPluginRegistrar play{QStringLiteral("audio_playback"), nullptr};
        KvAudioPlaybackPluginRegister(&play);
        KvPluginRegistrar registrar{QStringLiteral("realtime_media"), nullptr};
        KvRealtimeMediaPluginRegister(&registrar);
        KvPluginRegistrar rec{QStringLiteral("audio_recording"), nullptr};
        KvAudioRecordingPluginRegister(&rec);
        QVERIFY(PluginRegistry::instance().get<AudioPlayback>());
        QVERIFY(PluginRegistry::instance().get<RealtimeMedia>());
        QVERIFY(PluginRegistry::instance().get<AudioRecording>());
        QVERIFY(!gst_is_initialized());
    }

    void missingElements()
    {
        KvPluginRegistrar registrar{QStringLiteral("realtime_media"), nullptr};
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[MEDIA\\] Calls unavailable: missing media elements: webrtcbin, ")));
        KvRealtimeMediaPluginRegister(&registrar);
        auto *media = PluginRegistry::instance().get<RealtimeMedia>();
        QVERIFY(media);
        const auto reason = media->unavailableReason();
        QVERIFY(reason);
        QVERIFY2(reason->contains(QStringLiteral("webrtcbin")) && reason->contains(QStringLiteral("opusenc")), qPrintable(*reason));

        QObject owner;
        const auto mic = QCoro::waitFor(media->openMicrophone(&owner));
        QVERIFY(!mic.stream);
        QCOMPARE(mic.error, *reason);
        QString error;
        QVERIFY(!media->createPeerConnection(PeerConnectionConfig{}, &owner, &error));
        QCOMPARE(error, *reason);

        KvPluginRegistrar rec{QStringLiteral("audio_recording"), nullptr};
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[AUDIO\\] Microphone capture unavailable")));
        KvAudioRecordingPluginRegister(&rec);
        auto *recording = PluginRegistry::instance().get<AudioRecording>();
        QVERIFY(recording && recording->unavailableReason());
        QVERIFY(!QCoro::waitFor(recording->startPcmCapture(PcmCaptureOptions{}, &owner)).capture);
        AudioRecorder *recorder = recording->createRecorder(&owner);
        QCOMPARE(QCoro::waitFor(recorder->start(QStringLiteral("voice.m4a"), VoiceNoteSettings{})),
                 *recording->unavailableReason());
        QVERIFY(!recorder->isRecording());

        KvPluginRegistrar play{QStringLiteral("audio_playback"), nullptr};
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[AUDIO\\] Audio output unavailable")));
        KvAudioPlaybackPluginRegister(&play);
        auto *playback = PluginRegistry::instance().get<AudioPlayback>();
        QVERIFY(playback && playback->unavailableReason());
        QVERIFY(!QCoro::waitFor(playback->openPcmOutput(PcmOutputOptions{}, &owner)).output);
        playback->playAlert(); // silently nothing
        AudioPlayer *player = playback->createPlayer(&owner);
        QSignalSpy errors(player, &AudioPlayer::errorOccurred);
        player->setSource(QUrl::fromLocalFile(QStringLiteral("/tmp/voice.m4a")));
        player->play();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), *playback->unavailableReason());
        QCOMPARE(player->state(), AudioPlayer::State::Stopped);
    }
};

QTEST_GUILESS_MAIN(TestMediaUnavailable)
#include "tst_media_unavailable.moc"
