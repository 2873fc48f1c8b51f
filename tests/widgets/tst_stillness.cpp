// A part counts as still only once nothing has moved or changed it for the settle time.
#include "lift_out.h"
#include "stillness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestStillness : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settlesOnceLeftAlone();
    void stirAndMoving_data();
    void stirAndMoving();
    void heldFromInsideItsPart_data();
    void heldFromInsideItsPart();
    void pointerMovesStir();
    void partGoneLeavesNoTrace();
};

void TestStillness::settlesOnceLeftAlone()
{
    Stillness calm;
    QVERIFY(!calm.still());
    calm.setSettle(20);
    QTRY_VERIFY(calm.still());
    QSignalSpy changes(&calm, &Stillness::stillChanged);
    QTest::qWait(60);
    QCOMPARE(changes.count(), 0);
}

void TestStillness::stirAndMoving_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stirred") << u"stirred"_s;
    QTest::newRow("moving") << u"moving"_s;
    QTest::newRow("watched item resized") << u"resized"_s;
}

void TestStillness::stirAndMoving()
{
    QFETCH(QString, how);
    const bool holdMoving = how == u"moving"_s;
    Stillness calm;
    QQuickItem watched;
    calm.setWatched(&watched);
    calm.setSettle(20);
    QTRY_VERIFY(calm.still());
    if (holdMoving)
        calm.setMoving(true);
    else if (how == u"resized"_s)
        watched.setWidth(120);
    else
        calm.stir();
    QVERIFY(!calm.still());
    if (holdMoving) {
        // However long a motion lasts, the part is drawn as it is until it ends and settles.
        QTest::qWait(100);
        QVERIFY(!calm.still());
        calm.setMoving(false);
        QVERIFY(!calm.still());
    }
    QTRY_VERIFY(calm.still());
}

// A part's Stillness is stirred and held by a list's inside it, and held while the focus is inside it; a list
// outside the part leaves it still. The list inside is never still itself.
void TestStillness::heldFromInsideItsPart_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inside");
    QTest::newRow("list inside scrolled") << u"scrolled"_s << true;
    QTest::newRow("list inside moving") << u"moving"_s << true;
    QTest::newRow("focus inside") << u"focus"_s << true;
    QTest::newRow("list outside scrolled") << u"scrolled"_s << false;
    QTest::newRow("focus outside") << u"focus"_s << false;
}

void TestStillness::heldFromInsideItsPart()
{
    QFETCH(QString, how);
    QFETCH(bool, inside);
    QQuickWindow window;
    QQuickItem part(window.contentItem());
    QQuickItem elsewhere(window.contentItem());
    QQuickItem box(inside ? &part : &elsewhere);
    QQuickItem list(&box);
    list.setFlag(QQuickItem::ItemIsFocusScope);
    Stillness outer;
    outer.setPart(&part);
    Stillness inner;
    inner.setWatched(&list);
    outer.setSettle(20);
    inner.setSettle(20);
    if (how == u"focus"_s) {
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QTRY_VERIFY(outer.still());
    // Inside the part, the list is kept in the part's picture, not in one of its own.
    QTRY_COMPARE(inner.still(), !inside);

    if (how == u"scrolled"_s)
        list.setHeight(40);
    else if (how == u"moving"_s)
        inner.setMoving(true);
    else
        list.forceActiveFocus();
    if (!inside) {
        QTest::qWait(60);
        QVERIFY(outer.still());
        return;
    }
    QVERIFY(!outer.still());
    if (how != u"scrolled"_s) {
        // Held for as long as the list moves or the focus stays.
        QTest::qWait(100);
        QVERIFY(!outer.still());
        if (how == u"moving"_s)
            inner.setMoving(false);
        else
            list.setFocus(false);
    }
    QTRY_VERIFY(outer.still());
}

// The pointer at the same place again (a hover sent again for a frame) leaves the part still; a move stirs it.
void TestStillness::pointerMovesStir()
{
    Stillness calm;
    calm.setSettle(20);
    calm.setPointer({10, 10});
    QTRY_VERIFY(calm.still());
    calm.setPointer({10, 10});
    QVERIFY(calm.still());
    calm.setPointer({11, 10});
    QVERIFY(!calm.still());
    QTRY_VERIFY(calm.still());
}

// A part destroyed before the Stillness and the LiftHost kept for it: a new item made where it was is no one's
// part, so its lists stir nothing and nothing is lifted out of it.
void TestStillness::partGoneLeavesNoTrace()
{
    alignas(QQuickItem) unsigned char slot[sizeof(QQuickItem)];
    Stillness outer;
    LiftHost host;
    auto *part = new (slot) QQuickItem;
    outer.setPart(part);
    host.setOver(part);
    part->~QQuickItem();
    QVERIFY(!outer.part() && !host.over());

    auto *again = new (slot) QQuickItem;
    QCOMPARE(LiftHost::around(again), nullptr);
    QQuickItem list;
    list.setParentItem(again);
    Stillness inner;
    inner.setWatched(&list);
    outer.setSettle(20);
    inner.setSettle(20);
    QTRY_VERIFY(outer.still() && inner.still());
    list.setHeight(40);
    QVERIFY(outer.still());
    QVERIFY(!inner.still());
    list.setParentItem(nullptr);
    again->~QQuickItem();
}

QTEST_MAIN(TestStillness)
#include "tst_stillness.moc"
