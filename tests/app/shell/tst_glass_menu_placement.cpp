// Where the frosted menu opens, in a 1240 x 780 window unless a case says otherwise.
#include "glass_menu_placement.h"

#include <QTest>

// Checks placeGlassMenu against a table of anchors and expected places, then with anchors made
// from a point. The expected edge is the menu's top when it opens downwards and its bottom when it
// opens upwards.
class GlassMenuPlacementTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placement_data();
    void placement();
    void pointAnchor();
};

void GlassMenuPlacementTest::placement_data()
{
    // The first five columns are the arguments, the last three the results. Values streamed into a
    // row must have exactly the column's type, hence 252.0 rather than 252 for a qreal.
    QTest::addColumn<QRectF>("anchor");
    QTest::addColumn<QList<bool>>("subtitles");
    QTest::addColumn<bool>("alignRight");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<qreal>("left");
    QTest::addColumn<qreal>("edge");
    QTest::addColumn<bool>("upwards");

    const QSizeF window(1240, 780);
    // A height of 8 plus 50 for each entry: 8 + 3 * 50 = 158.
    const QList<bool> three{false, false, false}; // h = 158

    QTest::newRow("room below: downwards, 6 under the anchor")
        << QRectF(100, 50, 40, 40) << three << false << 252.0 << window << 100.0 << 96.0 << false;
    // The anchor's right edge less the menu's width: 400 + 40 - 252 = 188.
    QTest::newRow("alignRight: right edges line up")
        << QRectF(400, 50, 40, 40) << three << true << 252.0 << window << 188.0 << 96.0 << false;
    // Below, the menu would end at 700 + 40 + 6 + 158 = 904, past the limit of 768.
    QTest::newRow("near the bottom with room above: upwards, bottom 6 above the anchor")
        << QRectF(100, 700, 40, 40) << three << false << 252.0 << window << 100.0 << 694.0 << true;
    QTest::newRow("upwards and alignRight")
        << QRectF(600, 700, 40, 40) << three << true << 252.0 << window << 388.0 << 694.0 << true;
    // c + h = 611 + 158 = 769 > 780 - 12, with room above; one pixel less and it just fits below.
    QTest::newRow("just overflows below")
        << QRectF(100, 574, 40, 31) << three << false << 252.0 << window << 100.0 << 568.0 << true;
    // The top is 574 + 30 + 6 = 610 and the end 610 + 158 = 768, which is 780 - 12: reaching the
    // limit still counts as fitting.
    QTest::newRow("ends exactly at the bottom margin: downwards")
        << QRectF(100, 574, 40, 30) << three << false << 252.0 << window << 100.0 << 610.0 << false;
    // Above: anchor top - 6 - h must be more than 24, strictly.
    QTest::newRow("exactly 24 free above: downwards, past the bottom")
        << QRectF(100, 188, 40, 560) << three << false << 252.0 << window << 100.0 << 754.0 << false;
    // Twelve entries make 8 + 12 * 50 = 608, more than the 150 above the anchor, so the menu stays
    // at 150 + 500 + 6 = 656 and runs past the bottom.
    QTest::newRow("fits neither below nor above: downwards")
        << QRectF(100, 150, 40, 500) << QList<bool>(12, false) << false << 232.0 << window << 100.0 << 656.0 << false;
    // The left is capped at 1240 - 10 - 232 = 998.
    QTest::newRow("right edge: moved left, 10 inside")
        << QRectF(1200, 50, 1, 1) << three << false << 232.0 << window << 998.0 << 57.0 << false;
    QTest::newRow("left edge: 10 inside")
        << QRectF(2, 50, 1, 1) << three << false << 232.0 << window << 10.0 << 57.0 << false;
    // Lining up the right edges would give 20 + 40 - 252 = -192, so the left margin of 10 wins.
    QTest::newRow("alignRight past the left edge")
        << QRectF(20, 50, 40, 40) << three << true << 252.0 << window << 10.0 << 96.0 << false;
    QTest::newRow("narrow window, forward menu")
        << QRectF(800, 50, 1, 1) << three << false << 280.0 << QSizeF(820, 780) << 530.0 << 57.0 << false;
    // Subtitled entries count 72 and others 50, whatever their real height: 8 + 72 + 50 = 130.
    QTest::newRow("subtitles counted at 72: overflow by one")
        << QRectF(100, 500, 40, 133) << QList<bool>{true, false} << false << 252.0 << window << 100.0 << 494.0 << true;
    // From 500 + 132 + 6 = 638 the menu ends at 768, just inside; the row before is one pixel
    // lower and flips.
    QTest::newRow("subtitles counted at 72: fits")
        << QRectF(100, 500, 40, 132) << QList<bool>{true, false} << false << 252.0 << window << 100.0 << 638.0 << false;
    // An empty menu still has a height to place: 766 + 8 = 774 is past 768, so it opens upwards.
    QTest::newRow("no entries: 8 high")
        << QRectF(100, 740, 40, 20) << QList<bool>{} << false << 252.0 << window << 100.0 << 734.0 << true;
}

void GlassMenuPlacementTest::placement()
{
    QFETCH(QRectF, anchor);
    QFETCH(QList<bool>, subtitles);
    QFETCH(bool, alignRight);
    QFETCH(qreal, width);
    QFETCH(QSizeF, window);
    const GlassMenuPlacement p = placeGlassMenu(anchor, subtitles, alignRight, width, window);
    // QTEST compares with the named column of the current row, so these names must match those in
    // placement_data.
    QTEST(p.left, "left");
    QTEST(p.edge, "edge");
    QTEST(p.upwards, "upwards");
}

// A menu at a point: its top 1 px below the point downwards, its bottom 12 px above it upwards.
void GlassMenuPlacementTest::pointAnchor()
{
    const QList<bool> two{false, false};
    const GlassMenuPlacement down = placeGlassMenu(glassMenuPointAnchor(300, 200), two, false, 232, {1240, 780});
    QCOMPARE(down.upwards, false);
    QCOMPARE(down.edge, 201.0);
    QCOMPARE(down.left, 300.0);
    // Two entries are 108 high, so from 701 the menu would end at 809; upwards its bottom is 700 -
    // 12 = 688.
    const GlassMenuPlacement up = placeGlassMenu(glassMenuPointAnchor(300, 700), two, false, 232, {1240, 780});
    QCOMPARE(up.upwards, true);
    QCOMPARE(up.edge, 688.0);
}

// The cases pass plain geometry values, so no application object is created.
QTEST_APPLESS_MAIN(GlassMenuPlacementTest)
#include "tst_glass_menu_placement.moc"
