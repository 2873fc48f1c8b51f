// The snack bar's life: its timer, the persistent bar with an action, a newer bar replacing the one shown.
#include "snack_controller.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Drives a SnackController directly, with no window or QML scene: each test makes its own
// controller, shows a bar and reads its state back. Where an action matters, the options are a
// JavaScript object from a local QJSEngine, whose global `calls` counter records whether onAction
// ran. Closing by timer needs a running event loop, so those checks poll; the rest hold as soon as
// show() or trigger() returns.
class SnackControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closesAfterItsDuration_data();
    void closesAfterItsDuration();
    void persistentWaitsForItsAction();
    void newerBarReplacesTheShownOne();
    void dismissedBarIgnoresItsAction();
};

void SnackControllerTest::closesAfterItsDuration_data()
{
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<int>("duration");
    // No duration given must act like the explicit 4000 of the next row.
    QTest::newRow("default") << QVariantMap{} << 4000;
    QTest::newRow("4 s") << QVariantMap{{u"duration"_s, 4000}} << 4000;
    QTest::newRow("8 s") << QVariantMap{{u"duration"_s, 8000}} << 8000;
    QTest::newRow("short") << QVariantMap{{u"duration"_s, 60}} << 60;
}

void SnackControllerTest::closesAfterItsDuration()
{
    QFETCH(QVariantMap, options);
    QFETCH(int, duration);
    SnackController snack;
    snack.show(u"Profile link copied"_s, options);
    QVERIFY(snack.shown());
    QCOMPARE(snack.text(), u"Profile link copied"_s);
    // The 200 ms margin absorbs the time between show() and this read: for 8000, anything from
    // 7801 to 8000 passes.
    QVERIFY2(snack.remaining() > duration - 200 && snack.remaining() <= duration,
             qPrintable(QString::number(snack.remaining())));
    // Only the 60 ms row is waited out; the longer ones would hold up the run for seconds.
    if (duration <= 100)
        QTRY_VERIFY_WITH_TIMEOUT(!snack.shown(), 2000);
}

void SnackControllerTest::persistentWaitsForItsAction()
{
    // Declared before the controller, so destroyed after it: the callback's engine outlives the
    // controller that calls it.
    QJSEngine js;
    js.globalObject().setProperty(u"calls"_s, 0);
    const QJSValue options = js.evaluate(
        u"({persistent: true, color: '#B91C1C', actionText: 'Connect', actionColor: 'white',"
        " onAction: function () { calls += 1 }})"_s);
    SnackController snack;
    snack.show(u"Not sent: connect WhatsApp first"_s, options);
    QVERIFY(snack.shown());
    // -1 marks a bar with no timeout.
    QCOMPARE(snack.remaining(), -1);
    QCOMPARE(snack.color(), QColor(0xB9, 0x1C, 0x1C));
    QCOMPARE(snack.actionText(), u"Connect"_s);
    QCOMPARE(snack.actionColor(), QColor(Qt::white));

    snack.trigger();
    QVERIFY(!snack.shown());
    QCOMPARE(js.globalObject().property(u"calls"_s).toInt(), 1);
    // The first trigger closed the bar, so a second must leave the count at 1.
    snack.trigger();
    QCOMPARE(js.globalObject().property(u"calls"_s).toInt(), 1);
}

void SnackControllerTest::newerBarReplacesTheShownOne()
{
    QJSEngine js;
    js.globalObject().setProperty(u"calls"_s, 0);
    SnackController snack;
    snack.show(u"Not sent: no connection"_s,
               js.evaluate(u"({persistent: true, actionText: 'Connect', onAction: function () { calls += 1 }})"_s));
    const int first = snack.serial();
    // Undefined options: nothing of the earlier bar, neither action nor colour, may carry over.
    snack.show(u"Forwarded to Bob"_s, QJSValue());
    QVERIFY(snack.shown());
    QCOMPARE(snack.text(), u"Forwarded to Bob"_s);
    QCOMPARE(snack.actionText(), QString());
    QVERIFY(!snack.color().isValid());
    QVERIFY(snack.serial() > first);
    QVERIFY(snack.remaining() > 0); // the newer bar has its own timer, not the persistent one's lack of it
    snack.trigger();
    QCOMPARE(js.globalObject().property(u"calls"_s).toInt(), 0);
}

void SnackControllerTest::dismissedBarIgnoresItsAction()
{
    QJSEngine js;
    js.globalObject().setProperty(u"calls"_s, 0);
    SnackController snack;
    snack.show(u"x"_s, js.evaluate(u"({duration: 30, actionText: 'Undo', onAction: function () { calls += 1 }})"_s));
    // Here the timer closes the bar, not the action, so the later trigger must find nothing to
    // run.
    QTRY_VERIFY_WITH_TIMEOUT(!snack.shown(), 2000);
    snack.trigger();
    QCOMPARE(js.globalObject().property(u"calls"_s).toInt(), 0);
}

// The timers need an application's event loop, but no display.
QTEST_GUILESS_MAIN(SnackControllerTest)
#include "tst_snack_controller.moc"
