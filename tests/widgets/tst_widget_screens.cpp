// Every shared element in a real window through the harness: rendered without a QML warning, a few pixels
// checked, and one picture each for scripts/screens.
#include "avatar_look.h"
#include "decorative_art.h"
#include "dust_transition.h"
#include "shared_picture.h"
#include "soft_shadow.h"
#include "photo_cache.h"
#include "qr_read.h"
#include "scripted_http_server.h"
#include "support/screen_test.h"

#include <algorithm>
#include <utility>
#include <QBuffer>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>


using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

QUrl gallery(const char *file)
{
    return QUrl::fromLocalFile(QStringLiteral(KESTRIVEL_SCREENS_QML "/") + QLatin1String(file));
}

QColor over(QColor colour, qreal alpha, QColor base)
{
    return QColor::fromRgbF(colour.redF() * alpha + base.redF() * (1 - alpha),
                            colour.greenF() * alpha + base.greenF() * (1 - alpha),
                            colour.blueF() * alpha + base.blueF() * (1 - alpha));
}

bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QByteArray png(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace

class WidgetScreensTest : public QObject
{
    Q_OBJECT

    ScreenHarness m_h;
    QTemporaryDir m_photos;
    std::unique_ptr<PhotoCache> m_cache;
    ScriptedHttpServer m_server;

    QPoint centre(const QString &name)
    {
        QQuickItem *item = m_h.find(name);
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    }
    QPoint at(const QString &name, QPointF local)
    {
        QQuickItem *item = m_h.find(name);
        return item ? item->mapToScene(local).toPoint() : QPoint();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_cache = std::make_unique<PhotoCache>(PhotoCache::Timings{}, m_photos.path() + u"/photos"_s);
        PhotoCache::setInstance(m_cache.get());
        QVERIFY(m_server.listen());
        QVERIFY(m_h.start({.root = false}));
    }
    void cleanupTestCase()
    {
        PhotoCache::setInstance(nullptr);
    }

    void avatars()
    {
        auto photo = ScriptedHttpServer::Reply::text(200, "image/png", png(QColor(0x20, 0x40, 0xF0), {300, 200}));
        photo.path = "/p/1.png";
        m_server.enqueue(photo);
        m_server.setFallback(ScriptedHttpServer::Reply::text(404, "text/plain", "none"));
        QVERIFY(m_h.showComponent(gallery("Avatars.qml"), {{u"photo"_s, m_server.origin() + u"/p/1.png"_s},
                                     {u"missing"_s, m_server.origin() + u"/p/404.png"_s}}));
        const QColor pageColour(0xF6, 0xF7, 0xFB);
        // Downloaded through the photo cache, whose own tries last up to 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(near(m_h.grab().pixelColor(centre(u"avatars.photo"_s)), QColor(0x20, 0x40, 0xF0)), 20000);
        const QImage image = m_h.grab();
        // Letter circles: the palette colour at 16 % on the page, near the rim where the letter is not.
        QVERIFY(near(image.pixelColor(at(u"avatars.anna"_s, {6, 32})), over(AvatarRules().colorOf(u"Anna"_s), 0.16, pageColour)));
        QVERIFY(near(image.pixelColor(at(u"avatars.empty"_s, {6, 32})), over(QColor(0xE8, 0x12, 0x35), 0.16, pageColour)));
        // The photo is cut round: its box's corner shows the page.
        QCOMPARE(image.pixelColor(at(u"avatars.photo"_s, {3, 3})), pageColour);
        QVERIFY(near(image.pixelColor(centre(u"avatars.dot"_s) + QPoint(24 - 1 - 7, 24 - 1 - 7)), QColor(0x34, 0xC7, 0x59), 8));
        // The missing photo leaves the letter circle.
        const QColor zed = AvatarRules().colorOf(u"Zed"_s);
        QVERIFY(near(image.pixelColor(at(u"avatars.missing"_s, {3, 16})), over(zed, 0.16, pageColour)));
        // The WhatsApp channel's badge: green round its white bubble.
        QVERIFY(near(image.pixelColor(at(u"avatars.badge"_s, {10, 32})), QColor(0x2B, 0xAA, 0x5E), 4));
        QCOMPARE(image.pixelColor(at(u"avatars.badge"_s, {32, 20})), QColor(Qt::white));
        QVERIFY(m_h.screenshot(u"widgets-avatars"_s));

        // Built again (a list scrolled back), the known photo is there in the first frame, with no request.
        const auto requests = m_server.requests().size();
        QVERIFY(m_h.showComponent(gallery("Avatars.qml"), {{u"photo"_s, m_server.origin() + u"/p/1.png"_s}}));
        QQuickItem *cached = m_h.find(u"avatars.photo"_s)->findChild<QQuickItem *>(u"avatar.photo"_s);
        QVERIFY(cached);
        QVERIFY(cached->property("shown").toBool());
        QVERIFY(near(m_h.grab().pixelColor(centre(u"avatars.photo"_s)), QColor(0x20, 0x40, 0xF0)));
        QCOMPARE(m_server.requests().size(), requests);
    }

    void loading()
    {
        QVERIFY(m_h.showComponent(gallery("Loading.qml")));
        const QColor pageColour(0xF6, 0xF7, 0xFB);
        const QColor accent(0xE8, 0x12, 0x35);
        // The small indicator only for a stroke up to 2.5.
        QCOMPARE(m_h.find(u"loading.spinner"_s)->width(), 24.0);
        QCOMPARE(m_h.find(u"loading.spinnerSmall"_s)->width(), 14.0);
        QCOMPARE(m_h.find(u"loading.spinnerThick"_s)->width(), 24.0);
        QTest::qWait(150);
        const QImage image = m_h.grab();
        QVERIFY(m_h.screenshot(u"widgets-loading"_s));

        // Rings of 36 with a stroke of 4: 1.4 is a full turn, -0.2 none, 0.5 the right half over the track.
        for (const QPointF p : {QPointF(18, 2), QPointF(34, 18), QPointF(18, 34), QPointF(2, 18)}) {
            QVERIFY(near(image.pixelColor(at(u"loading.ringFull"_s, p)), accent, 10));
            QCOMPARE(image.pixelColor(at(u"loading.ringEmpty"_s, p)), pageColour);
        }
        QVERIFY(near(image.pixelColor(at(u"loading.ringHalf"_s, {34, 18})), accent, 10));
        QVERIFY(near(image.pixelColor(at(u"loading.ringHalf"_s, {2, 18})), over(accent, 0.12, pageColour), 4));

        // The ring is the outer 2.5 of the circle: the seen one the divider's colour, the unseen one sweeps
        // colours and turns.
        QVERIFY(near(image.pixelColor(at(u"loading.storySeen"_s, {1.2, 28.5})), QColor(0xE4, 0xE7, 0xEB), 6));
        const QColor swept = image.pixelColor(at(u"loading.storyUnseen"_s, {1.2, 28.5}));
        QVERIFY2(swept.red() > 150 && swept.saturation() > 100, qPrintable(swept.name()));
        QTRY_VERIFY(m_h.grab().pixelColor(at(u"loading.storyUnseen"_s, {1.2, 28.5})) != swept);

        // The unseen dot of the statuses icon, 1 px beyond its top right corner.
        QVERIFY(near(image.pixelColor(at(u"loading.updatesActive"_s, {26 + 1 - 4.5, -1 + 4.5})), accent, 10));
        QVERIFY(!m_h.findAll(u"updatesIcon.unseen"_s).first()->isVisible());

        // Both channels' first texts; the placeholder circles in black at 5 to 12 %.
        const auto firsts = m_h.findAll(u"chatListLoading.message0"_s);
        QCOMPARE(firsts.size(), 2);
        QCOMPARE(firsts[0]->property("text").toString(), u"Loading your chats"_s);
        QCOMPARE(firsts[1]->property("text").toString(), u"Syncing your WhatsApp chats"_s);
        const int grey = image.pixelColor(at(u"loading.skeleton"_s, {18 + 25, 10 + 25})).red();
        QVERIFY2(grey >= 222 && grey <= 243, qPrintable(QString::number(grey)));
        QVERIFY(m_h.screenshot(u"widgets-loading"_s));

        // The message steps after 3 s.
        QTRY_COMPARE_WITH_TIMEOUT(firsts[0]->opacity(), 0.0, 5000);
        QCOMPARE(m_h.findAll(u"chatListLoading.message1"_s).first()->opacity(), 1.0);
    }

    void qrCodes()
    {
        const QString text = u"https://kestrivel.net/s/alice"_s;
        QVERIFY(m_h.showComponent(gallery("Qr.qml"), {{u"text"_s, text}}));
        QTest::qWait(100);
        const QImage image = m_h.grab();
        const auto region = [&](const QString &name) {
            QQuickItem *item = m_h.find(name);
            return image.copy(item->mapRectToScene(item->boundingRect()).toRect());
        };
        const QrRead medium = readQr(region(u"qr.medium"_s));
        QCOMPARE(medium.text, text);
        QCOMPARE(medium.level, u"M"_s);
        const QrRead high = readQr(region(u"qr.high"_s));
        QCOMPARE(high.text, text);
        QCOMPARE(high.level, u"H"_s);
        QVERIFY(!m_h.find(u"qr.empty"_s)->property("valid").toBool());
        QCOMPARE(region(u"qr.empty"_s).pixelColor(60, 60), QColor(0xF6, 0xF7, 0xFB));
        QVERIFY(m_h.screenshot(u"widgets-qr"_s));
    }

    // Glyphs, tiles and shadows: painted smooth, in their colours, one texture for each different picture,
    // released with the last item that shows it.
    void sharedPictures()
    {
        QVERIFY(m_h.showComponent(gallery("Glyphs.qml")));
        const QColor pageColour(0xF6, 0xF7, 0xFB);
        // search twice alike, search red, play, the file's drawing, the tile, the shadow; no name, no texture.
        QTRY_COMPARE(sharedPictureTextures(), 6);
        const QImage image = m_h.grab();
        QVERIFY(m_h.screenshot(u"widgets-glyphs"_s));
        const auto box = [&](const QString &name) {
            QQuickItem *item = m_h.find(name);
            return image.copy(item->mapRectToScene(item->boundingRect()).toRect());
        };
        // Edges part way between the colour and the page; no pixel of another hue.
        const auto look = [&](const QString &name, QColor colour) {
            const QImage glyph = box(name);
            int full = 0;
            int blended = 0;
            for (int y = 0; y < glyph.height(); ++y) {
                for (int x = 0; x < glyph.width(); ++x) {
                    const QColor c = glyph.pixelColor(x, y);
                    full += near(c, colour, 6);
                    blended += !near(c, colour, 6) && !near(c, pageColour, 6);
                }
            }
            return std::pair{full, blended};
        };
        for (const auto &[name, colour] : {std::pair{u"glyphs.search"_s, QColor(0x0A, 0x84, 0xFF)},
                                           std::pair{u"glyphs.searchRed"_s, QColor(0xE8, 0x12, 0x35)},
                                           std::pair{u"glyphs.play"_s, QColor(0x11, 0x1B, 0x21)},
                                           std::pair{u"glyphs.file"_s, QColor(0x34, 0xC7, 0x59)}}) {
            const auto [full, blended] = look(name, colour);
            QVERIFY2(full >= 40 && blended >= 20, qPrintable(u"%1: %2 %3"_s.arg(name).arg(full).arg(blended)));
        }
        QCOMPARE(box(u"glyphs.search"_s), box(u"glyphs.searchAgain"_s));
        // The solid play mark is filled inside.
        QVERIFY(near(image.pixelColor(at(u"glyphs.play"_s, {20, 20})), QColor(0x11, 0x1B, 0x21), 6));
        QCOMPARE(look(u"glyphs.unknown"_s, Qt::black).second, 0);
        // The tile runs corner to corner from the one colour to the other; its rounded corner shows the page.
        QVERIFY(near(image.pixelColor(at(u"glyphs.tile"_s, {6, 6})), QColor(0xFF, 0x45, 0x60), 40));
        QVERIFY(near(image.pixelColor(at(u"glyphs.tile"_s, {34, 34})), QColor(0x0A, 0x84, 0xFF), 40));
        QCOMPARE(image.pixelColor(at(u"glyphs.tile"_s, {0.5, 0.5})), pageColour);
        // The shadow falls below the disc, darker near it, and not above it.
        const QColor below = image.pixelColor(at(u"glyphs.shadowed"_s, {20, 44}));
        const QColor further = image.pixelColor(at(u"glyphs.shadowed"_s, {20, 54}));
        QVERIFY2(below.lightness() < pageColour.lightness() - 40, qPrintable(below.name()));
        QVERIFY2(further.lightness() > below.lightness(), qPrintable(further.name()));
        QCOMPARE(image.pixelColor(at(u"glyphs.shadowed"_s, {20, -6})), pageColour);
        // The blur turns the edge into a ramp through the middle grey; away from it the colours stay.
        const auto grey = [&](qreal x) { return image.pixelColor(at(u"glyphs.blur"_s, {x, 30})).red(); };
        QVERIFY2(std::abs(grey(60) - 128) <= 24, qPrintable(QString::number(grey(60))));
        QVERIFY(grey(52) < grey(56) && grey(56) < grey(64) && grey(64) < grey(68));
        QVERIFY2(grey(20) <= 3 && grey(100) >= 252, qPrintable(u"%1 %2"_s.arg(grey(20)).arg(grey(100))));

        QVERIFY(m_h.showComponent(gallery("Qr.qml"), {{u"text"_s, u"x"_s}}));
        QTRY_COMPARE(sharedPictureTextures(), 0);
    }

    // The shadow's picture: the shape's colour inside, fading through its half at the shape's edge to nothing at
    // the reach, alike on every side.
    void shadowPicture()
    {
        const QImage shadow = SoftShadow::picture(QSize(40, 40), 12, 0, Qt::black);
        QCOMPARE(shadow.size(), QSize(64, 64));
        const auto alpha = [&](int x, int y) { return shadow.pixelColor(x, y).alpha(); };
        QVERIFY(alpha(32, 32) >= 250);
        QCOMPARE(alpha(0, 32), 0);
        QCOMPARE(alpha(0, 0), 0);
        QVERIFY2(std::abs(alpha(12, 32) - 128) <= 24, qPrintable(QString::number(alpha(12, 32))));
        QVERIFY(alpha(6, 32) < alpha(12, 32) && alpha(12, 32) < alpha(18, 32));
        QVERIFY(std::abs(alpha(12, 32) - alpha(51, 32)) <= 1);
        QVERIFY(std::abs(alpha(32, 12) - alpha(12, 32)) <= 1);
    }

    void illustrations()
    {
        QVERIFY(m_h.showComponent(gallery("Illustrations.qml")));
        QTest::qWait(300);
        const QImage image = m_h.grab();
        const QColor pageColour(0xF6, 0xF7, 0xFB);
        const QColor accent(0xE8, 0x12, 0x35);
        // Behind every kind, the outer disc: the accent at 7 % on the page.
        QVERIFY(near(image.pixelColor(at(u"art.status"_s, {75, 75 - 0.4 * 150})), over(accent, 0.07, pageColour)));
        // The chat card is white where it holds nothing; "chats" draws the same picture.
        const QPoint blank = at(u"art.chat"_s, {0.3 * 190, 0.72 * 190});
        QVERIFY(image.pixelColor(blank).lightness() > 245);
        QVERIFY(near(image.pixelColor(at(u"art.chats"_s, {0.3 * 190, 0.72 * 190})), image.pixelColor(blank)));
        // The blue person badge, the calls' centre circle and the status picture's gradient circle.
        QVERIFY(near(image.pixelColor(at(u"art.contacts"_s, {0.14 * 170 + 4, 0.47 * 170})), QColor(0x0A, 0x84, 0xFF), 14));
        QVERIFY(near(image.pixelColor(at(u"art.calls"_s, {85 - 22, 85})), accent, 10));
        const QColor gradient = image.pixelColor(at(u"art.status"_s, {75 - 0.075 * 150 - 5, 75}));
        QVERIFY2(gradient.red() > 200 && gradient.green() < 100, qPrintable(gradient.name()));
        QVERIFY(m_h.screenshot(u"widgets-illustrations"_s));
    }

    void backgrounds_data() { ScreenTest::widths(); }
    void backgrounds()
    {
        QFETCH(int, width);
        m_h.resize(width);
        QVERIFY(m_h.showComponent(gallery("Backgrounds.qml")));
        QTest::qWait(100);
        const QImage image = m_h.grab();
        QVERIFY(m_h.screenshot(u"widgets-backgrounds"_s));
        // The first glow tints the top-left corner red; the wallpaper's fill shows between doodles.
        const QColor glow = image.pixelColor(at(u"art.aurora"_s, {0.12 * width / 2, 0.12 * ScreenHarness::height}));
        QVERIFY2(glow.red() > glow.green() + 15, qPrintable(glow.name()));
        QCOMPARE(image.pixelColor(at(u"art.doodles"_s, {2, 2})), QColor(0xFB, 0xF3, 0xF2));
        // Up through the lower-right glow its ramp falls by a level of red every dozen pixels: drawn without
        // noise, each level is a ring of one flat colour, and neighbouring pixels change only where a ring ends.
        const QSizeF area(width / 2, ScreenHarness::height);
        int changes = 0;
        const QPoint from = at(u"art.aurora"_s, {0.9 * area.width(), 0.5 * area.height()});
        const QPoint to = at(u"art.aurora"_s, {0.9 * area.width(), 0.8 * area.height()});
        for (int y = from.y(); y < to.y(); ++y)
            changes += image.pixelColor(from.x(), y).red() != image.pixelColor(from.x(), y + 1).red();
        const int levels = std::abs(image.pixelColor(from).red() - image.pixelColor(to).red());
        QVERIFY2(levels >= 8 && changes > 3 * levels,
                 qPrintable(u"%1 changes of red over %2 levels"_s.arg(changes).arg(levels)));
        m_h.resize(ScreenHarness::wideWidth);
    }

    // Covered in its middle by an opaque pane, the background draws the same picture around that part and
    // nothing under it.
    void auroraUnderAPane()
    {
        QVERIFY(m_h.showInline(R"(
import QtQuick
import Kestrivel.Widgets
AuroraGlows { objectName: "art.still"; x: 10; y: 20; width: 600; height: 400 }
)"));
        QQuickItem *aurora = m_h.find(u"art.still"_s);
        QVERIFY(aurora);
        const QImage whole = m_h.grab();
        const QRectF middle(150, 100, 300, 200);
        aurora->setProperty("covered", middle);
        const QImage around = m_h.grab();
        const auto pixel = [this](const QImage &image, QPointF local) {
            return image.pixelColor(at(u"art.still"_s, local));
        };
        for (const QPointF p : {QPointF(2, 2), middle.topLeft() - QPointF(2, 2), middle.bottomRight() + QPointF(2, 2),
                                QPointF(middle.left() - 2, middle.center().y()), QPointF(middle.center().x(), 4),
                                QPointF(598, 398)})
            QCOMPARE(pixel(around, p), pixel(whole, p));
        for (const QPointF p : {middle.topLeft() + QPointF(2, 2), middle.center(), middle.bottomRight() - QPointF(2, 2)})
            QCOMPARE(pixel(around, p), m_h.window()->color());
        // A cover reaching beyond the item leaves only the part outside it.
        aurora->setProperty("covered", QRectF(300, -50, 400, 500));
        const QImage half = m_h.grab();
        QCOMPARE(pixel(half, {100, 200}), pixel(whole, {100, 200}));
        QCOMPARE(pixel(half, {500, 200}), m_h.window()->color());
    }

    // Alone in a window the background draws two frames a second, and a step that far apart changes no pixel
    // of a window-sized picture by more than 2 of 255, too little to be seen as a jump.
    void auroraStepsTwiceASecond()
    {
        QVERIFY(m_h.showInline(R"(
import QtQuick
import Kestrivel.Widgets
Aurora { anchors.fill: parent }
)"));
        FrameCounter frames(m_h.window());
        QTRY_VERIFY_WITH_TIMEOUT(frames.in(1000) <= 3, 10000);
        const int inTwo = frames.in(2000);
        QVERIFY2(inTwo >= 1, "the background stopped");
        QVERIFY2(inTwo <= 5, qPrintable(u"%1 frames in 2 s"_s.arg(inTwo)));

        // The drawn picture, step by step over the whole loop, with no clock moving it in between.
        m_h.resize(1240);
        QVERIFY(m_h.showInline(R"(
import QtQuick
import Kestrivel.Widgets
AuroraGlows { objectName: "art.glows"; anchors.fill: parent }
)"));
        QQuickItem *glows = m_h.find(u"art.glows"_s);
        QVERIFY(glows);
        constexpr int steps = 18 * 2;
        int largest = 0;
        QImage before = m_h.grab();
        for (int step = 1; step <= steps; ++step) {
            glows->setProperty("phase", qreal(step) / steps);
            const QImage after = m_h.grab();
            QCOMPARE(after.size(), before.size());
            for (int y = 0; y < after.height(); ++y) {
                const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
                const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
                for (int x = 0; x < after.width(); ++x)
                    largest = std::max({largest, std::abs(qRed(a[x]) - qRed(b[x])),
                                        std::abs(qGreen(a[x]) - qGreen(b[x])), std::abs(qBlue(a[x]) - qBlue(b[x]))});
            }
            before = after;
        }
        QVERIFY2(largest <= 2, qPrintable(u"a step changes a pixel by %1"_s.arg(largest)));
    }

    // Wallpapers of any size show corners of one picture: a pane made after a larger one grew the picture still
    // shows its own area unstretched, the same pixels as the larger one's corner and as the wallpaper painted
    // for its size alone.
    // A ring of unseen statuses turns on the background's ticks, its picture turned by the node, not repainted;
    // seen, it stops and shows the plain border; unseen again, it turns on.
    void storyRingTurnsWhileUnseen()
    {
        QVERIFY(m_h.showInline(R"(
import QtQuick
import Kestrivel.Widgets
Item {
    property alias unseen: ring.unseen
    StoryRing { id: ring; objectName: "art.ring"; x: 20; y: 20; unseen: true }
    StoryRing { x: 100; y: 20; unseen: true }
}
)"));
        QQuickItem *ring = m_h.find(u"art.ring"_s);
        QVERIFY(ring);
        QQuickItem *sweep = ring->findChild<QQuickItem *>(u"storyRing.sweep"_s);
        QVERIFY(sweep && sweep->isVisible());
        QObject *loop = nullptr;
        for (QObject *child : sweep->children()) {
            if (child->inherits("ArtLoop"))
                loop = child;
        }
        QVERIFY(loop);
        QTRY_VERIFY(loop->property("active").toBool());
        const qreal first = sweep->property("turn").toReal();
        QTRY_VERIFY(sweep->property("turn").toReal() != first);

        FrameCounter frames(m_h.window());
        QTRY_VERIFY_WITH_TIMEOUT(frames.in(1000) <= 3, 10000);
        const int inTwo = frames.in(2000);
        QVERIFY2(inTwo >= 1, "the rings stopped");
        QVERIFY2(inTwo <= 5, qPrintable(u"%1 frames in 2 s"_s.arg(inTwo)));

        // A quarter turn moves the colour at three o'clock to six o'clock.
        loop->setProperty("running", false);
        // The pixel whose corner is at a point of the ring, inside the 2.5 px band the sweep shows in.
        const auto at = [&](QPointF point) {
            const QPointF scene = ring->mapToScene(point);
            return m_h.grab().pixelColor(int(scene.x()), int(scene.y()));
        };
        const auto near = [](const QColor &a, const QColor &b, int by) {
            return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by
                   && std::abs(a.blue() - b.blue()) <= by;
        };
        sweep->setProperty("turn", 0.0);
        const QColor right = at({55, 28});
        const QColor belowBefore = at({28, 55});
        sweep->setProperty("turn", 0.25);
        const QColor below = at({28, 55});
        QVERIFY2(near(right, below, 8), qPrintable(u"%1 turned to %2"_s.arg(right.name(), below.name())));
        QVERIFY2(!near(belowBefore, below, 24), qPrintable(u"%1 stayed %2"_s.arg(belowBefore.name(), below.name())));
        loop->setProperty("running", true);

        m_h.root()->setProperty("unseen", false);
        QTRY_VERIFY(!sweep->isVisible());
        QVERIFY(!loop->property("active").toBool());
        // The divider-coloured border.
        QTRY_VERIFY2(near(at({55.5, 28}), QColor(0xE4, 0xE7, 0xEB), 6), qPrintable(at({55.5, 28}).name()));
        m_h.root()->setProperty("unseen", true);
        QTRY_VERIFY(sweep->isVisible() && loop->property("active").toBool());
    }

    // A ring inside a part with a host draws in the host, over its own place: the same pixels as a ring drawn in
    // place, following its strip's scroll and clip and its part's visibility; its host gone, it is drawn in place.
    void storyRingLiftedOutOfItsPart()
    {
        QVERIFY(m_h.showInline(R"(
import QtQuick
import Kestrivel.Widgets
Item {
    Item {
        id: part
        objectName: "art.part"
        width: 300
        height: 100
        Rectangle { anchors.fill: parent; color: "#E8ECF2" }
        Flickable {
            objectName: "art.strip"
            x: 60
            y: 10
            width: 150
            height: 70
            clip: true
            contentWidth: 600
            StoryRing {
                objectName: "art.liftedRing"
                x: 80
                y: 5
                unseen: true
                Rectangle { anchors.fill: parent; radius: 24; color: "#3366CC" }
            }
        }
    }
    Rectangle {
        y: 120
        width: 300
        height: 100
        color: "#E8ECF2"
        StoryRing {
            objectName: "art.plainRing"
            x: 90
            y: 15
            unseen: true
            Rectangle { anchors.fill: parent; radius: 24; color: "#3366CC" }
        }
    }
    LiftHost { objectName: "art.host"; over: part; anchors.fill: parent }
}
)"));
        QQuickItem *part = m_h.find(u"art.part"_s);
        QQuickItem *strip = m_h.find(u"art.strip"_s);
        QQuickItem *ring = m_h.find(u"art.liftedRing"_s);
        QQuickItem *plain = m_h.find(u"art.plainRing"_s);
        QQuickItem *host = m_h.find(u"art.host"_s);
        QVERIFY(part && strip && ring && plain && host);
        QQuickItem *sweep = ring->findChild<QQuickItem *>(u"storyRing.sweep"_s);
        QQuickItem *plainSweep = plain->findChild<QQuickItem *>(u"storyRing.sweep"_s);
        QVERIFY(sweep && plainSweep);
        QVERIFY(host->isAncestorOf(sweep));
        QVERIFY(!part->isAncestorOf(sweep));
        QVERIFY(plain->isAncestorOf(plainSweep));

        const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
        QCOMPARE(sceneRect(sweep), sceneRect(ring));
        // Held at one turn, the two rings look the same, child and gap included.
        for (QObject *child : sweep->children() + plainSweep->children()) {
            if (child->inherits("ArtLoop"))
                child->setProperty("running", false);
        }
        sweep->setProperty("turn", 0.1);
        plainSweep->setProperty("turn", 0.1);
        const auto worstBetween = [&](const QImage &picture) {
            const QRect a = sceneRect(ring).toAlignedRect(), b = sceneRect(plain).toAlignedRect();
            int worst = 0;
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = picture.pixel(a.x() + x, a.y() + y), q = picture.pixel(b.x() + x, b.y() + y);
                    worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q))});
                }
            }
            return worst;
        };
        QTRY_VERIFY2(worstBetween(m_h.grab()) <= 2, qPrintable(QString::number(worstBetween(m_h.grab()))));

        // Scrolled half out of the strip: it moves with it and is cut at the strip's edge.
        strip->setProperty("contentX", 100.0);
        QCOMPARE(sceneRect(sweep), sceneRect(ring));
        const QColor background(0xE8, 0xEC, 0xF2);
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
                   && std::abs(a.blue() - b.blue()) <= 3;
        };
        const QRectF ringNow = sceneRect(ring);
        const QPointF outside(ringNow.left() + 1.5, ringNow.center().y());
        QVERIFY(outside.x() < sceneRect(strip).left());
        QTRY_VERIFY(near(m_h.grab().pixelColor(outside.toPoint()), background));
        const QPointF band(ringNow.right() - 1.5, ringNow.center().y());
        QVERIFY(band.x() > sceneRect(strip).left());
        QTRY_VERIFY(!near(m_h.grab().pixelColor(band.toPoint()), background));

        // Hidden with its part.
        const QColor shown = m_h.grab().pixelColor(band.toPoint());
        part->setVisible(false);
        QVERIFY(!sweep->isVisible());
        QTRY_VERIFY(!near(m_h.grab().pixelColor(band.toPoint()), shown));
        part->setVisible(true);
        QVERIFY(sweep->isVisible());

        // Without a host it is drawn in place again, and lifted again when one comes.
        host->setProperty("over", QVariant::fromValue<QQuickItem *>(nullptr));
        QVERIFY(ring->isAncestorOf(sweep));
        QCOMPARE(sceneRect(sweep), sceneRect(ring));
        host->setProperty("over", QVariant::fromValue(part));
        QVERIFY(host->isAncestorOf(sweep));
        QCOMPARE(sceneRect(sweep), sceneRect(ring));
    }

    void wallpapersShareOnePicture()
    {
        QVERIFY(m_h.showInline(R"(
import QtQuick
import Kestrivel.Widgets
Item {
    anchors.fill: parent
    DoodleWallpaper { objectName: "art.small"; x: 0; y: 0; width: 300; height: 200 }
    Loader {
        objectName: "art.later"
        x: 320
        active: false
        sourceComponent: DoodleWallpaper { objectName: "art.large"; width: 640; height: 460 }
    }
}
)"));
        const QRect small(0, 0, 300, 200);
        const QImage before = m_h.grab();
        m_h.find(u"art.later"_s)->setProperty("active", true);
        QTRY_VERIFY(m_h.find(u"art.large"_s));
        const QImage after = m_h.grab();
        QImage alone(small.size(), QImage::Format_RGB32);
        {
            QPainter painter(&alone);
            DoodleWallpaper::paint(&painter, small.size());
        }
        const QImage beforeSmall = before.copy(small).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(after.copy(small).convertToFormat(QImage::Format_RGB32), beforeSmall);
        QCOMPARE(after.copy(small.translated(320, 0)).convertToFormat(QImage::Format_RGB32), beforeSmall);
        QCOMPARE(beforeSmall, alone);
    }

    // The old screen crumbling over the window: a picture mid-run, and the layer gone after it.
    void dust()
    {
        QVERIFY(m_h.showComponent(gallery("Loading.qml")));
        QTest::qWait(200);
        DustTransition *dust = DustTransition::instance();
        // The window's own picture: the effect's capture gives up after half a second without a frame, which a
        // loaded machine may take (dust_transition_test covers the capture).
        const QImage picture = m_h.grab();
        QVERIFY(!picture.isNull());
        QVERIFY(m_h.showComponent(gallery("Backgrounds.qml")));
        QVERIFY(dust->play(m_h.window()->contentItem(), picture, m_h.window()->size()));
        QTest::qWait(450);
        QVERIFY(m_h.screenshot(u"widgets-dust"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!dust->busy(), 3000);
        QTRY_VERIFY(!dust->layer());
    }

    // A focused field's caret blinks on the slow art's ticks, so the two together draw no more frames than the
    // art alone; it goes dark and lit again, and shows at once when the text changes. In a window that is not
    // the active one it stays lit.
    void caretBlinksOnTheArtTicks_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("active window") << true;
        QTest::newRow("inactive window") << false;
    }
    void caretBlinksOnTheArtTicks()
    {
        QFETCH(bool, active);
        const QByteArray fieldQml = R"(
import QtQuick
import Kestrivel.Widgets
Item {
    anchors.fill: parent
    Illustration { kind: "chat"; size: 150 }
    TextEdit {
        objectName: "caret.field"
        y: 200
        width: 300
        font.pixelSize: 20
        cursorDelegate: Caret { objectName: "caret.caret" }
    }
})";
        QQuickWindow *window = m_h.window();
        QWindow other;
        QQuickWindow inactive;
        if (active) {
            QVERIFY(m_h.showInline(fieldQml));
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window));
        } else {
            // Activated, then gone: none of this program's windows is active, as after another program's
            // window took the focus before this one was ever activated.
            other.resize(200, 100);
            other.show();
            other.requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            other.destroy();
            QTRY_VERIFY(!QGuiApplication::focusWindow());
            window = &inactive;
            window->resize(400, 300);
            QQmlComponent component(m_h.engine());
            component.setData(fieldQml, QUrl(u"inactive.qml"_s));
            auto *root = qobject_cast<QQuickItem *>(component.beginCreate(m_h.engine()->rootContext()));
            QVERIFY2(root, qPrintable(component.errorString()));
            root->setParent(window);
            root->setParentItem(window->contentItem());
            component.completeCreate();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QVERIFY(!window->isActive());
        }
        const auto named = [&](const QString &name) {
            return active ? m_h.find(name) : window->findChild<QQuickItem *>(name);
        };
        QQuickItem *field = named(u"caret.field"_s);
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->property("cursorVisible").toBool());
        QQuickItem *caret = named(u"caret.caret"_s);
        QVERIFY(caret);
        QTRY_VERIFY(caret->isVisible());
        if (!active) {
            QCOMPARE(caret->opacity(), 1.0);
            // Over two of the system's blinks (a second each here) it never goes dark.
            QSignalSpy changes(caret, SIGNAL(opacityChanged()));
            QVERIFY(!changes.wait(2500));
            QCOMPARE(caret->opacity(), 1.0);
            return;
        }

        {
            FrameCounter frames(window);
            // The art steps four times a second; settled, two seconds hold at most its frames.
            QTRY_VERIFY_WITH_TIMEOUT(frames.in(1000) <= 5, 10000);
            const int inTwo = frames.in(2000);
            QVERIFY2(inTwo <= 9, qPrintable(u"%1 frames in 2 s"_s.arg(inTwo)));
        }

        QTRY_COMPARE(caret->opacity(), 0.0);
        QTRY_COMPARE(caret->opacity(), 1.0);
        QTRY_COMPARE(caret->opacity(), 0.0);
        QTest::keyClick(window, Qt::Key_A);
        QCOMPARE(field->property("text").toString(), u"a"_s);
        QCOMPARE(caret->opacity(), 1.0);
    }

    // Animated art renders no frame while its window is minimised or hidden, and resumes when it is back.
    void hiddenWindowDrawsNothing()
    {
        QVERIFY(m_h.showComponent(gallery("Animated.qml")));
        QQuickWindow *window = m_h.window();
        int frames = 0;
        connect(window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        QTRY_VERIFY(frames > 5);

        for (const bool minimise : {true, false}) {
            if (minimise)
                window->showMinimized();
            else
                window->hide();
            QTRY_VERIFY(window->visibility() == (minimise ? QWindow::Minimized : QWindow::Hidden));
            // A frame already on its way when the window went may still be swapped, late on a busy machine:
            // wait until the frames stop, then none may come.
            const auto still = [&frames] {
                const int seen = frames;
                QTest::qWait(300);
                return frames == seen;
            };
            QTRY_VERIFY_WITH_TIMEOUT(still(), 10000);
            frames = 0;
            QTest::qWait(800);
            QCOMPARE(frames, 0);
            window->showNormal();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            frames = 0;
            QTRY_VERIFY(frames > 5);
        }
    }
};

QTEST_MAIN(WidgetScreensTest)
#include "tst_widget_screens.moc"
