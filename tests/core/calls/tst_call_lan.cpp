// Two users call each other over the local network alone (two local-network services on loopback addresses):
// every signal goes as a frame, the service is unreachable, media flows over webrtcbin on loopback.
#include "config/environment_config.h"
#include "core/api/api_client.h"
#include "core/calls/call_controller.h"
#include "core/lan/lan_fixture.h"
#include "core/lan/lan_service.h"
#include "plugin_registry.h"
#include "realtime_media.h"
#include "support/tone_analysis.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

extern "C" void KvRealtimeMediaPluginRegister(KvPluginRegistrar *registrar);

namespace {

struct Peer
{
    int id = 0;
    std::unique_ptr<LanService> lan;
    RealtimeMedia *media = nullptr;
    std::unique_ptr<CallController> calls;
    int framesSent = 0;
    QByteArray heard;
};

} // namespace

class TestCallLan : public QObject
{
    Q_OBJECT

    // Nothing listens here: a signal that missed the local network would be lost.
    ApiClient m_api{u"http://127.0.0.1:9/api"_s, nullptr};
    Peer m_alice;
    Peer m_bob;

    void setUp(Peer &p, int id, int address, int peerAddress, LanFixture::Ports ports, int tone)
    {
        p.id = id;
        p.lan = std::make_unique<LanService>(
            LanNetwork::loopback(LanFixture::loopback(address), {LanFixture::loopback(peerAddress)}, ports.udp, ports.tcp),
            LanFixture::fastTimings());
        KvPluginRegistrar registrar{u"realtime_media_%1"_s.arg(id), nullptr};
        KvRealtimeMediaPluginRegister(&registrar);
        p.media = qobject_cast<RealtimeMedia *>(PluginRegistry::instance().get(registrar.name));
        QVERIFY(p.media);
        p.media->setMicrophoneSource(u"audiotestsrc is-live=true wave=sine freq=%1"_s.arg(tone));
        p.media->setSpeakerSink(u"appsink"_s);
        connect(p.media, &RealtimeMedia::speakerSamples, this, [&p](const QByteArray &pcm) { p.heard += pcm; });
        p.calls = std::make_unique<CallController>(&m_api, p.media, nullptr);
        CallController::Timings t;
        t.armDelay = std::chrono::milliseconds(0);
        t.relayPostTimeout = std::chrono::milliseconds(500);
        p.calls->setTimings(t);
        p.calls->configure(id, u"User %1"_s.arg(id), QString(), QUrl());

        // The application's wiring: reachable peers get the signal as a frame; received frames go to the calls.
        LanService *lan = p.lan.get();
        int *sent = &p.framesSent;
        p.calls->setLanSend([lan, sent](int uid, QJsonObject signal) -> QCoro::Task<bool> {
            if (!lan->isReachable(uid))
                co_return false;
            const bool ok = co_await lan->sendSignal(uid, signal.toVariantMap());
            *sent += ok;
            co_return ok;
        });
        CallController *calls = p.calls.get();
        connect(lan, &LanService::signalReceived, calls,
                [calls](const QVariantMap &signal) { calls->handleSignal(signal); });
        QCoro::waitFor(lan->start(id, u"User %1"_s.arg(id)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        EnvironmentConfig::Settings settings;
        settings.serviceUrlOverride = u"http://127.0.0.1:9"_s;
        settings.lanBind = u"127.0.0.1"_s;
        EnvironmentConfig::setForTests(settings);
        const LanFixture::Ports ports = LanFixture::freePorts();
        QVERIFY(ports.udp && ports.tcp);
        setUp(m_alice, 1, 2, 3, ports, 440);
        setUp(m_bob, 2, 3, 2, ports, 660);
        QTRY_VERIFY_WITH_TIMEOUT(m_alice.lan->isReachable(2) && m_bob.lan->isReachable(1), 5000);
    }

    void callOverTheLocalNetwork()
    {
        const auto refused = QCoro::waitFor(m_alice.calls->start(QUrl(), u"Bob"_s, m_bob.id));
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        QTRY_COMPARE_WITH_TIMEOUT(m_bob.calls->phase(), CallPhase::Ringing, 5000);
        QCoro::waitFor(m_bob.calls->accept());
        QTRY_COMPARE_WITH_TIMEOUT(m_alice.calls->phase(), CallPhase::Connected, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_bob.calls->phase(), CallPhase::Connected, 15000);
        m_alice.heard.clear();
        m_bob.heard.clear();
        QTRY_VERIFY_WITH_TIMEOUT(m_alice.heard.size() > 48000 && m_bob.heard.size() > 48000, 10000);
        QVERIFY(ToneAnalysis::share(m_bob.heard.right(48000), 48000, 440) > 0.5);
        QVERIFY(ToneAnalysis::share(m_alice.heard.right(48000), 48000, 660) > 0.5);

        m_bob.calls->toggleMute();
        QTRY_VERIFY_WITH_TIMEOUT(ToneAnalysis::rms(m_alice.heard.right(19200)) < 50, 5000);

        QCoro::waitFor(m_bob.calls->hangup());
        QTRY_COMPARE_WITH_TIMEOUT(m_alice.calls->phase(), CallPhase::Idle, 5000);
        QCOMPARE(m_alice.calls->endNotice(), u"Call ended"_s);
        QVERIFY(m_alice.framesSent >= 2); // the offer and at least one candidate
        QVERIFY(m_bob.framesSent >= 3);   // ringing, answer, end
    }

    void cleanupTestCase()
    {
        m_alice.lan->dispose();
        m_bob.lan->dispose();
    }
};

QTEST_GUILESS_MAIN(TestCallLan)
#include "tst_call_lan.moc"
