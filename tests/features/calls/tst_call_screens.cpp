// The call overlays in real windows against the development service: a peer call between two signed-in
// windows, a WhatsApp call through the development call bridge, and the compact call window. Media are the
// harness's fakes: the test says when a connection is up.

#include "app/call_operations.h"
#include "core/system/window_service.h"
#include "support/screen_test.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <qcorotask.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

class CallScreensTest : public ScreenTest
{
    Q_OBJECT

    static bool start(ScreenHarness &h, const QString &user, int width, DevService *service)
    {
        if (!h.start({.width = width, .user = user, .service = service, .media = true}))
            return false;
        CallController::Timings t = h.state()->calls()->timings();
        t.armDelay = 0ms;
        h.state()->calls()->setTimings(t);
        return QTest::qWaitFor([&] { return h.state()->realtime()->wsRunning() && h.find(u"home.rail"_s, true); }, 15000);
    }
    // The running time as the card shows it: "mm:ss".
    static bool isDuration(const QString &text)
    {
        static const QRegularExpression form(u"^\\d{2,}:\\d{2}$"_s);
        return form.match(text).hasMatch();
    }
    int idOf(const QString &user)
    {
        return m_service.control(u"token"_s, {{u"user"_s, user}})[u"user"_s][u"id"_s].toInt();
    }
    // Every fake connection of the process still open comes up, until both parties are connected (the
    // answering side makes its connection once it has accepted).
    static bool connectAll(ScreenHarness &a, ScreenHarness &b)
    {
        return QTest::qWaitFor([&] {
            for (const auto &connection : ScreenHarness::media().connections)
                if (connection && !connection->isClosed
                    && connection->connectionState() != PeerConnection::State::Connected)
                    connection->setConnectionState(PeerConnection::State::Connected);
            return a.state()->calls()->phase() == CallPhase::Connected
                && b.state()->calls()->phase() == CallPhase::Connected;
        }, stateWaitMs);
    }

private Q_SLOTS:
    void init()
    {
        ScreenTest::init();
        ScreenHarness::media().stepDelay = 0ms;
    }
    void cleanup()
    {
        WindowService::instance()->onWindowFocus();
        QCoro::waitFor(WindowService::instance()->exitCallMode());
    }

    // Alice calls Bob: her card says Calling… then Ringing…; his rings with Decline and Accept over a page he
    // cannot use; he accepts from the overlay, the card turns to Connecting… and then the running time; he mutes,
    // then ends the call, and both are left with the end note.
    void peerCallFromOverlay()
    {
        ScreenHarness alice;
        QVERIFY(start(alice, u"alice"_s, ScreenHarness::wideWidth, &m_service));
        ScreenHarness bob;
        QVERIFY(start(bob, u"bob"_s, ScreenHarness::narrowWidth, &m_service));
        QVERIFY(!alice.find(u"callOverlay.card"_s, true));
        QVERIFY(!alice.find(u"callOverlay.note"_s, true));

        CallOperations ops;
        ops.setController(alice.state()->calls());
        ops.start(QUrl(), u"Bob Brown"_s, idOf(u"bob"_s));
        QTRY_VERIFY(alice.find(u"callOverlay.card"_s, true));
        QCOMPARE(text(alice, u"callOverlay.header"_s, true), u"Kestrivel voice call"_s);
        QCOMPARE(text(alice, u"callOverlay.name"_s, true), u"Bob Brown"_s);
        QVERIFY(alice.find(u"callOverlay.pulse"_s)->property("rings").toBool());
        QCOMPARE(text(alice, u"callOverlay.mute.label"_s, true), u"Mute"_s);
        QCOMPARE(text(alice, u"callOverlay.end.label"_s, true), u"End"_s);

        QTRY_VERIFY_WITH_TIMEOUT(bob.find(u"callOverlay.accept"_s, true), 10000);
        QCOMPARE(text(bob, u"callOverlay.header"_s, true), u"Incoming voice call"_s);
        QCOMPARE(text(bob, u"callOverlay.name"_s, true), u"Alice Archer"_s);
        QCOMPARE(text(bob, u"callOverlay.status"_s, true), u"wants to talk with you"_s);
        QCOMPARE(text(bob, u"callOverlay.decline.label"_s, true), u"Decline"_s);
        QCOMPARE(text(bob, u"callOverlay.accept.label"_s, true), u"Accept"_s);
        QVERIFY(bob.find(u"callOverlay.pulse"_s)->property("rings").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(text(alice, u"callOverlay.status"_s, true), u"Ringing…"_s, 10000);

        // The layer takes the pointer: the rail beneath does not change the tab.
        QVERIFY(bob.click(u"home.rail.settings"_s));
        QTest::qWait(100);
        QCOMPARE(bob.state()->navigation()->tab(), Navigation::Tab::Chats);
        QTest::qWait(450); // the layer's entry
        QVERIFY(bob.screenshot(u"callOverlay.incoming"_s));
        QVERIFY(alice.screenshot(u"callOverlay.ringing"_s));

        QQuickItem *card = bob.find(u"callOverlay.card"_s, true);
        QVERIFY(bob.click(u"callOverlay.accept"_s));
        QTRY_COMPARE(text(bob, u"callOverlay.status"_s, true), u"Connecting…"_s);
        // It stays so until the test brings the connections up.
        QTest::qWait(300);
        QCOMPARE(text(bob, u"callOverlay.status"_s, true), u"Connecting…"_s);
        QVERIFY(bob.screenshot(u"callOverlay.connecting"_s));
        // The same card, changed in place.
        QCOMPARE(bob.find(u"callOverlay.card"_s, true), card);
        QCOMPARE(text(bob, u"callOverlay.header"_s, true), u"Kestrivel voice call"_s);
        QVERIFY(!bob.find(u"callOverlay.pulse"_s)->property("rings").toBool());
        QVERIFY(bob.find(u"callOverlay.mute"_s, true));

        QVERIFY(connectAll(alice, bob));
        QTRY_VERIFY(isDuration(text(bob, u"callOverlay.status"_s, true)));
        QCOMPARE(bob.find(u"callOverlay.status"_s)->property("color").value<QColor>(), QColor(0x4A, 0xDE, 0x80));
        QVERIFY(!alice.find(u"callOverlay.pulse"_s)->property("rings").toBool());

        QVERIFY(bob.click(u"callOverlay.mute"_s));
        QTRY_VERIFY(bob.state()->calls()->muted());
        QCOMPARE(text(bob, u"callOverlay.mute.label"_s, true), u"Unmute"_s);
        QVERIFY(bob.screenshot(u"callOverlay.connected"_s));
        QVERIFY(bob.click(u"callOverlay.mute"_s));
        QTRY_COMPARE(text(bob, u"callOverlay.mute.label"_s, true), u"Mute"_s);
        QVERIFY(!bob.state()->calls()->muted());
        QVERIFY(bob.click(u"callOverlay.mute"_s));
        QTRY_VERIFY(bob.state()->calls()->muted());
        QTRY_VERIFY(isDuration(text(alice, u"callOverlay.status"_s, true)));
        QVERIFY(alice.screenshot(u"callOverlay.connected"_s));

        QVERIFY(bob.click(u"callOverlay.end"_s));
        QTRY_COMPARE(bob.state()->calls()->phase(), CallPhase::Idle);
        QTRY_COMPARE(alice.state()->calls()->phase(), CallPhase::Idle);
        QTRY_VERIFY(!bob.find(u"callOverlay.card"_s, true));
        QTRY_VERIFY(bob.find(u"callOverlay.note"_s, true));
        QCOMPARE(text(bob, u"callOverlay.note.text"_s, true), bob.state()->calls()->endNotice());
        QTRY_VERIFY(alice.find(u"callOverlay.note"_s, true));
        QTest::qWait(350);
        QVERIFY(alice.screenshot(u"callOverlay.note"_s));
        // The note blocks nothing and leaves with the controller's notice.
        QVERIFY(alice.click(u"home.rail.settings"_s));
        QTRY_COMPARE(alice.state()->navigation()->tab(), Navigation::Tab::Settings);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.find(u"callOverlay.note"_s, true), 6000);
    }

    // Calling someone whose client is not running: the card says "Calling…" until it gives up or is ended.
    void callingSomeoneAway()
    {
        ScreenHarness alice;
        QVERIFY(start(alice, u"alice"_s, ScreenHarness::wideWidth, &m_service));
        CallOperations ops;
        ops.setController(alice.state()->calls());
        ops.start(QUrl(), u"Carol Chen"_s, idOf(u"carol"_s));
        QTRY_VERIFY(alice.find(u"callOverlay.card"_s, true));
        QTRY_COMPARE(text(alice, u"callOverlay.status"_s, true), u"Calling…"_s);
        QTest::qWait(450); // the layer's entry
        QCOMPARE(text(alice, u"callOverlay.status"_s, true), u"Calling…"_s);
        QVERIFY(alice.screenshot(u"callOverlay.calling"_s));
        alice.state()->calls()->hangup();
        QTRY_COMPARE(alice.state()->calls()->phase(), CallPhase::Idle);
    }

    // A call that rings while the window is not focused: the window turns into the compact call window, which
    // shows the card alone across its width, and is answered and ended there.
    void compactCallWindow()
    {
        ScreenHarness alice;
        QVERIFY(start(alice, u"alice"_s, ScreenHarness::wideWidth, &m_service));
        ScreenHarness bob;
        QVERIFY(start(bob, u"bob"_s, ScreenHarness::narrowWidth, &m_service));
        WindowService::instance()->onWindowBlur();
        QVERIFY(!WindowService::instance()->focused());

        CallOperations ops;
        ops.setController(alice.state()->calls());
        ops.start(QUrl(), u"Bob Brown"_s, idOf(u"bob"_s));
        QTRY_VERIFY_WITH_TIMEOUT(WindowService::instance()->inCallMode(), 10000);
        QTRY_VERIFY(bob.find(u"home.callWindow"_s, true));
        QVERIFY(!bob.find(u"home.layout"_s)->isVisible());
        QVERIFY(!bob.find(u"app.callLayer"_s)->isVisible());
        QTRY_VERIFY(bob.find(u"callOverlay.accept"_s, true));
        // At the compact window's own size (the fake window control only records it), the card spans the window
        // and everything on it lies inside, once it has faded in.
        bob.window()->resize(356, 468);
        QQuickItem *card = bob.find(u"callOverlay.card"_s, true);
        QTRY_COMPARE(card->width(), 356.0);
        QTRY_COMPARE(card->opacity(), 1.0);
        QTest::qWait(350);
        const QRectF window(0, 0, 356, 468);
        for (const QString &name : {u"callOverlay.card"_s, u"callOverlay.decline"_s, u"callOverlay.accept"_s,
                                    u"callOverlay.name"_s, u"callOverlay.status"_s}) {
            QQuickItem *item = bob.find(name, true);
            QVERIFY2(item, qPrintable(name));
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r),
                     qPrintable(u"%1 at %2,%3 %4x%5"_s.arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        }
        QVERIFY(bob.screenshot(u"callWindow.incoming"_s));

        QVERIFY(bob.click(u"callOverlay.accept"_s));
        QVERIFY(connectAll(alice, bob));
        QTRY_VERIFY(isDuration(text(bob, u"callOverlay.status"_s, true)));
        QTest::qWait(350); // the card's cross-fade
        QVERIFY(bob.screenshot(u"callWindow.connected"_s));
        QVERIFY(bob.click(u"callOverlay.end"_s));
        QTRY_COMPARE(bob.state()->calls()->phase(), CallPhase::Idle);
        QTRY_COMPARE(alice.state()->calls()->phase(), CallPhase::Idle);
        bob.resize(ScreenHarness::narrowWidth);
        // Both calls idle: the normal window returns.
        QTRY_VERIFY(!WindowService::instance()->inCallMode());
        QTRY_VERIFY(bob.find(u"home.layout"_s, true));
    }

    // A WhatsApp call rings in through the call bridge: the card names the caller with the number under the
    // name, is answered, shows the time from the bridge's "connected", mutes and hangs up; then an outgoing call
    // to a number shown by number has no number line and is declined by the far end.
    void whatsAppCallFromOverlay()
    {
        ScreenHarness alice;
        QVERIFY(start(alice, u"alice"_s, ScreenHarness::wideWidth, &m_service));
        WaCallController *wa = alice.state()->waCalls();
        QTRY_VERIFY_WITH_TIMEOUT(wa->available() && wa->streaming(), 10000);
        // The audio never gets ready: the call stays on the bridge's word alone.
        ScreenHarness::media().stepDelay = 60s;

        const QString callId = m_service.control(u"bridge/incoming"_s, {{u"peer"_s, u"923001234567"_s}})
                                   [u"call_id"_s].toString();
        QTRY_VERIFY_WITH_TIMEOUT(alice.find(u"waCallOverlay.accept"_s, true), 10000);
        QCOMPARE(text(alice, u"waCallOverlay.header"_s, true), u"Incoming WhatsApp call"_s);
        QCOMPARE(text(alice, u"waCallOverlay.status"_s, true), u"WhatsApp voice call"_s);
        QTRY_COMPARE(text(alice, u"waCallOverlay.name"_s, true), wa->peerName());
        if (wa->peerName() != u"+923001234567"_s)
            QCOMPARE(text(alice, u"waCallOverlay.number"_s, true), u"+923001234567"_s);
        QVERIFY(alice.find(u"waCallOverlay.pulse"_s)->property("rings").toBool());
        QTest::qWait(450);
        QVERIFY(alice.screenshot(u"waCallOverlay.incoming"_s));
        alice.resize(ScreenHarness::narrowWidth);
        QTest::qWait(200);
        QVERIFY(alice.screenshot(u"waCallOverlay.incoming"_s));
        alice.resize(ScreenHarness::wideWidth);

        QVERIFY(alice.click(u"waCallOverlay.accept"_s));
        QTRY_COMPARE(wa->phase(), WaCallPhase::Connected);
        QTRY_VERIFY(alice.find(u"waCallOverlay.end"_s, true));
        m_service.control(u"bridge/status"_s, {{u"call_id"_s, callId}, {u"status"_s, u"connected"_s}});
        QTRY_VERIFY(wa->durationRunning());
        QTRY_VERIFY(isDuration(text(alice, u"waCallOverlay.status"_s, true)));
        // The card keyed by the phase switches over 300 ms; until the outgoing card goes, it may be found first.
        QTRY_COMPARE(alice.findAll(u"waCallOverlay.status"_s).size(), 1);
        QCOMPARE(alice.find(u"waCallOverlay.status"_s)->property("color").value<QColor>(), QColor(0xB9, 0xF6, 0xCA));
        QVERIFY(!alice.find(u"waCallOverlay.pulse"_s)->property("rings").toBool());
        QVERIFY(alice.click(u"waCallOverlay.mute"_s));
        QTRY_COMPARE(text(alice, u"waCallOverlay.mute.label"_s, true), u"Unmute"_s);
        QVERIFY(wa->muted());
        QTest::qWait(350);
        QVERIFY(alice.screenshot(u"waCallOverlay.connected"_s));
        QVERIFY(alice.click(u"waCallOverlay.end"_s));
        QTRY_COMPARE(wa->phase(), WaCallPhase::Idle);
        QTRY_VERIFY(!alice.find(u"waCallOverlay.card"_s, true));

        // Outgoing, to a number nobody in the lists has.
        WaCallOperations waOps;
        waOps.setController(wa);
        waOps.dial(u"15559990001"_s, QUrl(), u"+15559990001"_s);
        QTRY_VERIFY(alice.find(u"waCallOverlay.card"_s, true));
        QTRY_COMPARE(text(alice, u"waCallOverlay.status"_s, true), u"Calling on WhatsApp…"_s);
        QCOMPARE(text(alice, u"waCallOverlay.header"_s, true), u"WhatsApp voice call"_s);
        QCOMPARE(text(alice, u"waCallOverlay.name"_s, true), u"+15559990001"_s);
        QVERIFY(!alice.find(u"waCallOverlay.number"_s, true));
        QTest::qWait(450);
        QVERIFY(alice.screenshot(u"waCallOverlay.calling"_s));
        QTRY_VERIFY(!wa->callId().isEmpty());
        m_service.control(u"bridge/status"_s, {{u"call_id"_s, wa->callId()}, {u"status"_s, u"rejected"_s}});
        QTRY_COMPARE(wa->phase(), WaCallPhase::Idle);
        QTRY_VERIFY(alice.find(u"waCallOverlay.note"_s, true));
        QCOMPARE(text(alice, u"waCallOverlay.note.text"_s, true), u"Call declined"_s);
        QTest::qWait(350);
        QVERIFY(alice.screenshot(u"waCallOverlay.note"_s));
    }

    // In the compact call window a WhatsApp call that is not idle takes precedence over the peer call: a green
    // layer across the window.
    void compactWindowPrefersWhatsApp()
    {
        ScreenHarness alice;
        QVERIFY(start(alice, u"alice"_s, ScreenHarness::narrowWidth, &m_service));
        WaCallController *wa = alice.state()->waCalls();
        QTRY_VERIFY_WITH_TIMEOUT(wa->available() && wa->streaming(), 10000);
        WindowService::instance()->onWindowBlur();
        m_service.control(u"bridge/incoming"_s, {{u"peer"_s, u"15557770001"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(WindowService::instance()->inCallMode(), 10000);
        QTRY_VERIFY(alice.find(u"waCallOverlay.fill"_s, true));
        QVERIFY(!alice.find(u"callOverlay"_s, true));
        QQuickItem *card = alice.find(u"waCallOverlay.card"_s, true);
        QVERIFY(card);
        QCOMPARE(card->width(), alice.window()->width());
        QCOMPARE(card->property("radius").toReal(), 0.0);
        QVERIFY(alice.screenshot(u"callWindow.whatsApp"_s));
        QVERIFY(alice.click(u"waCallOverlay.decline"_s));
        QTRY_COMPARE(wa->phase(), WaCallPhase::Idle);
        QTRY_VERIFY(!WindowService::instance()->inCallMode());
        // The decline reaches the bridge after the call went idle here.
        QTRY_COMPARE(m_service.control(u"bridge/calls"_s)[u"calls"_s].toArray().last()[u"state"_s].toString(),
                     u"ended"_s);
    }
};

QTEST_MAIN(CallScreensTest)
#include "tst_call_screens.moc"
