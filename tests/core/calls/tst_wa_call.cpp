// The WhatsApp call controller over fake media, with the bridge's replies scripted.
#include "call_settings.h"
#include "core/api/api_client.h"
#include "core/calls/wa_call_controller.h"
#include "fake_media.h"
#include "scripted_http_server.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace Qt::Literals::StringLiterals;

using namespace std::chrono_literals;

namespace {

using Reply = ScriptedHttpServer::Reply;

// Stamps the reply with the bridge's path, the same path bridgeCalls() filters requests by. The
// default status of 200 lets a test script a refusal in the JSON body while the HTTP request
// itself succeeds.
Reply bridgeJson(const QByteArray &json, int status = 200)
{
    Reply r = Reply::json(status, json);
    r.path = "/voip-bridge.php";
    return r;
}

// One controller wired to a local HTTP server and fake media. The member order matters: the
// controller holds plain pointers to the API client and the fakes, and members are destroyed in
// reverse order, so declaring it last makes it go first while everything it points to still
// exists.
struct WaFixture
{
    ScriptedHttpServer server;
    std::unique_ptr<ApiClient> api;
    FakeRealtimeMedia media;
    FakeAudioRecording recording;
    FakeAudioPlayback playback;
    std::unique_ptr<WaCallController> wa;

    WaFixture()
    {
        // Answers any request that has no scripted reply, such as the "end" or "reject" that
        // follows a call. Tests therefore enqueue just the replies whose content matters to them.
        server.setFallback(Reply::json(200, R"({"success":true})"));
        if (!server.listen())
            qFatal("no server");
        // The origin is read after listen() has succeeded. Every fixture sets the service address
        // again, so a test that points it elsewhere does not need to restore it.
        useServiceAt(server.origin());
        api = std::make_unique<ApiClient>(server.origin() + u"/api"_s, nullptr);
        api->setToken(u"tok"_s);
        wa = std::make_unique<WaCallController>(api.get(), &media, &recording, &playback);
        // Short intervals keep the tests quick, but some checks depend on the values: a poll count
        // assumes the 60 ms ringing poll, and notices are expected to clear by themselves after
        // the 200 ms hold. Changing one here means checking the waits in the tests below.
        WaCallController::Timings t;
        t.feedReconnect = 50ms;
        t.ringingPoll = 60ms;
        t.durationTick = 20ms;
        t.noticeHold = 200ms;
        t.gatherSettle = 10ms;
        t.gatherLimit = 50ms;
        wa->setTimings(t);
    }

    // The actions the bridge received, in order, and the body of each.
    QList<std::pair<QString, QJsonObject>> bridgeCalls() const
    {
        QList<std::pair<QString, QJsonObject>> out;
        for (const auto &r : server.requests()) {
            // The server records every request it gets, so anything sent to another path is left
            // out here.
            if (r.path() != "/voip-bridge.php")
                continue;
            const QUrlQuery q(QString::fromUtf8(r.query()));
            // A body that is empty or no JSON object becomes an empty QJsonObject, so such a
            // request is still listed with its action.
            out.append({q.queryItemValue(u"action"_s), QJsonDocument::fromJson(r.body).object()});
        }
        return out;
    }
    QStringList actions() const
    {
        QStringList out;
        for (const auto &[action, body] : bridgeCalls())
            out << action;
        return out;
    }

    // A placed call whose audio is connected: the bridge gives an id and answers the offer.
    bool dialThrough(const QString &callId = u"wa-1"_s)
    {
        // Order matters: the first reply serves the "call" request and must carry the id, the
        // second serves the "webrtc" request that sends the offer. The id is pasted in unescaped,
        // so it must not contain quotes or backslashes.
        server.enqueue(bridgeJson(QByteArray(R"({"success":true,"call_id":")") + callId.toUtf8() + "\"}"));
        server.enqueue(bridgeJson(R"({"success":true,"sdp_answer":"v=0 bridge-answer"})"));
        const auto result = QCoro::waitFor(wa->dial(u"+1 (234) 567-89"_s, QUrl(), u"Zed"_s));
        // dial() gives back a text when it fails and nothing when it succeeds, hence the negation.
        return !result.has_value();
    }

    // Hands the event straight to the controller as one JSON line, without going through the
    // server or the feed. The phase can thus be checked right after the call. Id and phone are
    // inserted unescaped.
    void incoming(const QString &id, const QString &phone = u"+358 40 1234567"_s)
    {
        wa->handleEventLine(uR"({"type":"incoming","id":"%1","peerPhone":"%2"})"_s.arg(id, phone));
    }
    void status(const QString &id, const QString &status)
    {
        wa->handleEventLine(uR"({"type":"call-status","id":"%1","status":"%2"})"_s.arg(id, status));
    }
    // The newest channel of the newest peer connection, or null if there is no connection or it
    // has no channel. Fetch it after dialling, since the connection is made as part of the call.
    FakeDataChannel *channel() const
    {
        FakePeerConnection *pc = media.last();
        return pc && !pc->channels.isEmpty() ? pc->channels.last().data() : nullptr;
    }
};

// Bytes count up from 0 and wrap after 255, so lost or shifted data shows when slices are joined
// and compared. Neighbouring 640-byte slices start with different values: 0, then 128.
QByteArray pcmOf(int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char(i);
    return b;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Tests that need a controller build their own WaFixture, so calls, ended
// ids and scripted replies do not carry over from one row to the next.
class TestWaCall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("dialled");
        // Everything but the digits is dropped: "+1 (234) 567-8" becomes 12345678, without the
        // plus sign. Six digits are too few to count as a number.
        QTest::newRow("8 digits, written loosely") << "+1 (234) 567-8" << "" << "12345678";
        QTest::newRow("6 digits") << "123 456" << "This contact has no WhatsApp number" << "";
        QTest::newRow("no digits") << "wa" << "This contact has no WhatsApp number" << "";
    }

    void dialNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        QFETCH(QString, dialled);
        WaFixture f;
        // Enqueued for the refused rows too, where they must stay unused: the empty action list
        // below shows that a bad number is turned away before any request is sent.
        f.server.enqueue(bridgeJson(R"({"success":true,"call_id":"wa-1"})"));
        f.server.enqueue(bridgeJson(R"({"success":true,"sdp_answer":"v=0 answer"})"));
        const auto result = QCoro::waitFor(f.wa->dial(number, QUrl(), u"Zed"_s));
        if (!refusal.isEmpty()) {
            QCOMPARE(result, std::optional<QString>(refusal));
            QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
            QVERIFY(f.actions().isEmpty());
            return;
        }
        QCOMPARE(result, std::nullopt);
        QCOMPARE(f.wa->phase(), WaCallPhase::Calling);
        QCOMPARE(f.wa->peerPhone(), dialled);
        QCOMPARE(f.wa->callId(), u"wa-1"_s);
        // Placing a call takes exactly two requests: "call" with the bare digits yields the id,
        // then "webrtc" sends that id together with the SDP offer.
        const auto calls = f.bridgeCalls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].first, u"call"_s);
        QCOMPARE(calls[0].second, (QJsonObject{{u"phone"_s, dialled}}));
        QCOMPARE(calls[1].first, u"webrtc"_s);
        QCOMPARE(calls[1].second.value(u"call_id").toString(), u"wa-1"_s);
        QVERIFY(!calls[1].second.value(u"sdp_offer").toString().isEmpty());
        const auto &request = f.server.requests()[0];
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QVERIFY(request.query().contains("cid=desk"));
        // The offer carried the "pcm" channel, and no ICE server was configured.
        QCOMPARE(f.channel()->label(), u"pcm"_s);
        QVERIFY(f.media.configs.last().iceServers.isEmpty());
        QCOMPARE(f.media.last()->remote->sdp, u"v=0 answer"_s);
        // A second dial during a call is refused with a text of its own. It needs no scripted
        // reply.
        QCOMPARE(QCoro::waitFor(f.wa->dial(number, QUrl(), QString())), std::optional<QString>(u"You are already in a call"_s));
    }

    void dialRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("bridge error") << QByteArray(R"({"success":false,"error":"Not paired"})") << 200 << "Not paired";
        QTest::newRow("no error text") << QByteArray(R"({"success":false})") << 200 << "Could not start the call";
        // An id is required for success: without one there is nothing to send the offer for or to
        // end later, so the reply counts as a refusal.
        QTest::newRow("success without id") << QByteArray(R"({"success":true})") << 200 << "Could not start the call";
        // "success" must be the JSON boolean true. The string "true" is a refusal even though an
        // id comes with it.
        QTest::newRow("success as text") << QByteArray(R"({"success":"true","call_id":"x"})") << 200 << "Could not start the call";
        QTest::newRow("502 not JSON") << QByteArray("<html>Bad gateway</html>") << 502 << "Server error (502)";
        // Valid JSON that is not an object is treated like an unreadable body, so the text names
        // the HTTP status even when that is 200.
        QTest::newRow("JSON list") << QByteArray("[1]") << 200 << "Server error (200)";
    }

    void dialRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, text);
        WaFixture f;
        // The 502 row needs an HTML content type, which Reply::json() would not give it. The path
        // is then set by hand because bridgeJson() is bypassed.
        Reply r = status == 502 ? Reply::text(502, "text/html", body) : Reply::json(status, body);
        r.path = "/voip-bridge.php";
        f.server.enqueue(r);
        const auto result = QCoro::waitFor(f.wa->dial(u"12345678"_s, QUrl(), u"Zed"_s));
        QCOMPARE(result, std::optional<QString>(text));
        QCOMPARE(f.wa->notice(), text);
        QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
        // One request and no more: without an id the controller neither sends an offer nor has a
        // call to end.
        QCOMPARE(f.actions(), QStringList{u"call"_s});
        QVERIFY(!f.wa->hasAudio());
        QCOMPARE(f.media.openConnections(), 0);
    }

    // Without working media nothing reaches the bridge: dialling is refused, a ringing call is turned down.
    void mediaUnavailable()
    {
        WaFixture f;
        f.media.unavailable = u"Calls unavailable: missing media elements: webrtcbin"_s;
        QCOMPARE(QCoro::waitFor(f.wa->dial(u"12345678"_s, QUrl(), u"Zed"_s)), f.media.unavailable);
        QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
        QVERIFY(f.actions().isEmpty());
        // The call still rings although media is unavailable; the lack of media takes effect when
        // the user accepts.
        f.incoming(u"in-5"_s);
        QCOMPARE(f.wa->phase(), WaCallPhase::Incoming);
        QCoro::waitFor(f.wa->accept());
        QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
        QCOMPARE(f.wa->notice(), *f.media.unavailable);
        // The reject may still be on its way when accept() finishes, so the request list is polled
        // instead of read once.
        QTRY_COMPARE(f.actions(), QStringList{u"reject"_s});
        QVERIFY(f.wa->isEnded(u"in-5"_s));
    }

    // The bridge is unreachable: the call fails with the microphone hint and the bridge hears nothing more.
    void dialRequestFails()
    {
        WaFixture f;
        // Changed after the fixture is built, so the running server is bypassed and the bridge
        // request goes to a local port where no listener is expected.
        EnvironmentConfig::Settings settings = EnvironmentConfig::settings();
        settings.serviceUrlOverride = u"http://127.0.0.1:9"_s;
        EnvironmentConfig::setForTests(settings);
        const auto result = QCoro::waitFor(f.wa->dial(u"12345678"_s, QUrl(), u"Zed"_s));
        // The caller of dial() gets the longer text with the microphone hint, while the notice
        // keeps the short form.
        QCOMPARE(result, std::optional<QString>(u"Could not start the call. Is your microphone connected?"_s));
        QCOMPARE(f.wa->notice(), u"Could not start the call"_s);
        QCOMPARE(f.media.openConnections(), 0);
    }

    // Once the bridge has an id for the call, a failure tells it to end that call and the id counts as ended.
    void audioFailureEndsTheBridgeCall_data()
    {
        QTest::addColumn<QString>("side");
        QTest::newRow("outgoing") << "outgoing";
        QTest::newRow("accepted incoming") << "incoming";
    }

    void audioFailureEndsTheBridgeCall()
    {
        QFETCH(QString, side);
        WaFixture f;
        // Makes opening the microphone fail. The bridge already has the call by then, which is
        // what forces the clean-up with "end".
        f.recording.failCapture = true;
        if (side == u"outgoing") {
            f.server.enqueue(bridgeJson(R"({"success":true,"call_id":"wa-7"})"));
            f.server.enqueue(bridgeJson(R"({"success":true,"sdp_answer":"v=0 answer"})"));
            const auto result = QCoro::waitFor(f.wa->dial(u"12345678"_s, QUrl(), u"Zed"_s));
            QCOMPARE(result, std::optional<QString>(u"Could not start the call. Is your microphone connected?"_s));
            QCOMPARE(f.wa->notice(), u"Could not start the call"_s);
        } else {
            f.incoming(u"wa-7"_s);
            f.server.enqueue(bridgeJson(R"({"success":true})"));
            f.server.enqueue(bridgeJson(R"({"success":true,"sdp_answer":"v=0 answer"})"));
            QCoro::waitFor(f.wa->accept());
            QCOMPARE(f.wa->notice(), u"Could not answer the call"_s);
        }
        // Three requests on either side: "call" or "accept", then "webrtc", then "end". The last
        // one has no scripted reply and is answered by the fallback.
        QTRY_COMPARE(f.actions().size(), 3);
        QCOMPARE(f.actions().last(), u"end"_s);
        QCOMPARE(f.bridgeCalls().last().second.value(u"call_id").toString(), u"wa-7"_s);
        QVERIFY(f.wa->isEnded(u"wa-7"_s));
        QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
        QCOMPARE(f.media.openConnections(), 0);
        // Both the peer connection and the microphone count must be back at zero, so a failure
        // halfway through the set-up leaves nothing open.
        QCOMPARE(f.recording.openCaptures(), 0);
        // A late "incoming" or "connected" for it changes nothing.
        f.status(u"wa-7"_s, u"connected"_s);
        f.incoming(u"wa-7"_s);
        QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
    }

    // Hung up while the bridge is still placing the call: the id it then gives is ended at once.
    void hangupWhileDialling()
    {
        WaFixture f;
        Reply slow = bridgeJson(R"({"success":true,"call_id":"wa-9"})");
        // Keeps the "call" request pending long enough for the hang-up to happen before an id is
        // known.
        slow.delay = 200ms;
        f.server.enqueue(slow);
        // The task is kept without waiting for it. The coroutine runs up to its first suspension,
        // and the event loop must then turn for the reply to arrive.
        auto dialling = f.wa->dial(u"12345678"_s, QUrl(), u"Zed"_s);
        QTRY_COMPARE(f.wa->phase(), WaCallPhase::Calling);
        QCoro::waitFor(f.wa->hangup());
        QCOMPARE(f.wa->notice(), u"Call ended"_s);
        // Hanging up is the user's own choice, so the dial that was cut short reports no error
        // text.
        QCOMPARE(QCoro::waitFor(dialling), std::nullopt);
        // No "webrtc" between the two: once the late id arrives, the controller skips the offer
        // and goes directly to "end".
        QTRY_COMPARE(f.actions(), (QStringList{u"call"_s, u"end"_s}));
        QCOMPARE(f.bridgeCalls().last().second.value(u"call_id").toString(), u"wa-9"_s);
        QVERIFY(f.wa->isEnded(u"wa-9"_s));
        QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
        QCOMPARE(f.media.openConnections(), 0);
        QVERIFY(!f.wa->hasAudio());
    }

    // Microphone audio goes out in slices of at most 640 bytes, only while not muted and the channel is open.
    void uplinkSlices()
    {
        WaFixture f;
        QVERIFY(f.dialThrough());
        FakeDataChannel *channel = f.channel();
        FakePcmCapture *mic = f.recording.lastCapture();
        QVERIFY(channel && mic);
        const PcmCaptureOptions options = f.recording.options.last();
        // At 16000 samples a second, one channel and two bytes a sample, 640 bytes hold 320
        // samples, or 20 ms of sound.
        QCOMPARE(options.sampleRate, 16000);
        QCOMPARE(options.channels, 1);
        QVERIFY(options.autoGainControl && options.echoCancellation && options.noiseSuppression);

        mic->push(pcmOf(2000)); // channel not open yet: dropped
        QVERIFY(channel->sent.isEmpty());
        channel->open();
        const QByteArray chunk = pcmOf(2000);
        mic->push(chunk);
        // 2000 bytes make three full slices of 640 (1920 bytes) and a rest of 80. The rest is sent
        // at once, not held back for the next chunk, and joining the slices gives the input again.
        QCOMPARE(channel->sent.size(), 4);
        QCOMPARE(channel->sent[0].size(), 640);
        QCOMPARE(channel->sent[1].size(), 640);
        QCOMPARE(channel->sent[2].size(), 640);
        QCOMPARE(channel->sent[3].size(), 80);
        QCOMPARE(channel->sent.join(), chunk);

        f.wa->toggleMute();
        mic->push(pcmOf(1000));
        QCOMPARE(channel->sent.size(), 4);
        QVERIFY(!mic->isStopped()); // muting stops sending, not capturing
        f.wa->toggleMute();
        mic->push(pcmOf(100));
        // Exactly one more slice: the 100 new bytes. The 1000 bytes captured while muted are gone
        // for good; had they been kept, more slices would follow here.
        QCOMPARE(channel->sent.size(), 5);
    }

    // The first audio from the bridge connects an outgoing call; samples reach the speaker as floats.
    void downlink()
    {
        WaFixture f;
        QVERIFY(f.dialThrough());
        QCOMPARE(f.wa->phase(), WaCallPhase::Calling);
        // A QPointer, because hanging up may delete the output. The check after the hang-up
        // accepts either a deleted speaker or one that is closed.
        QPointer<FakePcmOutput> speaker = f.playback.lastOutput();
        QVERIFY(speaker);
        const PcmOutputOptions options = f.playback.options.last();
        QCOMPARE(options.sampleRate, 16000);
        // In time at 16000 frames a second: the buffer holds 2 seconds, and the start threshold of
        // 1280 frames is 80 ms.
        QCOMPARE(options.bufferFrames, 32000);
        QCOMPARE(options.startFrames, 1280);

        // An odd length on purpose: 641 bytes are 320 samples of two bytes, and the single byte
        // left over is dropped.
        QByteArray pcm(641, '\0');
        // Samples are signed 16-bit with the low byte first and are divided by 32768: bytes 00 40
        // are 16384, giving 0.5, and bytes 00 80 are -32768, giving -1.0.
        pcm[0] = char(0x00);
        pcm[1] = char(0x40); // 16384
        pcm[2] = char(0x00);
        pcm[3] = char(0x80); // -32768
        // A text message on the channel is not audio, so it must not connect the call.
        f.channel()->receiveText(u"ignored"_s);
        QCOMPARE(f.wa->phase(), WaCallPhase::Calling);
        f.channel()->receive(pcm);
        QCOMPARE(f.wa->phase(), WaCallPhase::Connected);
        QVERIFY(f.wa->durationRunning());
        QCOMPARE(speaker->written.size(), size_t(320));
        QCOMPARE(speaker->written[0], 0.5f);
        QCOMPARE(speaker->written[1], -1.0f);

        QCoro::waitFor(f.wa->hangup());
        QVERIFY(!speaker || speaker->isClosed);
        QTRY_COMPARE(f.actions().last(), u"end"_s);
        QVERIFY(!f.wa->hasAudio());
        QCOMPARE(f.recording.openCaptures(), 0);
        QCOMPARE(f.media.openConnections(), 0);
    }

    // Without a speaker the call goes on, silently.
    void noSpeaker()
    {
        WaFixture f;
        f.playback.failOutput = true;
        // Must be set before the call is placed. It also acts as a check, since Qt Test fails the
        // test if the announced message never appears.
        QTest::ignoreMessage(QtDebugMsg, "[WACALL] speaker: no speaker");
        QVERIFY(f.dialThrough());
        f.channel()->receive(pcmOf(64));
        QCOMPARE(f.wa->phase(), WaCallPhase::Connected);
    }

    // An accepted call shows connected at once; its duration runs only from the bridge's "connected".
    void acceptedIncomingCall()
    {
        WaFixture f;
        // The resolver is asked with digits alone: "+358 40 1234567" arrives as 358401234567. For
        // other numbers this one returns an empty name and address.
        f.wa->setPeerResolver([](const QString &digits) {
            return digits == u"358401234567" ? std::pair{u"Maija"_s, QUrl(u"http://x.test/m.png"_s)}
                                             : std::pair{QString(), QUrl()};
        });
        f.incoming(u"in-1"_s);
        QCOMPARE(f.wa->phase(), WaCallPhase::Incoming);
        QCOMPARE(f.wa->peerName(), u"Maija"_s);
        QCOMPARE(f.wa->peerAvatar(), QUrl(u"http://x.test/m.png"_s));
        f.server.enqueue(bridgeJson(R"({"success":true})"));
        f.server.enqueue(bridgeJson(R"({"success":true,"sdp_answer":"v=0 answer"})"));
        QCoro::waitFor(f.wa->accept());
        QCOMPARE(f.wa->phase(), WaCallPhase::Connected);
        QCOMPARE(f.actions(), (QStringList{u"accept"_s, u"webrtc"_s}));
        QCOMPARE(f.bridgeCalls()[0].second, (QJsonObject{{u"call_id"_s, u"in-1"_s}}));
        // 80 ms covers four duration ticks of 20 ms, so a duration that had started with the
        // accept would have had time to run.
        QTest::qWait(80);
        QCOMPARE(f.wa->duration(), 0);
        QVERIFY(!f.wa->durationRunning());
        // A "connected" for a different id must not start the duration of this call.
        f.status(u"other"_s, u"connected"_s);
        QVERIFY(!f.wa->durationRunning());
        f.status(u"in-1"_s, u"connected"_s);
        QVERIFY(f.wa->durationRunning());
        QTRY_COMPARE_WITH_TIMEOUT(f.wa->duration(), 1, 3000);
    }

    void familySignalsFollowTheirValues()
    {
        // Each step of a call fires the signals of the values it changed and no others.
        WaFixture f;
        WaCallController *w = f.wa.get();
        QSignalSpy changed(w, &WaCallController::changed);
        QSignalSpy phase(w, &WaCallController::phaseChanged);
        QSignalSpy peer(w, &WaCallController::peerChanged);
        QSignalSpy muted(w, &WaCallController::mutedChanged);
        QSignalSpy duration(w, &WaCallController::durationChanged);
        QSignalSpy notice(w, &WaCallController::noticeChanged);
        QSignalSpy available(w, &WaCallController::availableChanged);
        // Lists the signals that fired since the last call and clears the spies, so each check
        // covers a single step. Names come in the fixed order of this list, not in the order of
        // emission, and the general changed signal is left out.
        const auto fired = [&] {
            QStringList out;
            for (auto [name, spy] : {std::pair{"available", &available}, {"phase", &phase}, {"peer", &peer},
                                     {"muted", &muted}, {"duration", &duration}, {"notice", &notice}}) {
                if (!spy->isEmpty())
                    out << QString::fromLatin1(name);
                spy->clear();
            }
            return out;
        };

        f.incoming(u"in-1"_s);
        // An incoming call sets both who is calling and the phase. Accepting it then alters the
        // phase alone, as the peer is already known.
        QCOMPARE(fired(), (QStringList{u"phase"_s, u"peer"_s}));
        f.server.enqueue(bridgeJson(R"({"success":true})"));
        f.server.enqueue(bridgeJson(R"({"success":true,"sdp_answer":"v=0 answer"})"));
        QCoro::waitFor(w->accept());
        QCOMPARE(fired(), QStringList{u"phase"_s});

        f.status(u"in-1"_s, u"connected"_s);
        // Cleared by hand because fired() does not touch this spy. The later check then proves
        // that a mere duration step also emits the general signal.
        changed.clear();
        QTRY_COMPARE_WITH_TIMEOUT(w->duration(), 1, 3000);
        QCOMPARE(fired(), QStringList{u"duration"_s});
        QVERIFY(!changed.isEmpty());

        w->toggleMute();
        QCOMPARE(fired(), QStringList{u"muted"_s});

        QCoro::waitFor(w->hangup());
        // The call was muted just before, yet hanging up fires neither "muted" nor "peer": those
        // values are left as they were, while the duration is reset and "Call ended" appears.
        QCOMPARE(fired(), (QStringList{u"phase"_s, u"duration"_s, u"notice"_s}));
        QTRY_COMPARE(w->notice(), QString());
        QCOMPARE(fired(), QStringList{u"notice"_s});

        // Set as the fallback and not enqueued, because a successful refresh also starts the feed
        // and the poll, and their requests would compete for a single scripted reply.
        f.server.setFallback(Reply::json(200, R"({"success":true,"enabled":true,"paired":true,"calls":[]})"));
        QVERIFY(QCoro::waitFor(w->refresh()));
        QCOMPARE(fired(), QStringList{u"available"_s});
    }

    void acceptRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::newRow("with error") << QByteArray(R"({"success":false,"error":"Call is gone"})") << "Call is gone";
        QTest::newRow("without") << QByteArray(R"({"success":false})") << "Could not answer";
    }

    void acceptRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        WaFixture f;
        f.incoming(u"in-1"_s);
        f.server.enqueue(bridgeJson(body));
        QCoro::waitFor(f.wa->accept());
        QCOMPARE(f.wa->notice(), notice);
        QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
        // After a refused accept no offer is sent, and the bridge gets no "end" or "reject"
        // either.
        QCOMPARE(f.actions(), QStringList{u"accept"_s});
        QCOMPARE(f.media.openConnections(), 0);
    }

    void incomingCalls()
    {
        WaFixture f;
        // No resolver: "+" and the digits alone; no digits: "WhatsApp call".
        f.incoming(u"a"_s, u"+44 20 7946 0000"_s);
        QCOMPARE(f.wa->peerName(), u"+442079460000"_s);
        QCOMPARE(f.wa->peerPhone(), u"442079460000"_s);
        // The same call from the poll or the feed again rings once; another one during it is ignored for good.
        f.incoming(u"a"_s);
        f.incoming(u"b"_s);
        QCOMPARE(f.wa->callId(), u"a"_s);
        QCoro::waitFor(f.wa->decline());
        QTRY_COMPARE(f.actions(), QStringList{u"reject"_s});
        QCOMPARE(f.bridgeCalls()[0].second, (QJsonObject{{u"call_id"_s, u"a"_s}}));
        // Declining is silent: unlike a hang-up, it leaves no notice.
        QCOMPARE(f.wa->notice(), QString());
        f.incoming(u"b"_s);
        QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
        // A call reported after its "call-ended" never rings; empty and "null" ids never do.
        f.wa->handleEventLine(uR"({"type":"call-ended","id":"c"})"_s);
        f.incoming(u"c"_s);
        f.incoming(QString());
        f.incoming(u"null"_s);
        QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
        // "unknown" contains no digits, so the name falls back to the fixed text. The id is new
        // and no call is active, so this one does ring.
        f.incoming(u"d"_s, u"unknown"_s);
        QCOMPARE(f.wa->peerName(), u"WhatsApp call"_s);
        // Lines that are no JSON object are skipped.
        f.wa->handleEventLine(u"not json"_s);
        f.wa->handleEventLine(u"[1,2]"_s);
        // Still the ringing call "d" from above: the two unusable lines neither ended nor replaced
        // it.
        QCOMPARE(f.wa->phase(), WaCallPhase::Incoming);
    }

    void callStatus_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<WaCallPhase>("phase");
        QTest::addColumn<QString>("notice");
        QTest::newRow("connected") << R"({"type":"call-status","id":"wa-1","status":"connected"})" << WaCallPhase::Connected << "";
        QTest::newRow("rejected") << R"({"type":"call-status","id":"wa-1","status":"rejected"})" << WaCallPhase::Idle << "Call declined";
        QTest::newRow("busy") << R"({"type":"call-status","id":"wa-1","status":"busy"})" << WaCallPhase::Idle << "Busy";
        QTest::newRow("ended") << R"({"type":"call-status","id":"wa-1","status":"ended"})" << WaCallPhase::Idle << "Call ended";
        // "failed" and "ended" give the user the same notice; "rejected" and "busy" have their
        // own.
        QTest::newRow("failed") << R"({"type":"call-status","id":"wa-1","status":"failed"})" << WaCallPhase::Idle << "Call ended";
        QTest::newRow("ringing") << R"({"type":"call-status","id":"wa-1","status":"ringing"})" << WaCallPhase::Calling << "";
        QTest::newRow("busy, another call") << R"({"type":"call-status","id":"wa-2","status":"busy"})" << WaCallPhase::Calling << "";
        QTest::newRow("call-ended") << R"({"type":"call-ended","id":"wa-1"})" << WaCallPhase::Idle << "Call ended";
        QTest::newRow("call-ended, another") << R"({"type":"call-ended","id":"wa-2"})" << WaCallPhase::Calling << "";
        // The id must be a JSON string. A number matches no call, so the event is ignored and
        // dialling goes on.
        QTest::newRow("id as number") << R"({"type":"call-status","id":5,"status":"busy"})" << WaCallPhase::Calling << "";
    }

    void callStatus()
    {
        QFETCH(QString, line);
        QFETCH(WaCallPhase, phase);
        QFETCH(QString, notice);
        WaFixture f;
        QVERIFY(f.dialThrough());
        f.wa->handleEventLine(line);
        QCOMPARE(f.wa->phase(), phase);
        QCOMPARE(f.wa->notice(), notice);
        if (phase == WaCallPhase::Idle) {
            QVERIFY(!f.wa->hasAudio());
            QCOMPARE(f.wa->callId(), u"wa-1"_s); // kept after the end
            // ...but a late event for it changes nothing.
            f.status(u"wa-1"_s, u"connected"_s);
            QCOMPARE(f.wa->phase(), WaCallPhase::Idle);
            // The notice clears itself after the hold time, without any further event.
            QTRY_COMPARE(f.wa->notice(), QString());
        }
    }

    // The feed and the poll start at the first refresh that finds the bridge enabled and paired, once.
    void refreshStartsFeedAndPollOnce()
    {
        WaFixture f;
        f.server.setFallback(Reply::json(200, R"({"success":true,"calls":[]})"));
        // Enabled alone is not enough: with paired false, refresh() reports false and starts
        // neither feed nor poll.
        f.server.enqueue(bridgeJson(R"({"success":true,"enabled":true,"paired":false})"));
        QCOMPARE(QCoro::waitFor(f.wa->refresh()), false);
        QVERIFY(!f.wa->streamStarted());
        // Longer than two poll intervals of 60 ms, so a poll started by mistake would show up in
        // the action list.
        QTest::qWait(150);
        QCOMPARE(f.actions(), QStringList{u"status"_s});

        // A failed status request leaves the flag as it was.
        Reply broken = Reply::text(200, "text/html", "<html>");
        broken.path = "/voip-bridge.php";
        f.server.enqueue(broken);
        QCOMPARE(QCoro::waitFor(f.wa->refresh()), false);

        // From here on every request of the bridge finds it enabled and paired (the feed and the poll included).
        f.server.setFallback(Reply::json(200, R"({"success":true,"enabled":true,"paired":true,"calls":[]})"));
        QCOMPARE(QCoro::waitFor(f.wa->refresh()), true);
        QVERIFY(f.wa->available());
        QVERIFY(f.wa->streamStarted());
        QTRY_VERIFY(f.wa->streaming());
        // Two requests prove that the poll repeats; one could come from its start alone.
        QTRY_VERIFY(f.actions().count(u"ringing"_s) >= 2);
        QVERIFY(f.actions().contains(u"events"_s));
        QCOMPARE(QCoro::waitFor(f.wa->refresh()), true);
        QCOMPARE(QCoro::waitFor(f.wa->refresh()), true);
        // One poll every 60 ms: started twice, it would run twice as often.
        const qsizetype before = f.actions().count(u"ringing"_s);
        QTest::qWait(600);
        // 600 ms at one poll per 60 ms gives about 10 requests, and 12 leaves room for timer
        // jitter. Two polls side by side would make about 20.
        QVERIFY(f.actions().count(u"ringing"_s) - before <= 12);
    }

    // The ringing poll offers the calls it lists; the feed's events split at empty lines.
    void pollAndFeed()
    {
        WaFixture f;
        auto timings = f.wa->timings();
        timings.feedReconnect = 5000ms; // the feed's reconnect must not take the poll's scripted reply
        f.wa->setTimings(timings);
        f.server.enqueue(bridgeJson(R"({"success":true,"enabled":true,"paired":true})"));
        // The poll names its fields "callId" and "peer", where the feed uses "id" and "peerPhone".
        // The 7 in the list is not an object and must be skipped without losing the call after it.
        Reply ringing = bridgeJson(R"({"success":true,"calls":[7,{"callId":"p-1","peer":"+49 151 000000"}]})");
        f.server.setFallback(Reply::json(200, R"({"success":true,"calls":[]})"));
        Reply feed = Reply::text(200, "text/event-stream",
                                 ": hello\n\ndata: {\"type\":\"call-ended\",\"id\":\"f-1\"}\ndata: {\"type\":\"incoming\",\"id\":\"f-1\",\"peerPhone\":\"123\"}\n\n");
        feed.path = "/voip-bridge.php";
        feed.then = Reply::Then::Close;
        // Replies are used in order: status first, then the feed, then the poll. The test relies
        // on the feed's request reaching the server before the first poll does.
        f.server.enqueue(feed);
        f.server.enqueue(ringing);
        QVERIFY(QCoro::waitFor(f.wa->refresh()));
        QTRY_COMPARE(f.wa->phase(), WaCallPhase::Incoming);
        QCOMPARE(f.wa->callId(), u"p-1"_s);
        QCOMPARE(f.wa->peerPhone(), u"49151000000"_s);
        // Both feed lines concern f-1 and arrive in one event, with the end first. The "incoming"
        // after it is therefore dropped before the call counts as seen, and p-1 from the poll is
        // the one that rings.
        QVERIFY(f.wa->isEnded(u"f-1"_s));
        QVERIFY(!f.wa->isSeen(u"f-1"_s));
    }

    void eventFeedSplitting()
    {
        WaEventFeed feed;
        bool ok = false;
        // Nothing is handed out before an empty line closes the event. The "id:" line is ignored,
        // and the cut-off "da" is kept for the next chunk.
        QCOMPARE(feed.take("data: {\"a\":1}\nid: 3\nda", &ok), QStringList());
        QVERIFY(ok);
        // "da" and "ta:" join to one field, and the empty line releases both data lines as
        // separate entries, not as one joined text. "x" waits until the next empty line.
        QCOMPARE(feed.take("ta: {\"b\":2}\n\ndata: x\n", &ok), (QStringList{u"{\"a\":1}"_s, u"{\"b\":2}"_s}));
        QCOMPARE(feed.take("\n", &ok), QStringList{u"x"_s});
        // A character split across chunks is fine; bytes that are no UTF-8 are a failure.
        QCOMPARE(feed.take("data: \xc3", &ok), QStringList());
        QVERIFY(ok);
        QCOMPARE(feed.take("\xa4\n\n", &ok), QStringList{QString::fromUtf8("\xc3\xa4")});
        // The bytes FF and FE never occur in UTF-8, so no later chunk could complete them, unlike
        // the lone C3 above.
        feed.take("\xff\xfe", &ok);
        QVERIFY(!ok);
    }

    void slicingAndSamples()
    {
        const auto s = WaCallController::slices(pcmOf(2000), 640);
        QCOMPARE(s.size(), 4);
        QCOMPARE(s.last().size(), 80);
        // Empty input gives no slices at all, not one empty slice, so nothing would be sent for
        // it.
        QVERIFY(WaCallController::slices(QByteArray(), 640).isEmpty());
        QCOMPARE(WaCallController::toFloats(QByteArray(641, '\0')).size(), size_t(320));
        // A single byte is less than one sample and yields an empty result.
        QCOMPARE(WaCallController::toFloats(QByteArray(1, '\x7f')).size(), size_t(0));
    }
};

// Runs on a QCoreApplication, which supplies the event loop that waitFor() and the timers need,
// without a display. The moc include below is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestWaCall)
#include "tst_wa_call.moc"
