// A part counts as still only once nothing has moved or changed it for the settle time.
#include "stillness.h"

#include <QQuickItem>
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

QTEST_GUILESS_MAIN(TestStillness)
#include "tst_stillness.moc"
