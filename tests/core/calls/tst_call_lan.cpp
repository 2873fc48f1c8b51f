// Two users call each other over the local network alone (two local-network services on loopback addresses):
// every signal goes as a frame, the service is unreachable, media flows over webrtcbin on loopback.
#include "call_settings.h"
#include "core/api/api_client.h"
#include "core/lan/lan_fixture.h"
#include "core/lan/lan_service.h"
#include "tone_party.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Peer : ToneParty
{
    std::unique_ptr<LanService> lan;
    int framesSent = 0;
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
        p.lan = std::make_unique<LanService>(
            LanNetwork::loopback(LanFixture::loopback(address), {LanFixture::loopback(peerAddress)}, ports.udp, ports.tcp),
            LanFixture::fastTimings());
        QVERIFY(p.setUp(&m_api, id, tone));
        CallController::Timings t = p.calls->timings();
        t.relayPostTimeout = std::chrono::milliseconds(500);
        p.calls->setTimings(t);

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
        useServiceAt(u"http://127.0.0.1:9"_s);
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
        QVERIFY(hearEachOther(m_alice, m_bob));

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
