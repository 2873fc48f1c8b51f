/*
 * Drives a WindowService through a fake window and a fake notifier, and checks the calls it makes,
 * the state it reports and the callbacks it fires. Tests call the service's coroutines through
 * QCoro::waitFor, so each has finished before its effects are checked, and raise window events by
 * emitting the fake window's signals. The fakes' fields work both ways: a test sets them to stage
 * a window state or a refusal, then reads them back as the outcome. Many tests clear the window's
 * call log after set-up, so that a later comparison covers just the step under test.
 */
#include "core/system/window_service.h"
#include "support/fake_desktop_notifications.h"
#include "support/fake_window_control.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class WindowServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeWindowControl> m_window;
    std::unique_ptr<FakeDesktopNotifications> m_notifier;
    // Declared after the fakes because it is given raw pointers to them: members are destroyed in
    // reverse order, so the service goes first here too.
    std::unique_ptr<WindowService> m_service;
    int m_changed = 0;
    int m_blurs = 0;

    // Runs the service's set-up, then empties the log of the calls that made, so a test can
    // compare the log with exactly what follows.
    void initService()
    {
        QCoro::waitFor(m_service->init());
        m_window->log.clear();
    }

    // The tests look at the window right after this returns, without turning the event loop, so
    // the service has to react within the emit.
    void emitClose() { Q_EMIT m_window->closeRequested(); }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so counters, logs and staged
    // failures never carry over. The service's own init() is left to the tests, since some must
    // stage a window state or a failure before it runs.
    void init()
    {
        m_window = std::make_unique<FakeWindowControl>();
        m_notifier = std::make_unique<FakeDesktopNotifications>();
        m_service = std::make_unique<WindowService>(m_window.get(), m_notifier.get());
        m_changed = 0;
        m_blurs = 0;
        m_service->onChanged = [this] { ++m_changed; };
        m_service->onBlur = [this] { ++m_blurs; };
    }

    void cleanup()
    {
        // The service holds raw pointers to both fakes, so it has to go before them.
        m_service.reset();
        m_notifier.reset();
        m_window.reset();
    }

    void initPreparesTheWindowInOrder()
    {
        // All three states are set at once so that leaving full screen, unmaximising and restoring
        // each have something to undo.
        m_window->fullScreen = true;
        m_window->maximized = true;
        m_window->minimizedState = true;
        QCoro::waitFor(m_service->init());
        // The whole log is compared, so a missing, extra or reordered call fails the test. Closing
        // is intercepted last, after the window is shown and focused.
        QCOMPARE(m_window->log,
                 (QStringList{u"ensureInitialized"_s, u"waitUntilReadyToShow"_s, u"setFullScreen"_s, u"unmaximize"_s,
                              u"restore"_s, u"setMinimumSize"_s, u"setTitle"_s, u"show"_s, u"focus"_s,
                              u"setPreventClose"_s}));
        QVERIFY(m_service->ready());
        QCOMPARE(m_window->minimumSize, QSize(420, 560));
        QCOMPARE(m_window->title, u"Kestrivel"_s);
        QVERIFY(m_window->preventClose);
        QCOMPARE(m_notifier->setupCalls, QStringList{u"Kestrivel/requireCreate"_s});
    }

    // A failed window set-up leaves the service inert for the window, but notifications still work.
    void failedWindowSetUp_data()
    {
        // Each name serves twice: it selects the call the fake refuses and it appears in the
        // expected debug message. The rows reach from the first set-up call to the last, so even a
        // failure at setPreventClose must leave the service not ready.
        QTest::addColumn<QString>("step");
        QTest::newRow("not initialised") << u"ensureInitialized"_s;
        QTest::newRow("never ready") << u"waitUntilReadyToShow"_s;
        QTest::newRow("title") << u"setTitle"_s;
        QTest::newRow("intercepted close") << u"setPreventClose"_s;
    }

    void failedWindowSetUp()
    {
        QFETCH(QString, step);
        m_window->failing.insert(step);
        // Has to be registered before init() runs. It also acts as a check, because Qt Test fails
        // the test if the message never comes.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(u"[WIN] init failed: "_s + step + u" failed"_s));
        QCoro::waitFor(m_service->init());
        QVERIFY(!m_service->ready());
        QCOMPARE(m_notifier->setupCalls.size(), 1);

        // Drops the calls made before the failure, so the empty log below proves that these three
        // methods left the window alone.
        m_window->log.clear();
        QCoro::waitFor(m_service->bringToFront(true));
        QCoro::waitFor(m_service->enterCallMode());
        QCoro::waitFor(m_service->releaseTop());
        QCOMPARE(m_window->log, QStringList());
        QVERIFY(!m_service->inCallMode());
        QCOMPARE(m_changed, 0);

        bool clicked = false;
        m_service->toast(u"Title"_s, u"Body"_s, [&] { clicked = true; });
        QCOMPARE(m_notifier->shown.size(), 1);
        m_notifier->click(m_notifier->shown.first().key);
        // The action may run only after the event loop turns, so this polls instead of checking
        // once.
        QTRY_VERIFY(clicked);
    }

    void failedNotifierSetUpIsReported()
    {
        m_notifier->failSetup = u"no daemon"_s;
        QTest::ignoreMessage(QtDebugMsg, "[WIN] notifier setup failed: no daemon");
        QCoro::waitFor(m_service->init());
        // Unlike a window failure, a notifier failure does not keep the service from becoming
        // ready.
        QVERIFY(m_service->ready());
    }

    void toastClickRunsItsOwnAction()
    {
        initService();
        QStringList clicked;
        m_service->toast(u"A"_s, u"a"_s, [&] { clicked << u"A"_s; });
        m_service->toast(u"B"_s, u"b"_s, [&] { clicked << u"B"_s; });
        m_service->toast(u"C"_s, u"c"_s);
        QCOMPARE(m_notifier->shown.size(), 3);
        QVERIFY(m_notifier->shown[0].key != m_notifier->shown[1].key);
        QCOMPARE(m_notifier->shown[2].key, QString()); // nothing to run on click
        m_notifier->click(m_notifier->shown[1].key);
        m_notifier->click(m_notifier->shown[1].key); // a second click runs nothing more
        QTRY_COMPARE(clicked, QStringList{u"B"_s});
        // QTRY_COMPARE stops at the first match, so a second run arriving late would go unseen
        // without this wait.
        QTest::qWait(20);
        QCOMPARE(clicked, QStringList{u"B"_s});
    }

    void toastFailureIsSwallowed()
    {
        initService();
        m_notifier->failShow = u"refused"_s;
        // toast() hands back no result here; the refusal must simply not reach the caller, and
        // nothing is recorded as shown.
        m_service->toast(u"T"_s, u"B"_s, [] {});
        QCOMPARE(m_notifier->shown.size(), 0);
    }

    void closeMinimisesAndHintsOnce()
    {
        initService();
        emitClose();
        QVERIFY(m_window->minimizedState);
        QVERIFY(!m_window->destroyedState);
        QVERIFY(!m_service->focused());
        QVERIFY(m_service->closeHintShown());
        QCOMPARE(m_notifier->shown.size(), 1);
        QCOMPARE(m_notifier->shown[0].title, u"Kestrivel is still running"_s);
        QCOMPARE(m_notifier->shown[0].body,
                 u"You will get messages and calls. To close it fully, use Settings \u2192 Quit Kestrivel."_s);

        // Stands for the user bringing the window back. The second close must minimise it again,
        // while the count of notifications stays at 1.
        m_window->minimizedState = false;
        emitClose();
        QVERIFY(m_window->minimizedState);
        QCOMPARE(m_notifier->shown.size(), 1);
    }

    void quitThenCloseDestroys()
    {
        initService();
        QCoro::waitFor(m_service->quit());
        QVERIFY(m_service->quitting());
        // The interception is lifted before the window is destroyed.
        QCOMPARE(m_window->log, (QStringList{u"setPreventClose"_s, u"destroy"_s}));
        QVERIFY(!m_window->preventClose);

        m_window->log.clear();
        // Once quitting, a close request destroys the window instead of minimising it, and no hint
        // is shown.
        emitClose();
        QCOMPARE(m_window->log, QStringList{u"destroy"_s});
        QVERIFY(!m_window->minimizedState);
        QCOMPARE(m_notifier->shown.size(), 0);
    }

    void callModeEnteredTwiceKeepsTheFirstBounds()
    {
        initService();
        const QRect normal(100, 80, 1000, 700);
        m_window->geometry = normal;
        m_window->visible = true;

        QCoro::waitFor(m_service->enterCallMode());
        QVERIFY(m_service->inCallMode());
        QCOMPARE(m_service->savedBounds(), std::optional<QRect>(normal));
        // The normal minimum of 420 by 560 exceeds the 356 by 468 call window in both directions,
        // so it has to drop for the window to shrink.
        QCOMPARE(m_window->minimumSize, QSize(300, 400));
        QCOMPARE(m_window->geometry.size(), QSize(356, 468));
        // The call window sits in the screen's bottom right corner. On a 1920 by 1080 screen at
        // the origin, its top left would be at (1564, 612).
        QCOMPARE(m_window->geometry.bottomRight(), m_window->screen.bottomRight());
        QVERIFY(m_window->alwaysOnTop);
        QCOMPARE(m_changed, 1);

        // The user moves the call window, minimises it, and a second ring enters call mode again.
        m_window->geometry.moveTo(5, 5);
        m_window->minimizedState = true;
        m_window->alwaysOnTop = false;
        QCoro::waitFor(m_service->enterCallMode());
        // Had the second entry saved the bounds again, they would be the small call window at (5,
        // 5), and leaving call mode would restore that instead of the normal window.
        QCOMPARE(m_service->savedBounds(), std::optional<QRect>(normal));
        QVERIFY(!m_window->minimizedState);
        QVERIFY(m_window->alwaysOnTop);
        // The mode did not change, so onChanged is not called again, although the window was
        // restored and pinned once more.
        QCOMPARE(m_changed, 1);

        QCoro::waitFor(m_service->exitCallMode());
        QVERIFY(!m_service->inCallMode());
        QCOMPARE(m_window->geometry, normal);
        QCOMPARE(m_window->minimumSize, QSize(420, 560));
        QVERIFY(!m_window->alwaysOnTop);
        QCOMPARE(m_changed, 2);
    }

    void exitCallModeOutsideCallModeDoesNothing()
    {
        initService();
        QCoro::waitFor(m_service->exitCallMode());
        QCOMPARE(m_window->log, QStringList());
        QCOMPARE(m_changed, 0);
    }

    // Call mode is entered and left even when the window refuses part of it.
    void callModeFlagsSurviveFailingSteps()
    {
        initService();
        m_window->visible = true;
        m_window->failing = {u"setSize"_s, u"setBounds"_s};
        QCoro::waitFor(m_service->enterCallMode());
        QVERIFY(m_service->inCallMode());
        QCOMPARE(m_changed, 1);
        QVERIFY(!m_window->log.contains(u"setAlwaysOnTop"_s)); // the block ended at the failing step
        QCoro::waitFor(m_service->exitCallMode());
        QVERIFY(!m_service->inCallMode());
        // Each transition is still reported once, so a listener stays in step with inCallMode()
        // despite the refused calls.
        QCOMPARE(m_changed, 2);
    }

    void bringToFront_data()
    {
        QTest::addColumn<bool>("alwaysOnTop");
        QTest::addColumn<bool>("pinned"); // by call mode beforehand
        QTest::addColumn<bool>("pinnedAfter");
        QTest::newRow("plain") << false << false << false;
        QTest::newRow("plain keeps the call window pinned") << false << true << true;
        QTest::newRow("on top") << true << false << true;
    }

    void bringToFront()
    {
        QFETCH(bool, alwaysOnTop);
        QFETCH(bool, pinned);
        initService();
        if (pinned)
            QCoro::waitFor(m_service->enterCallMode());
        // Set after call mode is entered, because entering it restores a minimised window.
        m_window->minimizedState = true;
        m_window->visible = false;
        // Entering call mode pins the window itself; without this, that setAlwaysOnTop call would
        // be counted against bringToFront below.
        m_window->log.clear();
        QCoro::waitFor(m_service->bringToFront(alwaysOnTop));
        QVERIFY(!m_window->minimizedState);
        QVERIFY(m_window->visible);
        QTEST(m_window->alwaysOnTop, "pinnedAfter");
        // A false argument means leaving the pin alone, not removing it: in the second row the
        // window stays pinned with no setAlwaysOnTop call.
        QCOMPARE(m_window->log.contains(u"setAlwaysOnTop"_s), alwaysOnTop);
        QCOMPARE(m_window->log.last(), u"focus"_s);
    }

    void releaseTopKeepsCallMode()
    {
        initService();
        QCoro::waitFor(m_service->enterCallMode());
        QCoro::waitFor(m_service->releaseTop());
        QVERIFY(!m_window->alwaysOnTop);
        // Only the pin is dropped; leaving call mode takes exitCallMode().
        QVERIFY(m_service->inCallMode());
    }

    void focusFollowsWindowEvents()
    {
        QVERIFY(m_service->focused()); // from construction, before any event
        initService();
        QVERIFY(m_service->focused());
        Q_EMIT m_window->blurred();
        QVERIFY(!m_service->focused());
        QCOMPARE(m_blurs, 1);
        Q_EMIT m_window->focused();
        QVERIFY(m_service->focused());
        Q_EMIT m_window->minimized();
        QVERIFY(!m_service->focused());
        Q_EMIT m_window->restored();
        QVERIFY(m_service->focused());
        // Minimising clears focused() but does not count as a blur, so only the blurred signal
        // above has run onBlur.
        QCOMPARE(m_blurs, 1);
    }
};

// The fakes need no display, but the coroutine waits and the QTRY checks need an event loop, which
// a QCoreApplication provides.
QTEST_GUILESS_MAIN(WindowServiceTest)
#include "tst_window_service.moc"
