// The call and window hooks driven through phase sequences of fake call controllers, against a recording window.
#include "core/state/call_window_hooks.h"
#include "navigation_fakes.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The text RecordingWindow::toast() logs for a ring: "toast:", the title, "|" and the body. The
// caller names come from FakeCalls::play(), so Ann and Zara must be changed in both places
// together.
const QString peerRing = u"toast:Ann is calling|Kestrivel voice call"_s;
const QString waRing = u"toast:Zara is calling|WhatsApp voice call"_s;

// The two controllers as the hooks read them.
struct FakeCalls
{
    CallWindowHooks::PeerCall peer;
    CallWindowHooks::WaCall wa;

    // The readers capture this and return a copy at each call, so the hooks see whatever play()
    // stored last. The FakeCalls must stay where it is for as long as the hooks may call them.
    void attach(CallWindowHooks &hooks)
    {
        hooks.setPeerCallReader([this] { return peer; });
        hooks.setWaCallReader([this] { return wa; });
    }

    // "peer:<phase>" or "wa:<phase>"; "peer:ringing" rings in, "peer:ringing-out" is an outgoing call ringing.
    void play(CallWindowHooks &hooks, const QString &step)
    {
        // Everything after the first colon, so "peer:ringing-out" gives "ringing-out".
        const QString phase = step.section(u':', 1);
        if (step.startsWith(u"peer:")) {
            // Both ringing names map to the same phase; only the outgoing flag set below tells
            // them apart.
            static const QHash<QString, CallPhase> phases{{u"idle"_s, CallPhase::Idle},
                                                          {u"calling"_s, CallPhase::Calling},
                                                          {u"ringing"_s, CallPhase::Ringing},
                                                          {u"ringing-out"_s, CallPhase::Ringing},
                                                          {u"connecting"_s, CallPhase::Connecting},
                                                          {u"connected"_s, CallPhase::Connected}};
            // In a helper, a failed QVERIFY2 returns from play() only: the test is marked as
            // failed, but its remaining steps still run. The message names the mistyped step.
            QVERIFY2(phases.contains(phase), qPrintable(step));
            peer.phase = phases.value(phase);
            // Connecting and connected leave the direction alone, so it carries over from the
            // earlier step: "peer:calling" then "peer:connected" is still an outgoing call.
            if (phase == u"calling" || phase == u"ringing-out")
                peer.outgoing = true;
            else if (phase == u"ringing" || phase == u"idle")
                peer.outgoing = false;
            peer.peerName = u"Ann"_s;
            // The hooks get no arguments and fetch the call through the reader, so the fields must
            // be set before this notice.
            hooks.onCallChanged();
        } else {
            static const QHash<QString, WaCallPhase> phases{{u"idle"_s, WaCallPhase::Idle},
                                                            {u"calling"_s, WaCallPhase::Calling},
                                                            {u"incoming"_s, WaCallPhase::Incoming},
                                                            {u"connected"_s, WaCallPhase::Connected}};
            QVERIFY2(phases.contains(phase), qPrintable(step));
            wa.phase = phases.value(phase);
            wa.peerName = u"Zara"_s;
            hooks.onWaCallChanged();
        }
    }
};

} // namespace

// Each test builds its own window, hooks and fake calls, plays steps into the hooks and compares
// the window's log. The second constructor argument is the delay before a ring is checked again:
// one hour keeps that check out of a test, 60 ms lets it happen.
class CallHooksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phaseSequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("edges"); // steps that changed a phase (or the peer call's direction)

        // Focus at the time of the ring picks the second entry: "front+top" when focused,
        // "callMode" when not. Waking comes before it and the toast after it in both cases.
        QTest::newRow("ring, focused: on top") << QStringList{u"peer:ringing"_s} << true
                                               << QStringList{u"wake"_s, u"front+top"_s, peerRing} << 1;
        QTest::newRow("ring, not focused: call window") << QStringList{u"peer:ringing"_s} << false
                                                        << QStringList{u"wake"_s, u"callMode"_s, peerRing} << 1;
        QTest::newRow("ringing, connecting, connected: on top until the end")
            << QStringList{u"peer:ringing"_s, u"peer:connecting"_s, u"peer:connected"_s, u"peer:idle"_s} << true
            << QStringList{u"wake"_s, u"front+top"_s, peerRing, u"releaseTop"_s, u"exitCallMode"_s} << 4;
        // Compared with the row above, skipping the connecting phase adds one "releaseTop", at the
        // answer. The end of the call then logs its own "releaseTop" and "exitCallMode".
        QTest::newRow("ringing straight to connected drops on-top")
            << QStringList{u"peer:ringing"_s, u"peer:connected"_s, u"peer:idle"_s} << true
            << QStringList{u"wake"_s, u"front+top"_s, peerRing, u"releaseTop"_s, u"releaseTop"_s, u"exitCallMode"_s} << 3;
        // Two notices but one edge: the second finds the phase already at ringing, so it adds
        // neither a log entry nor a changed signal.
        QTest::newRow("a second ringing notice rings once") << QStringList{u"peer:ringing"_s, u"peer:ringing"_s} << true
                                                            << QStringList{u"wake"_s, u"front+top"_s, peerRing} << 1;
        QTest::newRow("outgoing call never rings")
            << QStringList{u"peer:calling"_s, u"peer:ringing-out"_s, u"peer:connecting"_s, u"peer:connected"_s,
                           u"peer:idle"_s}
            << false << QStringList{u"releaseTop"_s, u"exitCallMode"_s} << 5;
        QTest::newRow("WhatsApp call rings, is answered and ends")
            << QStringList{u"wa:incoming"_s, u"wa:connected"_s, u"wa:idle"_s} << true
            << QStringList{u"wake"_s, u"front+top"_s, waRing, u"releaseTop"_s, u"releaseTop"_s, u"exitCallMode"_s} << 3;
        // A WhatsApp call logs "releaseTop" on connecting even though it never rang here, whereas
        // the outgoing peer call above logs it only at its end.
        QTest::newRow("outgoing WhatsApp call") << QStringList{u"wa:calling"_s, u"wa:connected"_s, u"wa:idle"_s} << true
                                                << QStringList{u"releaseTop"_s, u"releaseTop"_s, u"exitCallMode"_s} << 3;
        // The first "releaseTop" belongs to the WhatsApp call connecting, the last two entries to
        // the peer call ending. The WhatsApp call is still connected at that point and does not
        // hold them back.
        QTest::newRow("peer call ending during a WhatsApp call gives the window back")
            << QStringList{u"wa:connected"_s, u"peer:calling"_s, u"peer:connected"_s, u"peer:idle"_s} << true
            << QStringList{u"releaseTop"_s, u"releaseTop"_s, u"exitCallMode"_s} << 4;
        // The mirror case: "wa:connected" logs the first "releaseTop", "wa:idle" logs nothing
        // because the peer call is still on, and "peer:idle" logs the last two entries.
        QTest::newRow("WhatsApp call ending during a peer call does not")
            << QStringList{u"peer:calling"_s, u"peer:connected"_s, u"wa:calling"_s, u"wa:connected"_s, u"wa:idle"_s,
                           u"peer:idle"_s}
            << true << QStringList{u"releaseTop"_s, u"releaseTop"_s, u"exitCallMode"_s} << 6;
        QTest::newRow("idle notices while idle do nothing") << QStringList{u"peer:idle"_s, u"wa:idle"_s} << false
                                                            << QStringList{} << 0;
    }

    void phaseSequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, focused);
        QFETCH(QStringList, expected);
        QFETCH(int, edges);
        RecordingWindow window;
        window.isFocused = focused;
        CallWindowHooks hooks(&window, 1h);
        FakeCalls calls;
        calls.attach(hooks);
        // Created before the first step, so the count covers the whole sequence.
        QSignalSpy changed(&hooks, &CallWindowHooks::changed);
        for (const QString &step : steps)
            calls.play(hooks, step);
        // Compares the whole log, so an extra, missing or reordered window operation fails the
        // row.
        QCOMPARE(window.log, expected);
        // The state hears of phase edges only; a repeated phase is no change. The hooks keep what they saw last.
        QCOMPARE(changed.size(), edges);
        QCOMPARE(hooks.lastCallPhase(), calls.peer.phase);
        QCOMPARE(hooks.lastCallOutgoing(), calls.peer.outgoing);
        QCOMPARE(hooks.lastWaCallPhase(), calls.wa.phase);
    }

    // afterRing lists only what is logged after the three entries of the ring itself, whether by
    // thenStep or by the later check.
    void ringIsCheckedAgainLater_data()
    {
        QTest::addColumn<QString>("ring");     // "peer:ringing" or "wa:incoming"
        QTest::addColumn<bool>("focusedAtRing");
        QTest::addColumn<bool>("focusedLater");
        QTest::addColumn<QString>("thenStep"); // a step before the re-check, or empty
        QTest::addColumn<QStringList>("afterRing");

        QTest::newRow("focus lost while ringing") << u"peer:ringing"_s << true << false << QString()
                                                  << QStringList{u"callMode"_s};
        QTest::newRow("focus kept") << u"peer:ringing"_s << true << true << QString() << QStringList{};
        // The ring already logged one "callMode" because the window had no focus; the later check
        // logs a second one.
        QTest::newRow("still unfocused: asked again") << u"wa:incoming"_s << false << false << QString()
                                                      << QStringList{u"callMode"_s};
        // The answer logs "releaseTop" at once. The check then still finds a call and an unfocused
        // window, which gives "callMode".
        QTest::newRow("answered, focus lost: still a call") << u"peer:ringing"_s << true << false << u"peer:connected"_s
                                                            << QStringList{u"releaseTop"_s, u"callMode"_s};
        // Both entries come from the call ending. The later check finds no call and must not add
        // "callMode", although the window is unfocused.
        QTest::newRow("declined before") << u"peer:ringing"_s << true << false << u"peer:idle"_s
                                         << QStringList{u"releaseTop"_s, u"exitCallMode"_s};
    }

    void ringIsCheckedAgainLater()
    {
        QFETCH(QString, ring);
        QFETCH(bool, focusedAtRing);
        QFETCH(bool, focusedLater);
        QFETCH(QString, thenStep);
        QFETCH(QStringList, afterRing);
        RecordingWindow window;
        window.isFocused = focusedAtRing;
        CallWindowHooks hooks(&window, 60ms);
        FakeCalls calls;
        calls.attach(hooks);
        calls.play(hooks, ring);
        const qsizetype ringLog = window.log.size();
        // Three entries with or without focus: the wake, "front+top" or "callMode", and the toast.
        // The slice below relies on this count.
        QCOMPARE(ringLog, 3);
        window.isFocused = focusedLater;
        if (!thenStep.isEmpty())
            calls.play(hooks, thenStep);
        // Runs the event loop well past the 60 ms delay, so a row that expects nothing is compared
        // only after the check was due.
        QTest::qWait(200);
        QCOMPARE(window.log.mid(ringLog), afterRing);
    }

    void toastClickBringsTheWindowForward()
    {
        RecordingWindow window;
        CallWindowHooks hooks(&window, 1h);
        FakeCalls calls;
        calls.attach(hooks);
        calls.play(hooks, u"peer:ringing"_s);
        QCOMPARE(window.clicks.size(), 1);
        // Drops the entries of the ring, leaving only what the click does.
        window.log.clear();
        // The fake keeps each toast's callback in clicks; calling it stands for the user's click.
        window.clicks.first()();
        QCOMPARE(window.log, QStringList{u"front"_s}); // not always on top
    }

    void blurDuringACallOpensTheCallWindow_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no call") << QString() << QStringList{};
        QTest::newRow("peer call") << u"peer:calling"_s << QStringList{u"callMode"_s};
        QTest::newRow("WhatsApp call") << u"wa:calling"_s << QStringList{u"callMode"_s};
    }

    void blurDuringACallOpensTheCallWindow()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, expected);
        RecordingWindow window;
        CallWindowHooks hooks(&window, 1h);
        FakeCalls calls;
        calls.attach(hooks);
        if (!step.isEmpty())
            calls.play(hooks, step);
        window.log.clear();
        // The fake still reports focus here, so the expected "callMode" depends on the blur notice
        // and the running call, not on focused().
        hooks.onWindowBlur();
        QCOMPARE(window.log, expected);
    }
};

// Runs the tests with a QCoreApplication, which gives qWait() its event loop without needing a
// display. The moc include below is needed because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(CallHooksTest)
#include "tst_call_hooks.moc"
