/*
 * Checks how a picture is broken into coloured particles and how these are drawn at a given time.
 * The tests follow the data: the grid step chosen for a size, the pixels kept, the particles built
 * from them, and the vertices of one frame. Random values come from seeded generators, so runs
 * repeat exactly, and the single particle of oneParticle() gives frames with known numbers.
 */
#include "dust_particles.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {

// One particle, for frames whose values can be worked out by hand.
DustData oneParticle(quint32 colour)
{
    // The delay of 0.1 and the life of 0.4 make it vanish at t = 0.5; the frame rows are placed
    // around these two times.
    DustData d;
    d.count = 1;
    d.x = {100};
    d.y = {50};
    d.colour = {colour};
    d.delay = {0.1f};
    d.life = {0.4f};
    d.drift = {100};
    d.rise = {-50};
    d.phase = {0};
    d.cell = 8;
    return d;
}

} // namespace

class DustParticlesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gridStep_data()
    {
        // The expected step is the smallest from 2 to 8 that gives at most 9000 cells, or 8 when
        // none does.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("step");
        QTest::newRow("default window: even 8 is too many") << 1240 << 780 << 8;
        QTest::newRow("600 x 400: 5 gives 9600, 6 gives 6600") << 600 << 400 << 6;
        // At step 1 this picture would have exactly 9000 cells, within the limit, so the row shows
        // that 2 is the lowest step.
        QTest::newRow("small picture") << 100 << 90 << 2;
        QTest::newRow("exactly 9000 at step 2") << 360 << 100 << 2;
        QTest::newRow("9050 at step 2") << 362 << 100 << 3;
        QTest::newRow("190 square: 9025 at step 2") << 190 << 190 << 3;
        // Step 7 gives 95 x 95 = 9025 cells, just over the limit.
        QTest::newRow("665 square reaches 8") << 665 << 665 << 8;
        QTest::newRow("huge") << 4000 << 3000 << 8;
    }
    void gridStep()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, step);
        QCOMPARE(dustGridStep(width, height), step);
    }

    void threshold_data()
    {
        // A pixel is kept when its alpha is at least 40 and at least one colour channel is below
        // 245.
        QTest::addColumn<QColor>("pixel");
        QTest::addColumn<bool>("kept");
        QTest::newRow("alpha 39") << QColor(10, 10, 10, 39) << false;
        QTest::newRow("alpha 40") << QColor(10, 10, 10, 40) << true;
        QTest::newRow("near-white 245,245,244") << QColor(245, 245, 244) << true;
        QTest::newRow("near-white 245,245,245") << QColor(245, 245, 245) << false;
        QTest::newRow("white") << QColor(255, 255, 255) << false;
        QTest::newRow("one dark channel") << QColor(255, 255, 0) << true;
        QTest::newRow("accent") << QColor(0xE8, 0x12, 0x35) << true;
    }
    void threshold()
    {
        QFETCH(QColor, pixel);
        QFETCH(bool, kept);
        QCOMPARE(dustKeepsPixel(pixel.red(), pixel.green(), pixel.blue(), pixel.alpha()), kept);
        // The same rule through a whole picture of that pixel.
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(pixel);
        QRandomGenerator random(7);
        // A 16 x 16 picture has step 2, hence 8 x 8 = 64 samples, and a uniform picture keeps all
        // of them or none.
        QCOMPARE(buildDust(picture, QSizeF(16, 16), random).count, kept ? 64 : 0);
    }

    void sampling_data()
    {
        // Samples start at pixel 0, so a partial last row counts: 780 / 8 = 97.5 gives 98 rows.
        // Positions and cell size are then scaled from the picture to the area.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("cell");
        QTest::addColumn<QPointF>("last");
        // 155 columns by 98 rows (0, 8, ..., 776).
        QTest::newRow("1240 x 780") << QSize(1240, 780) << QSizeF(1240, 780) << 155 * 98 << 8.0 << QPointF(1232, 776);
        // Step 6: 100 columns by 67 rows, drawn over an area twice as large.
        QTest::newRow("600 x 400 on 1200 x 800") << QSize(600, 400) << QSizeF(1200, 800) << 100 * 67 << 12.0
                                                 << QPointF(594 * 2, 396 * 2);
    }
    void sampling()
    {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, area);
        QFETCH(int, count);
        QFETCH(qreal, cell);
        QFETCH(QPointF, last);
        QImage image(picture, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0x11, 0x1B, 0x21));
        QRandomGenerator random(1);
        const DustData dust = buildDust(image, area, random);
        QCOMPARE(dust.count, count);
        QCOMPARE(dust.cell, cell);
        QCOMPARE(QPointF(dust.x.back(), dust.y.back()), last);
        QCOMPARE(dust.colour.front(), 0xFF111B21u);
    }

    void seededParticles()
    {
        QImage image(200, 120, QImage::Format_ARGB32);
        image.fill(Qt::black);
        // Equal seeds must reproduce the particles, and a different one must change them, which
        // shows that the generator passed in is really used.
        QRandomGenerator a(42), b(42), c(43);
        const DustData first = buildDust(image, QSizeF(200, 120), a);
        const DustData again = buildDust(image, QSizeF(200, 120), b);
        const DustData other = buildDust(image, QSizeF(200, 120), c);
        QCOMPARE(first.delay, again.delay);
        QCOMPARE(first.phase, again.phase);
        QVERIFY(first.delay != other.delay);

        const double diagonal = std::hypot(200.0, 120.0);
        for (int i = 0; i < first.count; ++i) {
            // The delay grows with the distance from (150, 60), three quarters across and halfway
            // down, plus a random part below 0.25. At that point the base is 0; at the top left
            // corner it is 161.6 / 233.2 x 0.55, about 0.38.
            const double base = std::hypot(first.x[i] - 150.0, first.y[i] - 60.0) / diagonal * 0.55;
            // The 1e-5 absorbs the difference between the stored float and this double
            // calculation.
            QVERIFY(first.delay[i] >= base - 1e-5 && first.delay[i] < base + 0.25 + 1e-5);
            QVERIFY(first.life[i] >= 0.35f && first.life[i] < 0.75f);
            QVERIFY(first.drift[i] >= 30 && first.drift[i] < 180);
            QVERIFY(first.rise[i] <= -10 && first.rise[i] > -130);
            QVERIFY(first.phase[i] >= 0 && first.phase[i] < 6.28f);
        }
    }

    void frame_data()
    {
        QTest::addColumn<float>("t");
        QTest::addColumn<int>("squares");
        QTest::addColumn<QPointF>("corner");
        QTest::addColumn<float>("side");
        QTest::addColumn<int>("alpha");
        QTest::newRow("before its delay: at rest") << 0.1f << 1 << QPointF(100, 50) << 8.0f << 200;
        // e = 0.2, l = 0.5, tau = 0.44: x + 44 + 4 sin 2.64, y - 22 - 8.8; alpha 100; side 8 x 0.725.
        QTest::newRow("half its life") << 0.3f << 1 << QPointF(100 + 44 + 4 * std::sin(2.64), 50 - 22 - 8.8)
                                       << 5.8f << 100;
        // Age 0.45 exceeds the life of 0.4, so no square is produced.
        QTest::newRow("past its life") << 0.55f << 0 << QPointF() << 0.0f << 0;
        QTest::newRow("beyond") << 1.0f << 0 << QPointF() << 0.0f << 0;
    }
    void frame()
    {
        QFETCH(float, t);
        QFETCH(int, squares);
        QFETCH(QPointF, corner);
        QFETCH(float, side);
        QFETCH(int, alpha);
        std::vector<QSGGeometry::ColoredPoint2D> vertices;
        QCOMPARE(dustFrame(oneParticle(0xC8FF8000u), t, vertices), squares);
        QCOMPARE(int(vertices.size()), squares * 6);
        // Without a square the vertex list is empty, and v[0] below would be out of range.
        if (!squares)
            return;
        const auto &v = vertices;
        QVERIFY(std::abs(v[0].x - corner.x()) < 1e-3 && std::abs(v[0].y - corner.y()) < 1e-3);
        // Two triangles covering the square.
        QVERIFY(std::abs(v[4].x - v[0].x - side) < 1e-4 && std::abs(v[4].y - v[0].y - side) < 1e-4);
        // Vertex 0 is the top left corner and 4 the opposite one; 1 lies on the top edge, 2 and 5
        // on the left edge.
        QCOMPARE(v[1].y, v[0].y);
        QCOMPARE(v[2].x, v[0].x);
        QCOMPARE(v[5].x, v[0].x);
        QCOMPARE(int(v[0].a), alpha);
        // Premultiplied for the vertex-colour material: R 255, G 128, B 0 at that alpha.
        QCOMPARE(int(v[0].r), (255 * alpha + 127) / 255);
        // Adding 127 before the integer division rounds to the nearest value: at alpha 100, 12927
        // / 255 gives 50.
        QCOMPARE(int(v[0].g), (128 * alpha + 127) / 255);
        QCOMPARE(int(v[0].b), 0);
        for (const auto &p : v)
            QCOMPARE(p.a, v[0].a);
    }

    void fadeRoundsHalvesAwayFromZeroAndEndsAtItsLife()
    {
        DustData dust = oneParticle(0xFF000000u);
        // 0, 0.25 and 0.5 are exact in binary, so the alpha falls exactly on a half and the second
        // call hits the end of the life exactly.
        dust.delay = {0};
        dust.life = {0.5f};
        std::vector<QSGGeometry::ColoredPoint2D> vertices;
        // alpha 255 x (1 - 0.5) = 127.5 rounds to 128.
        QCOMPARE(dustFrame(dust, 0.25f, vertices), 1);
        QCOMPARE(int(vertices[0].a), 128);
        // The end itself is excluded, and the vector still holding the previous six vertices must
        // come back empty.
        QCOMPARE(dustFrame(dust, 0.5f, vertices), 0);
        QVERIFY(vertices.empty());
    }
};

QTEST_GUILESS_MAIN(DustParticlesTest)
#include "tst_dust_particles.moc"
