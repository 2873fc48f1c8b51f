// Two webrtcbin peer connections in one process, wired to each other directly, on loopback only.
#include "audio_playback.h"
#include "audio_recording.h"
#include "realtime_media.h"
#include "support/media_plugins.h"
#include "support/tone_analysis.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

PeerConnectionConfig loopbackConfig()
{
    PeerConnectionConfig config;
    config.bundlePolicy = PeerConnectionConfig::BundlePolicy::MaxBundle;
    config.hostAddresses = {u"127.0.0.1"_s};
    return config;
}

// Collects what an appsink speaker plays.
struct Heard
{
    // Grows with each block played until init() empties it before the next test.
    QByteArray pcm;
    // Holds 48000 until the first block arrives, then the rate of the latest block, which tail()
    // uses for its sizes.
    int rate = 48000;
    // The lambda keeps a pointer to this Heard, and the connection lasts as long as media does, so
    // a Heard must not be moved or destroyed while media can still emit. Attach each one once: a
    // second connection would add every block twice.
    void attach(RealtimeMedia *media)
    {
        QObject::connect(media, &RealtimeMedia::speakerSamples, media, [this](const QByteArray &data, int r) {
            pcm += data;
            rate = r;
        });
    }
    // The last `ms` of what was heard.
    QByteArray tail(int ms) const { return pcm.right(qsizetype(rate) * 2 * ms / 1000); }
};

bool isConnected(PeerConnection *pc)
{
    return pc->connectionState() == PeerConnection::State::Connected;
}

} // namespace

// Runs calls between two RealtimeMedia instances, with test tones for microphones and an appsink
// for each speaker, so that what one side sends can be measured at the other. initTestCase
// registers both instances once and they are shared by the tests, while init empties the heard
// audio before each one. Audio calls go through openMic, addStream and then connectPair, since the
// streams must be there before the offer is made. The data channel and payload type tests
// negotiate by hand because they need to control the SDP themselves. The last test covers the
// separate playback and recording plugins without any peer connection.
class TestRealtimeMedia : public QObject
{
    Q_OBJECT

private:
    RealtimeMedia *m_a = nullptr;
    RealtimeMedia *m_b = nullptr;
    // What A's speaker played, which in a call is B's voice; m_heardByB is the reverse.
    Heard m_heardByA;
    Heard m_heardByB;

    // A offers, B answers; candidates are trickled both ways. B gets A's first candidates before its remote
    // description, which the connection must hold back until then.
    void connectPair(PeerConnection *a, PeerConnection *b)
    {
        // Connected before any negotiation so that none of B's candidates is missed. They may
        // reach A before it has the answer, so A too has to keep early ones.
        QObject::connect(b, &PeerConnection::localCandidate, a, [a](const IceCandidate &c) { a->addIceCandidate(c); });
        const DescriptionResult offer = QCoro::waitFor(a->createOffer());
        QVERIFY2(offer.description, qPrintable(offer.error));
        // The negotiation steps return an error that tests true on failure, hence the negation. A
        // failing QVERIFY leaves only this helper, so callers must check currentTestFailed()
        // themselves.
        QVERIFY(!QCoro::waitFor(a->setLocalDescription(*offer.description)));
        QCoro::waitFor(a->waitForIceGathering(std::chrono::milliseconds(300), std::chrono::milliseconds(1500)));
        QSignalSpy early(a, &PeerConnection::localCandidate);
        QObject::connect(a, &PeerConnection::localCandidate, b, [b](const IceCandidate &c) { b->addIceCandidate(c); });
        // Candidates gathered before the handler existed are in the local description: hand them over by hand.
        const QString sdp = a->localDescription()->sdp;
        for (const QString &line : sdp.split(u"\r\n"_s)) {
            // mid(2) drops the "a=", so "a=candidate:1 ..." is passed on as "candidate:1 ...".
            if (line.startsWith(u"a=candidate:"))
                QVERIFY(!b->addIceCandidate(IceCandidate{line.mid(2), u"0"_s, 0}));
        }
        // B gets the offer as it was before gathering started, not A's fuller local description,
        // so A's candidates reach it through addIceCandidate() alone.
        QVERIFY(!QCoro::waitFor(b->setRemoteDescription(*offer.description)));
        const DescriptionResult answer = QCoro::waitFor(b->createAnswer());
        QVERIFY2(answer.description, qPrintable(answer.error));
        QCOMPARE(answer.description->type, u"answer"_s);
        QVERIFY(!QCoro::waitFor(b->setLocalDescription(*answer.description)));
        QVERIFY(!QCoro::waitFor(a->setRemoteDescription(*answer.description)));
        // The two sides may connect at different moments, so the wait is for both at once.
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(a) && isConnected(b), 15000);
    }

    // Returns null after a warning when the source can't be opened, so callers check the result.
    // The source stays set on media afterwards, and the next test has to set its own.
    LocalAudioStream *openMic(RealtimeMedia *media, const QString &source, QObject *parent)
    {
        media->setMicrophoneSource(source);
        const auto result = QCoro::waitFor(media->openMicrophone(parent));
        if (!result.stream)
            qWarning() << "microphone:" << result.error;
        return result.stream;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_a = registerMediaPlugin<RealtimeMedia>(&KvRealtimeMediaPluginRegister, u"realtime_media_a"_s);
        // A second instance under its own name lets each side have its own microphone source and
        // speaker sink in one process.
        m_b = registerMediaPlugin<RealtimeMedia>(&KvRealtimeMediaPluginRegister, u"realtime_media_b"_s);
        QVERIFY(m_a && m_b);
        QVERIFY2(!m_a->unavailableReason(), qPrintable(m_a->unavailableReason().value_or(QString())));
        // With an appsink the sound comes back as speakerSamples instead of going to a device. It
        // is set here, before a test opens a connection.
        m_a->setSpeakerSink(u"appsink"_s);
        m_b->setSpeakerSink(u"appsink"_s);
        m_heardByA.attach(m_a);
        m_heardByB.attach(m_b);
    }

    // QTest calls this before each test function and each data row. Without it, tone left from an
    // earlier call would count as heard in the next.
    void init()
    {
        m_heardByA.pcm.clear();
        m_heardByB.pcm.clear();
    }

    // Each side hears the other's tone, not its own; muting one side leaves the other near silence, and
    // un-muting brings the tone back.
    void audioBothWaysAndMute()
    {
        QObject owner;
        // is-live makes the source deliver in real time, as a microphone would. The two
        // frequencies differ so that a side hearing itself can be told from one hearing its peer.
        LocalAudioStream *micA = openMic(m_a, u"audiotestsrc is-live=true freq=440"_s, &owner);
        LocalAudioStream *micB = openMic(m_b, u"audiotestsrc is-live=true freq=660"_s, &owner);
        QVERIFY(micA && micB);
        PeerConnection *a = m_a->createPeerConnection(loopbackConfig(), &owner);
        PeerConnection *b = m_b->createPeerConnection(loopbackConfig(), &owner);
        QVERIFY(a && b);
        QVERIFY(!a->addStream(micA));
        QVERIFY(!b->addStream(micB));
        connectPair(a, b);
        // A failed check inside connectPair only returns from there; without this the test would
        // go on with connections that never came up.
        if (QTest::currentTestFailed())
            return;

        // 48000 * 2 bytes is one second of 16-bit mono, so the 500 ms tails below leave out at
        // least the first half second, where the sound is still starting.
        QTRY_VERIFY_WITH_TIMEOUT(m_heardByB.pcm.size() > 48000 * 2 && m_heardByA.pcm.size() > 48000 * 2, 10000);
        const QByteArray atB = m_heardByB.tail(500);
        const QByteArray atA = m_heardByA.tail(500);
        QVERIFY2(ToneAnalysis::rms(atB) > 1000, qPrintable(QString::number(ToneAnalysis::rms(atB))));
        QVERIFY(ToneAnalysis::share(atB, 48000, 440) > 0.5);
        QVERIFY(ToneAnalysis::share(atB, 48000, 660) < 0.05);
        QVERIFY(ToneAnalysis::share(atA, 48000, 660) > 0.5);
        QVERIFY(ToneAnalysis::share(atA, 48000, 440) < 0.05);

        micA->setEnabled(false);
        QVERIFY(!micA->isEnabled());
        // Polled because tone already on its way is still played after muting. The tail only moves
        // on when new blocks arrive, so this also needs the muted stream to go on delivering
        // silence: if the blocks stopped, the last 300 ms would remain tone and the wait would run
        // out.
        QTRY_VERIFY2_WITH_TIMEOUT(ToneAnalysis::rms(m_heardByB.tail(300)) < 50,
                                  qPrintable(QString::number(ToneAnalysis::rms(m_heardByB.tail(300)))), 5000);
        // Muting A's microphone must not touch the other direction.
        QVERIFY(ToneAnalysis::share(m_heardByA.tail(300), 48000, 660) > 0.5);

        micA->setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(ToneAnalysis::share(m_heardByB.tail(300), 48000, 440) > 0.5, 5000);

        // Hanging up: after close and stop nothing more is played and later steps fail instead of hanging.
        QSignalSpy closed(a, &PeerConnection::closed);
        a->close();
        b->close();
        micA->stop();
        micB->stop();
        // Compared without returning to the event loop: closed has been emitted once by now, and
        // closing the peer or stopping the microphones adds no second one.
        QCOMPARE(closed.count(), 1);
        QVERIFY(micA->isStopped());
        // Blocks already queued may still arrive during these 200 ms. The total is taken after
        // that, and the next 400 ms must not add a byte.
        QTest::qWait(200);
        const qsizetype heard = m_heardByA.pcm.size() + m_heardByB.pcm.size();
        QTest::qWait(400);
        QCOMPARE(m_heardByA.pcm.size() + m_heardByB.pcm.size(), heard);
        // waitFor has no time limit here, so an operation that never finished on a closed
        // connection would hang the test.
        QCOMPARE(QCoro::waitFor(a->createOffer()).error, u"closed"_s);
        QVERIFY(a->addIceCandidate(IceCandidate{u"candidate:1 1 UDP 1 127.0.0.1 9 typ host"_s, {}, 0}));
    }

    // The bridge's way: an offer with only a data channel, sent whole once gathering is done (no trickle).
    void dataChannelWithoutTrickle()
    {
        QObject owner;
        PeerConnection *a = m_a->createPeerConnection(loopbackConfig(), &owner);
        PeerConnection *b = m_b->createPeerConnection(loopbackConfig(), &owner);
        QVERIFY(a && b);
        // Created before the offer, as this is what puts the m=application section into it.
        DataChannel *channel = a->createDataChannel(u"pcm"_s);
        QVERIFY(channel);
        QCOMPARE(channel->label(), u"pcm"_s);
        DataChannel *remote = nullptr;
        // B creates no channel of its own; it learns of A's through this signal, so the handler
        // has to be there before negotiation starts.
        connect(b, &PeerConnection::dataChannelOpened, this, [&remote](DataChannel *c) { remote = c; });

        const DescriptionResult offer = QCoro::waitFor(a->createOffer());
        QVERIFY2(offer.description, qPrintable(offer.error));
        QVERIFY(!QCoro::waitFor(a->setLocalDescription(*offer.description)));
        QCoro::waitFor(a->waitForIceGathering(std::chrono::milliseconds(350), std::chrono::milliseconds(1500)));
        // Read only after the wait, because no candidates are passed separately here and the
        // description must already contain them.
        const QString full = a->localDescription()->sdp;
        QVERIFY(full.contains(u"m=application"));
        QVERIFY(full.contains(u"a=candidate:"));
        QVERIFY(!full.contains(u"m=audio"));

        QVERIFY(!QCoro::waitFor(b->setRemoteDescription({u"offer"_s, full})));
        const DescriptionResult answer = QCoro::waitFor(b->createAnswer());
        QVERIFY2(answer.description, qPrintable(answer.error));
        QVERIFY(!QCoro::waitFor(b->setLocalDescription(*answer.description)));
        QCoro::waitFor(b->waitForIceGathering(std::chrono::milliseconds(350), std::chrono::milliseconds(1500)));
        // For the same reason the answer is taken from B's local description after gathering, not
        // from the result of createAnswer().
        QVERIFY(!QCoro::waitFor(a->setRemoteDescription({u"answer"_s, b->localDescription()->sdp})));

        QTRY_VERIFY_WITH_TIMEOUT(channel->state() == DataChannel::State::Open, 15000);
        // A's end can be open before B has announced its own, so remote may still be null and is
        // tested first.
        QTRY_VERIFY_WITH_TIMEOUT(remote && remote->state() == DataChannel::State::Open, 5000);
        QCOMPARE(remote->label(), u"pcm"_s);

        QList<QByteArray> atB, atA;
        connect(remote, &DataChannel::binaryMessage, this, [&atB](const QByteArray &d) { atB << d; });
        connect(channel, &DataChannel::binaryMessage, this, [&atA](const QByteArray &d) { atA << d; });
        // The bytes step by 7 and wrap at 256: index 0 gives 0, 19 gives 133 and 37 gives 259,
        // which is stored as 3. Zero bytes and values above 127 would show any handling of the
        // data as text.
        QByteArray frame(640, '\0');
        for (int i = 0; i < frame.size(); ++i)
            frame[i] = char(i * 7);
        QVERIFY(channel->sendBinary(frame));
        QVERIFY(channel->sendBinary(frame.left(80)));
        QVERIFY(remote->sendBinary(QByteArray(3, 'x')));
        // Two sends must arrive as two messages in the same order, not joined into one of 720
        // bytes.
        QTRY_COMPARE_WITH_TIMEOUT(atB.size(), 2, 5000);
        QCOMPARE(atB[0], frame);
        QCOMPARE(atB[1].size(), 80);
        QTRY_COMPARE_WITH_TIMEOUT(atA.size(), 1, 5000);
        QCOMPARE(atA[0], QByteArray(3, 'x'));

        a->close();
        // Closing the connection closes its channels before close() returns, and sending then
        // reports false.
        QCOMPARE(channel->state(), DataChannel::State::Closed);
        QVERIFY(!channel->sendBinary(frame));
    }

    // The answer carries the Opus payload type of the offer, whatever this side would have picked.
    void answerFollowsOfferPayloadType()
    {
        QObject owner;
        LocalAudioStream *micA = openMic(m_a, u"audiotestsrc is-live=true"_s, &owner);
        LocalAudioStream *micB = openMic(m_b, u"audiotestsrc is-live=true"_s, &owner);
        QVERIFY(micA && micB);
        PeerConnection *a = m_a->createPeerConnection(loopbackConfig(), &owner);
        PeerConnection *b = m_b->createPeerConnection(loopbackConfig(), &owner);
        QVERIFY(!a->addStream(micA));
        QVERIFY(!b->addStream(micB));
        const DescriptionResult offer = QCoro::waitFor(a->createOffer());
        QVERIFY(offer.description);
        // Guards the rewriting below: if the offer did not use 111, nothing would be replaced and
        // the test would prove nothing. Encoding names in SDP ignore case, hence the comparison.
        QVERIFY(offer.description->sdp.contains(u"a=rtpmap:111 OPUS/48000"_s, Qt::CaseInsensitive));
        QString rewritten = offer.description->sdp;
        // The first replacement changes the format list of the m=audio line, which ends in " 111",
        // and the second changes attributes such as "a=rtpmap:111 OPUS". Both are needed for an
        // offer that agrees with itself. Only B sees the result; A's own offer is never applied.
        rewritten.replace(u" 111"_s, u" 96"_s);
        rewritten.replace(u":111 "_s, u":96 "_s);
        QVERIFY(!QCoro::waitFor(b->setRemoteDescription({u"offer"_s, rewritten})));
        const DescriptionResult answer = QCoro::waitFor(b->createAnswer());
        QVERIFY2(answer.description, qPrintable(answer.error));
        QVERIFY2(answer.description->sdp.contains(u"a=rtpmap:96 OPUS/48000"_s, Qt::CaseInsensitive),
                 qPrintable(answer.description->sdp));
        QVERIFY(!answer.description->sdp.contains(u"a=rtpmap:111"_s, Qt::CaseInsensitive));
    }

    // Three ways to fail: an element that can't be created, a source that gives video instead of
    // sound, and one that ends without delivering a buffer.
    void microphoneFailures_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("unknown element") << u"nosuchsourceelement"_s;
        QTest::newRow("no audio") << u"videotestsrc"_s;
        QTest::newRow("ends at once") << u"audiotestsrc num-buffers=0"_s;
    }

    void microphoneFailures()
    {
        QFETCH(QString, source);
        QObject owner;
        m_a->setMicrophoneSource(source);
        const auto result = QCoro::waitFor(m_a->openMicrophone(&owner));
        QVERIFY(!result.stream);
        QVERIFY(!result.error.isEmpty());
        // A failed open must not leave a half-built stream behind under the owner.
        QVERIFY(owner.children().isEmpty());
    }

    void configFromMap()
    {
        // Of the four server entries two survive: the one with an empty list and the one that is
        // not an object are dropped. urls may be a single string or a list, and the string becomes
        // a list of one.
        const QJsonObject map = QJsonDocument::fromJson(R"({
            "iceServers": [
                {"urls": "stun:127.0.0.1:3478"},
                {"urls": ["turn:127.0.0.1:3478", "turn:127.0.0.1:3478?transport=tcp"], "username": "u", "credential": "p"},
                {"urls": []},
                "junk"
            ],
            "sdpSemantics": "unified-plan", "iceTransportPolicy": "relay", "bundlePolicy": "max-bundle",
            "rtcpMuxPolicy": "require"})")
                                    .object();
        const PeerConnectionConfig config = PeerConnectionConfig::fromMap(map);
        QCOMPARE(config.iceServers.size(), 2);
        QCOMPARE(config.iceServers[0].urls, QStringList{u"stun:127.0.0.1:3478"_s});
        QCOMPARE(config.iceServers[1].urls.size(), 2);
        QCOMPARE(config.iceServers[1].username, u"u"_s);
        QCOMPARE(config.iceServers[1].credential, u"p"_s);
        QCOMPARE(config.bundlePolicy, PeerConnectionConfig::BundlePolicy::MaxBundle);
        QCOMPARE(config.iceTransportPolicy, PeerConnectionConfig::TransportPolicy::Relay);
        // With relay only and no TURN server reachable the connection still builds: ICE simply finds no route.
        QObject owner;
        QVERIFY(m_a->createPeerConnection(config, &owner));
    }

    // The PCM output plays what is written once the start threshold is buffered, and the capture delivers
    // 16 kHz mono 16-bit chunks.
    void pcmOutputAndCapture()
    {
        auto *playback = registerMediaPlugin<AudioPlayback>(&KvAudioPlaybackPluginRegister, u"audio_playback_t"_s);
        auto *recording = registerMediaPlugin<AudioRecording>(&KvAudioRecordingPluginRegister, u"audio_recording_t"_s);
        QVERIFY(playback && recording);
        playback->setSink(u"appsink"_s);
        QByteArray played;
        connect(playback, &AudioPlayback::sinkSamples, this, [&played](const QByteArray &pcm, int rate) {
            // A failed comparison returns only from this lambda, so a block with the wrong rate is
            // not added either.
            QCOMPARE(rate, 16000);
            played += pcm;
        });
        QObject owner;
        const auto opened = QCoro::waitFor(playback->openPcmOutput(PcmOutputOptions{}, &owner));
        QVERIFY2(opened.output, qPrintable(opened.error));
        // 1000 frames at 16000 Hz last 62.5 ms, which is less than the 80 ms, or 1280 frames,
        // needed to start. The 300 ms wait below would be long enough to play them all.
        std::vector<float> tone(1000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(0.5 * std::sin(2 * M_PI * 500.0 * double(i) / 16000.0));
        opened.output->write(tone.data(), qsizetype(tone.size()));
        QTest::qWait(300);
        QVERIFY2(played.isEmpty(), "playback began below the 80 ms threshold");
        std::vector<float> more(16000);
        for (size_t i = 0; i < more.size(); ++i)
            more[i] = float(0.5 * std::sin(2 * M_PI * 500.0 * double(i + 1000) / 16000.0));
        // The second part starts at sample 1000 of the same sine, so the tone runs on without a
        // jump where the two writes meet.
        opened.output->write(more.data(), qsizetype(more.size()));
        QTRY_VERIFY_WITH_TIMEOUT(played.size() > 16000, 5000);
        QVERIFY(ToneAnalysis::share(played.left(16000), 16000, 500) > 0.5);
        // Over-filling keeps only the newest 2000 ms.
        std::vector<float> flood(16000 * 3, 0.1f);
        opened.output->write(flood.data(), qsizetype(flood.size()));
        // The flood is 48000 frames, and 2000 ms at 16000 Hz is 32000. The check is an upper bound
        // because playback goes on taking frames meanwhile.
        QVERIFY(opened.output->bufferedFrames() <= 32000);
        opened.output->close();

        recording->setSource(u"audiotestsrc is-live=true freq=440"_s);
        const auto capture = QCoro::waitFor(recording->startPcmCapture(PcmCaptureOptions{}, &owner));
        QVERIFY2(capture.capture, qPrintable(capture.error));
        QByteArray captured;
        connect(capture.capture, &PcmCapture::chunk, this, [&captured](const QByteArray &pcm) { captured += pcm; });
        // 16000 bytes are half a second of 16-bit mono at 16 kHz. The tone is measured in the last
        // 8000, a quarter of a second, away from the start.
        QTRY_VERIFY_WITH_TIMEOUT(captured.size() >= 16000, 5000);
        QVERIFY(ToneAnalysis::share(captured.right(8000), 16000, 440) > 0.3);
        capture.capture->stop();
        // Taken directly after stop(), so even a chunk that was already queued must not be
        // delivered any more.
        const qsizetype after = captured.size();
        QTest::qWait(200);
        QCOMPARE(captured.size(), after);

        // The same plugin is used again after a capture that worked: a bad source must come back
        // as an error with no capture object.
        recording->setSource(u"nosuchsourceelement"_s);
        const auto failed = QCoro::waitFor(recording->startPcmCapture(PcmCaptureOptions{}, &owner));
        QVERIFY(!failed.capture);
        QVERIFY(!failed.error.isEmpty());
    }
};

// Runs with a QCoreApplication, which gives the waits an event loop without needing a display.
QTEST_GUILESS_MAIN(TestRealtimeMedia)
#include "tst_realtime_media.moc"
