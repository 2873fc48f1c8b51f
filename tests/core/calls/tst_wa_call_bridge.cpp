// WhatsApp calls against the development service's call bridge, end to end: real webrtcbin, a test tone as the
// microphone, an appsink as the speaker, the bridge playing its own tone and recording what it receives.
#include "audio_playback.h"
#include "audio_recording.h"
#include "call_settings.h"
#include "core/api/api_client.h"
#include "core/calls/wa_call_controller.h"
#include "dev_service.h"
#include "realtime_media.h"
#include "support/media_plugins.h"
#include "support/tone_analysis.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestWaCallBridge : public QObject
{
    Q_OBJECT

    DevService m_dev;
    std::unique_ptr<ApiClient> m_api;
    RealtimeMedia *m_media = nullptr;
    AudioRecording *m_recording = nullptr;
    AudioPlayback *m_playback = nullptr;
    std::unique_ptr<WaCallController> m_wa;
    QByteArray m_played;

    QJsonObject bridgeCall(const QString &id)
    {
        for (const QJsonValue &c : m_dev.control(u"bridge/calls"_s).value(u"calls").toArray())
            if (c.toObject().value(u"call_id").toString() == id)
                return c.toObject();
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dev.start());
        useServiceAt(m_dev.baseUrl().toString());
        m_api = std::make_unique<ApiClient>(m_dev.baseUrl().toString() + u"/api"_s, nullptr);
        m_api->setToken(m_dev.tokenFor(u"alice"_s));

        m_media = registerMediaPlugin<RealtimeMedia>(&KvRealtimeMediaPluginRegister, u"realtime_media"_s);
        m_recording = registerMediaPlugin<AudioRecording>(&KvAudioRecordingPluginRegister, u"audio_recording"_s);
        m_playback = registerMediaPlugin<AudioPlayback>(&KvAudioPlaybackPluginRegister, u"audio_playback"_s);
        QVERIFY(m_media && m_recording && m_playback);
        QVERIFY2(!m_media->unavailableReason(), qPrintable(m_media->unavailableReason().value_or(QString())));
        m_recording->setSource(u"audiotestsrc is-live=true wave=sine freq=440"_s);
        m_playback->setSink(u"appsink"_s);
        connect(m_playback, &AudioPlayback::sinkSamples, this, [this](const QByteArray &pcm) { m_played += pcm; });

        m_wa = std::make_unique<WaCallController>(m_api.get(), m_media, m_recording, m_playback);
        m_dev.control(u"bridge/config"_s, {{u"tone_hz"_s, 660}, {u"answer_after_ms"_s, 300}});
        QVERIFY(QCoro::waitFor(m_wa->refresh()));
        QTRY_VERIFY(m_wa->streaming());
    }

    // Dial, hear the bridge's tone, be heard, mute, hang up.
    void outgoingCall()
    {
        m_played.clear();
        const auto refused = QCoro::waitFor(m_wa->dial(u"+1 555 777 0001"_s, QUrl(), u"Omar"_s));
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        const QString id = m_wa->callId();
        QVERIFY(!id.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_wa->phase(), WaCallPhase::Connected, 10000);
        // The last half second played is the bridge's tone. A stalled loop leaves the speaker short for a moment
        // (silence goes out in the gap), so the tone is waited for and not judged at the first second played.
        QTRY_VERIFY_WITH_TIMEOUT(m_played.size() > 16000 * 2 && ToneAnalysis::share(m_played.right(16000), 16000, 660) > 0.5,
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_wa->durationRunning(), 5000);

        QJsonObject heard;
        QTRY_VERIFY_WITH_TIMEOUT(
            (heard = m_dev.control(u"bridge/received"_s,
                                   {{u"call_id"_s, id}, {u"freq"_s, 440}}))
                        .value(u"bytes").toInt() > 32000
                && heard.value(u"share").toDouble() > 0.5,
            10000);
        QVERIFY(heard.value(u"max_message").toInt() <= 640);

        m_wa->toggleMute();
        QTest::qWait(300);
        const int before = m_dev.control(u"bridge/received"_s, {{u"call_id"_s, id}}).value(u"bytes").toInt();
        QTest::qWait(400);
        QCOMPARE(m_dev.control(u"bridge/received"_s, {{u"call_id"_s, id}}).value(u"bytes").toInt(), before);
        m_wa->toggleMute();
        QTRY_VERIFY(m_dev.control(u"bridge/received"_s, {{u"call_id"_s, id}}).value(u"bytes").toInt() > before);

        QCoro::waitFor(m_wa->hangup());
        QCOMPARE(m_wa->phase(), WaCallPhase::Idle);
        QCOMPARE(m_wa->notice(), u"Call ended"_s);
        QVERIFY(!m_wa->hasAudio());
        QTRY_COMPARE(bridgeCall(id).value(u"state").toString(), u"ended"_s);
        const qsizetype played = m_played.size();
        QTest::qWait(300);
        QVERIFY(m_played.size() - played < 16000); // at most what was buffered
    }

    // A call rings from the bridge's feed, is accepted, connects, and ends when the peer hangs up.
    void incomingCall()
    {
        m_played.clear();
        const QString id = m_dev.control(u"bridge/incoming"_s, {{u"peer"_s, u"+358 40 1234567"_s}})
                               .value(u"call_id").toString();
        QVERIFY(!id.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_wa->phase(), WaCallPhase::Incoming, 5000);
        QCOMPARE(m_wa->callId(), id);
        QCOMPARE(m_wa->peerName(), u"+358401234567"_s);
        QCoro::waitFor(m_wa->accept());
        QCOMPARE(m_wa->phase(), WaCallPhase::Connected);
        QTRY_VERIFY_WITH_TIMEOUT(m_wa->durationRunning(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_played.size() > 16000 && ToneAnalysis::share(m_played.right(16000), 16000, 660) > 0.5,
                                 10000);

        m_dev.control(u"bridge/end"_s, {{u"call_id"_s, id}});
        QTRY_COMPARE_WITH_TIMEOUT(m_wa->phase(), WaCallPhase::Idle, 5000);
        QCOMPARE(m_wa->notice(), u"Call ended"_s);
        QVERIFY(m_wa->isEnded(id));
        QVERIFY(!m_wa->hasAudio());
    }

    // Declined here: the bridge hears "reject" and the call is over on both sides.
    void declinedCall()
    {
        const QString id = m_dev.control(u"bridge/incoming"_s, {{u"peer"_s, u"15550000009"_s}})
                               .value(u"call_id").toString();
        QTRY_COMPARE_WITH_TIMEOUT(m_wa->phase(), WaCallPhase::Incoming, 5000);
        QCoro::waitFor(m_wa->decline());
        QCOMPARE(m_wa->phase(), WaCallPhase::Idle);
        QTRY_COMPARE(bridgeCall(id).value(u"state").toString(), u"ended"_s);
        const QJsonArray requests = m_dev.received(u"voip-bridge.php?action=reject"_s);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].toObject().value(u"body").toObject().value(u"call_id").toString(), id);
    }

    // The bridge refuses with a page that is no JSON: the text names the status.
    void bridgeErrorPage()
    {
        m_dev.control(u"fail"_s, {{u"path"_s, u"/voip-bridge.php?action=call"_s},
                                               {u"status"_s, 502},
                                               {u"raw"_s, u"<html>Bad gateway</html>"_s}});
        const auto refused = QCoro::waitFor(m_wa->dial(u"15557770001"_s, QUrl(), u"Omar"_s));
        QCOMPARE(refused, std::optional<QString>(u"Server error (502)"_s));
        QCOMPARE(m_wa->notice(), u"Server error (502)"_s);
    }

    void cleanupTestCase()
    {
        m_wa.reset();
        m_dev.stop();
    }
};

QTEST_GUILESS_MAIN(TestWaCallBridge)
#include "tst_wa_call_bridge.moc"
