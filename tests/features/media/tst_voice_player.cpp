// The voice player row's controller: with a fake player, what it asks of the player for each tap (speed applied
// on every play and resume, completion back to the start, the slider against 1 ms before the length is known);
// with the real audio-playback plugin, a voice note uploaded to the development service plays to its end.
#include "voice_player_controller.h"

#include "audio_playback.h"
#include "plugin_registry.h"
#include "support/fake_media.h"
#include "support/dev_service.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <memory>

extern "C" void KvAudioPlaybackPluginRegister(KvPluginRegistrar *registrar);

using namespace Qt::Literals::StringLiterals;
using State = VoicePlayerController::PlayerState;

namespace {

// A mono 16-bit WAV file of a 440 Hz tone.
QByteArray toneWav(int ms, int rate = 44100)
{
    const int frames = rate * ms / 1000;
    QByteArray pcm(frames * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
    QByteArray wav;
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav += "RIFF";
    u32(36 + pcm.size());
    wav += "WAVEfmt ";
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    wav += "data";
    u32(pcm.size());
    return wav + pcm;
}

} // namespace

class VoicePlayerTest : public QObject
{
    Q_OBJECT

    FakeAudioPlayback *m_fake = nullptr;

    void useFake()
    {
        if (!m_fake)
            m_fake = new FakeAudioPlayback(this);
        PluginRegistry::instance().set(QString::fromLatin1(AudioPlayback::pluginName), m_fake);
    }

private Q_SLOTS:
    void init() { useFake(); }

    // Play, pause, resume and play again after the end, at the speed the chip chose: the rate goes to the player
    // with every play and resume, and at once when the chip is tapped.
    void speedIsAppliedOnPlayAndResume()
    {
        VoicePlayerController ctl;
        ctl.setUrl(u"https://svc.example/uploads/messages/v.m4a"_s);
        ctl.setSeconds(7);
        QCOMPARE(ctl.timeText(), u"0:07"_s);
        ctl.cycleSpeed();
        QCOMPARE(ctl.speedText(), u"1.5x"_s);
        auto *player = qobject_cast<FakeAudioPlayer *>(ctl.player());
        QVERIFY(player);
        QCOMPARE(player->rates, QList<double>{1.5});

        ctl.toggle();
        QCOMPARE(player->source(), QUrl(u"https://svc.example/uploads/messages/v.m4a"_s));
        QCOMPARE(player->plays, 1);
        QVERIFY(ctl.playing());
        QCOMPARE(player->rates.last(), 1.5);
        player->reportDuration(7000);
        player->reportPosition(3500);
        QCOMPARE(ctl.value(), 0.5);
        QCOMPARE(ctl.timeText(), u"0:03"_s);

        ctl.toggle(); // pause
        QCOMPARE(ctl.playerState(), State::Paused);
        ctl.cycleSpeed();
        QCOMPARE(player->rates.last(), 2.0);
        ctl.toggle(); // resume
        QVERIFY(ctl.playing());
        QCOMPARE(player->plays, 1);
        QCOMPARE(player->rates.last(), 2.0);
        QCOMPARE(ctl.speedText(), u"2.0x"_s);

        // The end: the slider and the text are back at the start, the next tap plays from the beginning.
        player->finish();
        QCOMPARE(ctl.position(), 0);
        QCOMPARE(ctl.value(), 0.0);
        QCOMPARE(ctl.timeText(), u"0:07"_s);
        ctl.toggle();
        QCOMPARE(player->plays, 2);
        QCOMPARE(player->rates.last(), 2.0);

        ctl.seek(0.25);
        QCOMPARE(player->seeks.last(), qint64(1750));
    }

    // Before the length is known and with no duration given, the position counts against 1 ms.
    void lengthUnknown()
    {
        VoicePlayerController ctl;
        ctl.setUrl(u"https://svc.example/uploads/messages/v.m4a"_s);
        QCOMPARE(ctl.timeText(), u"0:00"_s);
        QCOMPARE(ctl.value(), 0.0);
        ctl.toggle();
        auto *player = qobject_cast<FakeAudioPlayer *>(ctl.player());
        player->reportDuration(0);
        player->reportPosition(400);
        QCOMPARE(ctl.value(), 1.0);
        player->reportDuration(2000);
        QCOMPARE(ctl.value(), 0.2);
    }

    // Which address the player is given, and which it is never given.
    void source_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("played"); // empty: nothing played
        QTest::newRow("upload needing the compatible address")
            << u"https://svc.example/uploads/messages/n.OGG"_s << u"https://svc.example/api/audio-compat.php?f=n.OGG"_s;
        QTest::newRow("as it is") << u"http://svc.example/a.mp3"_s << u"http://svc.example/a.mp3"_s;
        QTest::newRow("a local file is refused") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("another scheme is refused") << u"rtsp://svc.example/a.ogg"_s << QString();
        QTest::newRow("not an address") << u"v.m4a"_s << QString();
    }
    void source()
    {
        QFETCH(QString, url);
        QFETCH(QString, played);
        VoicePlayerController ctl;
        ctl.setUrl(url);
        ctl.toggle();
        auto *player = qobject_cast<FakeAudioPlayer *>(ctl.player());
        QVERIFY(player);
        QCOMPARE(player->plays, played.isEmpty() ? 0 : 1);
        if (!played.isEmpty())
            QCOMPARE(player->source(), QUrl(played));
        QCOMPARE(ctl.playing(), !played.isEmpty());
    }

    // The row goes: its player stops and is released.
    void rowGoneStopsPlayback()
    {
        auto ctl = std::make_unique<VoicePlayerController>();
        ctl->setUrl(u"https://svc.example/v.m4a"_s);
        ctl->toggle();
        QPointer<AudioPlayer> player = ctl->player();
        QVERIFY(player && player->state() == AudioPlayer::State::Playing);
        ctl.reset();
        QVERIFY(!player);
    }

    // The real plugin: a note served over loopback plays to its end and the row is back at the start.
    void playsThroughThePluginToTheEnd()
    {
        KvPluginRegistrar play{QString::fromLatin1(AudioPlayback::pluginName), nullptr};
        KvAudioPlaybackPluginRegister(&play);
        auto *playback = PluginRegistry::instance().get<AudioPlayback>();
        QVERIFY(playback && !qobject_cast<FakeAudioPlayback *>(playback));
        playback->setSink(u"appsink"_s);
        qint64 heardBytes = 0;
        QMetaObject::Connection heard = connect(playback, &AudioPlayback::sinkSamples, this,
                                                [&](const QByteArray &pcm, int) { heardBytes += pcm.size(); });

        // The note as an upload of the development service, which serves ranges (a rate change seeks).
        DevService service;
        QVERIFY(service.start());
        const QString token = service.tokenFor(u"alice"_s);
        QNetworkAccessManager network;
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart conv;
        conv.setHeader(QNetworkRequest::ContentDispositionHeader, u"form-data; name=\"conversation_id\""_s);
        conv.setBody("1");
        QHttpPart type;
        type.setHeader(QNetworkRequest::ContentDispositionHeader, u"form-data; name=\"type\""_s);
        type.setBody("voice");
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       u"form-data; name=\"file\"; filename=\"note.wav\""_s);
        file.setHeader(QNetworkRequest::ContentTypeHeader, u"audio/wav"_s);
        file.setBody(toneWav(1200));
        multipart->append(conv);
        multipart->append(type);
        multipart->append(file);
        QNetworkRequest request(QUrl(service.baseUrl().toString() + u"/api/messages.php?action=send"_s));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = network.post(request, multipart);
        multipart->setParent(reply);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        const QJsonObject sent = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        const QString path = sent.value(u"message"_s).toObject().value(u"file_path"_s).toString();
        QVERIFY2(path.startsWith(u"/uploads/messages/"_s), qPrintable(QJsonDocument(sent).toJson()));

        VoicePlayerController ctl;
        ctl.setUrl(service.baseUrl().toString() + path);
        ctl.setSeconds(1);
        qint64 furthest = 0;
        connect(&ctl, &VoicePlayerController::progressChanged, this,
                [&] { furthest = std::max(furthest, ctl.position()); });
        ctl.cycleSpeed(); // 1.5x: the note ends in about 0.8 s
        ctl.toggle();
        QSignalSpy errors(ctl.player(), &AudioPlayer::errorOccurred);
        QTRY_VERIFY_WITH_TIMEOUT(ctl.playing(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ctl.playerState() != State::Playing, 10000);
        QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.constFirst().constFirst().toString()));
        QCOMPARE(ctl.playerState(), State::Completed);
        QVERIFY2(furthest >= 600, qPrintable(QString::number(furthest)));
        QVERIFY2(qAbs(ctl.total() - 1200) <= 60, qPrintable(QString::number(ctl.total())));
        QCOMPARE(ctl.position(), 0);
        QCOMPARE(ctl.timeText(), u"0:01"_s);
        // 1.2 s of sound at 1.5x is 0.8 s at the sink's 44.1 kHz, 16-bit mono.
        const qint64 heardMs = heardBytes / 2 * 1000 / 44100;
        QVERIFY2(qAbs(heardMs - 800) <= 120, qPrintable(QString::number(heardMs)));
        disconnect(heard);
        QVERIFY(!service.received(path).isEmpty());
    }
};

QTEST_GUILESS_MAIN(VoicePlayerTest)
#include "tst_voice_player.moc"
