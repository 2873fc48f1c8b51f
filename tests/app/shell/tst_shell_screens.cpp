// The shared elements in a real window: the frosted menu (button and point), the snack bar, the alert, the
// country dialog, the logo and the press feedback; each rendered with no QML warning, some pixels checked.
#include "support/screen_test.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// A page of coloured cards under the shell layer, so that frosting shows; buttons and logos on it.
const QByteArray gallery = R"(
import QtQuick
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Auth

Item {
    id: page
    anchors.fill: parent
    property var chosen: "none"
    property int taps: 0
    property var result: "pending"
    property int actions: 0

    function snack(text, duration) { Shell.showSnack(page, text, { duration: duration }) }
    function snackWithAction(text) {
        Shell.showSnack(page, text, { persistent: true, color: "#B91C1C", actionText: "Connect",
                                      actionColor: "white", onAction: function () { page.actions += 1 } })
    }
    function pickCountry() {
        CountryTable.pick(page).then(function (row) { page.result = row === undefined ? "dismissed" : row.name });
    }
    function alert(title, message) {
        Shell.showAlert(page, title, message, [
            { text: "Cancel", value: false },
            { text: "Log out", value: true, destructive: true }
        ]).then(function (v) { page.result = v === undefined ? "dismissed" : v });
    }

    function menuAt(x, y, width) {
        Shell.showGlassMenuAt(page, x, y, [
            { value: 1, label: "Reply" },
            { value: 2, label: "Forward", subtitle: "To another chat" },
            { value: 3, label: "Delete", destructive: true }
        ], width).then(function (v) { page.result = v === undefined ? "dismissed" : v });
    }

    Rectangle {
        id: stack
        objectName: "gallery.page"
        anchors.fill: parent
        color: Brand.light.pageBackground

        Repeater {
            model: 8
            Rectangle {
                required property int index
                x: 360 + (index % 4) * 210
                y: 120 + Math.floor(index / 4) * 300
                width: 190; height: 260; radius: 20
                color: ["#E81235", "#25D366", "#3B82F6", "#F59E0B"][index % 4]
            }
        }

        GlassMenuButton {
            id: button
            objectName: "gallery.menuButton"
            x: 360; y: 40; width: 120; height: 40
            tooltip: "Switch channel"
            onSelected: function (v) { page.chosen = v }
            entries: [
                GlassMenuEntry { value: "kestrivel"; label: "Kestrivel"; subtitle: "Your chats here"; selected: true
                                 leading: Component { Rectangle { color: "#E81235" } } },
                GlassMenuEntry { value: "whatsapp"; label: "WhatsApp"; subtitle: "Linked account"
                                 leading: Component { Rectangle { color: "#25D366" } } },
                GlassMenuEntry { value: "settings"; label: "Settings" },
                GlassMenuEntry { value: "logout"; label: "Log out"; destructive: true }
            ]
            Rectangle { anchors.fill: parent; radius: 20; color: "white"
                Text { anchors.centerIn: parent; text: "Channel"; color: Brand.fg } }
        }

        BrandLogo { objectName: "gallery.glow"; x: 40; y: 60; size: 96; glow: true }
        BrandLogo { objectName: "gallery.plain"; x: 220; y: 60; size: 96; glow: false }
        BrandLogo { x: 40; y: 240; size: 40 }
        BrandLogo { x: 100; y: 240; size: 22 }

        Pressable {
            objectName: "gallery.pressable"
            x: 40; y: 320; width: 200; height: 64
            onTapped: page.taps += 1
            Rectangle { anchors.fill: parent; radius: 16; color: Brand.card
                Text { anchors.centerIn: parent; text: "Pressable"; color: Brand.fg } }
        }
        Pressable {
            objectName: "gallery.pressableBare"
            x: 40; y: 400; width: 200; height: 64
            Rectangle { anchors.fill: parent; radius: 16; color: Brand.field }
        }
    }

    ShellLayer { anchors.fill: parent; blurSource: stack }
}
)";

bool same(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QPointF centreInWindow(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// Empty when every divider of the open menu is drawn: a pixel row where it lies is darker than the frosted rows
// just above and below it; else which one is missing.
QString missingDivider(ScreenHarness &h)
{
    const QImage image = h.grab();
    const qreal dpr = image.devicePixelRatio();
    for (int i = 1;; ++i) {
        QQuickItem *line = h.find(u"glassMenu.divider%1"_s.arg(i), true);
        if (!line)
            return i > 1 ? QString() : u"no divider"_s;
        const QPointF top = line->mapToScene(QPointF(line->width() / 2, 0));
        const int x = int(top.x() * dpr);
        const int first = int(std::floor(top.y() * dpr));
        const int last = int(std::ceil((top.y() + 0.6) * dpr));
        int darkest = 255;
        for (int y = first; y <= last; ++y)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
        const int around = (image.pixelColor(x, first - 3).lightness() + image.pixelColor(x, last + 3).lightness()) / 2;
        if (darkest > around - 6)
            return u"divider %1 at y %2: lightness %3 beside %4"_s.arg(i).arg(top.y()).arg(darkest).arg(around);
    }
}

} // namespace

class ShellScreensTest : public ScreenTest
{
    Q_OBJECT

    bool startGallery(ScreenHarness &h, int width)
    {
        if (!h.start({.width = width, .service = &m_service, .root = false}))
            return false;
        return h.showInline(gallery) != nullptr;
    }

private Q_SLOTS:
    // The logo's glow tints the page below it in the accent; without glow the page stays as it is.
    void logoAndPage_data() { widths(); }
    void logoAndPage()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startGallery(h, width));
        const QImage image = h.grab();
        const qreal dpr = image.devicePixelRatio();
        auto at = [&](qreal x, qreal y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
        QVERIFY(same(at(5, 5), QColor(0xF6, 0xF7, 0xFB), 0));
        // The logo's own red in its centre.
        QVERIFY(same(at(40 + 20, 60 + 48), QColor(0xE8, 0x12, 0x35), 6));
        // Just below the glowing logo: reddish; below the plain one: the page.
        const QColor glow = at(40 + 48, 60 + 96 + 14);
        QVERIFY2(glow.red() > glow.green() + 15 && glow.green() < 0xE8, qPrintable(glow.name()));
        QVERIFY2(same(at(220 + 48, 60 + 96 + 14), QColor(0xF6, 0xF7, 0xFB), 0), qPrintable(at(268, 170).name()));
        // The plain logo's transparent corner shows the page.
        QVERIFY2(same(at(222, 62), QColor(0xF6, 0xF7, 0xFB), 0), qPrintable(at(222, 62).name()));
        QVERIFY(h.screenshot(u"elements"_s));
    }

    // Press shrinks to 0.96 and release springs back, with or without a tap action; a tap reaches the action.
    void pressFeedback_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("taps");
        QTest::newRow("with action") << u"gallery.pressable"_s << 1;
        QTest::newRow("without action") << u"gallery.pressableBare"_s << 0;
    }
    void pressFeedback()
    {
        QFETCH(QString, name);
        QFETCH(int, taps);
        ScreenHarness h;
        QVERIFY(startGallery(h, ScreenHarness::wideWidth));
        QQuickItem *pressable = h.find(name);
        QVERIFY(pressable);
        QQuickItem *content = pressable->childItems().constLast();
        const QPoint centre = centreInWindow(pressable).toPoint();
        QTest::mousePress(h.window(), Qt::LeftButton, {}, centre);
        QVERIFY(pressable->property("pressed").toBool());
        QTRY_COMPARE(content->scale(), 0.96);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, centre);
        QVERIFY(!pressable->property("pressed").toBool());
        QTRY_VERIFY(content->scale() > 0.999 && content->scale() < 1.001);
        QCOMPARE(h.root()->property("taps").toInt(), taps);
    }

    // The button's menu opens under it, frosted, delivers the tapped value; a tap on the barrier delivers nothing.
    void menuButton_data() { widths(); }
    void menuButton()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startGallery(h, width));
        QVERIFY(h.click(u"gallery.menuButton"_s));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QQuickItem *card = h.find(u"glassMenu.card"_s);
        QCOMPARE(card->x(), 360.0);
        QCOMPARE(card->y(), 40.0 + 40 + 6);
        QCOMPARE(card->width(), 252.0);
        QTRY_COMPARE(card->scale(), 1.0);
        QTRY_COMPARE(h.find(u"glassMenu"_s)->opacity(), 1.0);
        QVERIFY(h.screenshot(u"glassMenu"_s));
        const QString divider = missingDivider(h);
        QVERIFY2(divider.isEmpty(), qPrintable(divider));

        // Under the card, the red card behind is frosted: lighter than its red, redder than the plain fill.
        const QImage image = h.grab();
        const qreal dpr = image.devicePixelRatio();
        const QColor frosted = image.pixelColor(int((360 + 60) * dpr), int((card->y() + card->height() - 20) * dpr));
        QVERIFY2(frosted.red() > frosted.green() + 10 && frosted.green() > 0x60, qPrintable(frosted.name()));

        QVERIFY(h.click(u"glassMenu.entry1"_s));
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QCOMPARE(h.root()->property("chosen").toString(), u"whatsapp"_s);

        h.root()->setProperty("chosen", u"none"_s);
        QVERIFY(h.click(u"gallery.menuButton"_s));
        QTRY_VERIFY(h.find(u"glassMenu.barrier"_s, true));
        QVERIFY(h.clickAt(u"glassMenu.barrier"_s, QPointF(width - 30, 760)));
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QCOMPARE(h.root()->property("chosen").toString(), u"none"_s);
    }

    // A menu at a point: below it when it fits, above it near the bottom, kept 10 inside the right edge;
    // it completes with the value, or with nothing on a tap outside or Escape.
    void menuAtPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<qreal>("menuWidth");
        QTest::addColumn<QString>("close"); // an entry's name, "barrier" or "escape"
        QTest::addColumn<QString>("result");
        QTest::addColumn<QRectF>("expected"); // x, y of the card; width; height -1 for any
        QTest::newRow("downwards, chosen") << QPointF(500, 200) << 232.0 << u"glassMenu.entry2"_s << u"3"_s
                                           << QRectF(500, 201, 232, -1);
        QTest::newRow("upwards near the bottom") << QPointF(500, 740) << 220.0 << u"glassMenu.entry0"_s << u"1"_s
                                                 << QRectF(500, -1, 220, -1);
        QTest::newRow("right edge, barrier") << QPointF(1230, 300) << 280.0 << u"barrier"_s << u"dismissed"_s
                                             << QRectF(1240 - 280 - 10, 301, 280, -1);
        QTest::newRow("escape") << QPointF(40, 300) << 232.0 << u"escape"_s << u"dismissed"_s
                                << QRectF(40, 301, 232, -1);
    }
    void menuAtPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(qreal, menuWidth);
        QFETCH(QString, close);
        QFETCH(QString, result);
        QFETCH(QRectF, expected);
        ScreenHarness h;
        QVERIFY(startGallery(h, ScreenHarness::wideWidth));
        QMetaObject::invokeMethod(h.root(), "menuAt", Q_ARG(QVariant, point.x()), Q_ARG(QVariant, point.y()),
                                  Q_ARG(QVariant, menuWidth));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QQuickItem *card = h.find(u"glassMenu.card"_s);
        QCOMPARE(card->x(), expected.x());
        QCOMPARE(card->width(), expected.width());
        if (expected.y() >= 0)
            QCOMPARE(card->y(), expected.y());
        else
            QCOMPARE(card->y() + card->height(), point.y() - 12);
        // No barrier tint for a menu at a point.
        QTRY_COMPARE(card->scale(), 1.0);
        QTRY_COMPARE(h.find(u"glassMenu"_s)->opacity(), 1.0);
        const QImage image = h.grab();
        QVERIFY(same(image.pixelColor(5, 5), QColor(0xF6, 0xF7, 0xFB), 0));
        const QString divider = missingDivider(h);
        QVERIFY2(divider.isEmpty(), qPrintable(divider));

        if (close == u"barrier"_s)
            QVERIFY(h.clickAt(u"glassMenu.barrier"_s, QPointF(20, 20)));
        else if (close == u"escape"_s)
            h.key(Qt::Key_Escape);
        else
            QVERIFY(h.click(close));
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QTRY_COMPARE(h.root()->property("result").toString(), result);
    }

    // The snack bar: the theme's colours by default, closing by itself; a persistent red bar with an action
    // that closes it and runs the action.
    void snackBar_data() { widths(); }
    void snackBar()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startGallery(h, width));
        // Not built for the first frame; made by the first bar, which still fades in.
        QVERIFY(!h.find(u"snack"_s));
        QMetaObject::invokeMethod(h.root(), "snack", Q_ARG(QVariant, u"Profile link copied"_s),
                                  Q_ARG(QVariant, 1500));
        QQuickItem *bar = h.find(u"snack"_s);
        QVERIFY(bar);
        QVERIFY(bar->opacity() < 1.0);
        QTRY_COMPARE(bar->opacity(), 1.0);
        QCOMPARE(h.find(u"snack.text"_s)->property("text").toString(), u"Profile link copied"_s);
        QVERIFY(!h.find(u"snack.action"_s)->isVisible());
        QCOMPARE(bar->width(), width - 30.0);
        QCOMPARE(bar->y() + bar->height(), 780.0 - 10);
        QVERIFY(h.screenshot(u"snack"_s));
        QTRY_VERIFY(!h.find(u"snack"_s)->isVisible());

        QMetaObject::invokeMethod(h.root(), "snackWithAction",
                                  Q_ARG(QVariant, u"Not sent: Connect WhatsApp to message this number"_s));
        QTRY_COMPARE(h.find(u"snack"_s)->opacity(), 1.0);
        const QImage image = h.grab();
        const qreal dpr = image.devicePixelRatio();
        QVERIFY(same(image.pixelColor(int(30 * dpr), int((bar->y() + 6) * dpr)), QColor(0xB9, 0x1C, 0x1C), 3));
        QVERIFY(h.screenshot(u"snackAction"_s));
        QTest::qWait(400);
        QVERIFY(h.find(u"snack"_s)->isVisible());
        QVERIFY(h.click(u"snack.action"_s));
        QCOMPARE(h.root()->property("actions").toInt(), 1);
        QTRY_VERIFY(!h.find(u"snack"_s)->isVisible());
    }

    // The alert: two actions side by side, the destructive one in red; a tap outside does nothing; the tapped
    // action's value completes it, Escape completes it with nothing.
    void alert_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("result");
        QTest::newRow("log out, wide") << ScreenHarness::wideWidth << u"alert.action1"_s << u"true"_s;
        QTest::newRow("cancel, narrow") << ScreenHarness::narrowWidth << u"alert.action0"_s << u"false"_s;
        QTest::newRow("escape") << ScreenHarness::wideWidth << u"escape"_s << u"dismissed"_s;
    }
    void alert()
    {
        QFETCH(int, width);
        QFETCH(QString, close);
        QFETCH(QString, result);
        ScreenHarness h;
        QVERIFY(startGallery(h, width));
        QMetaObject::invokeMethod(h.root(), "alert", Q_ARG(QVariant, u"Log out?"_s),
                                  Q_ARG(QVariant, u"You can log in again with your phone number, a QR or a link code."_s));
        QTRY_VERIFY(h.find(u"alert.box"_s, true));
        QTRY_COMPARE(h.find(u"alert"_s)->opacity(), 1.0);
        QQuickItem *box = h.find(u"alert.box"_s);
        QCOMPARE(box->width(), 270.0);
        QCOMPARE(centreInWindow(box).x(), width / 2.0);
        QQuickItem *cancel = h.find(u"alert.action0"_s);
        QQuickItem *logout = h.find(u"alert.action1"_s);
        QCOMPARE(cancel->mapToScene({0, 0}).y(), logout->mapToScene({0, 0}).y());
        QVERIFY(cancel->mapToScene({0, 0}).x() < logout->mapToScene({0, 0}).x());
        if (close == u"escape"_s)
            QVERIFY(h.screenshot(u"alert"_s));

        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::qWait(100);
        QVERIFY(h.find(u"alert.box"_s, true));
        QCOMPARE(h.root()->property("result").toString(), u"pending"_s);

        if (close == u"escape"_s)
            h.key(Qt::Key_Escape);
        else
            QVERIFY(h.click(close));
        QTRY_VERIFY(!h.find(u"alert"_s));
        QTRY_COMPARE(h.root()->property("result").toString(), result);
    }

    // The country dialog: all 30 rows, the search narrowing them as typed; a tapped row completes it, Escape
    // completes it with nothing.
    void countryDialog_data() { widths(); }
    void countryDialog()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startGallery(h, width));
        QMetaObject::invokeMethod(h.root(), "pickCountry");
        QTRY_VERIFY(h.find(u"countryDialog.card"_s, true));
        QQuickItem *card = h.find(u"countryDialog.card"_s);
        QCOMPARE(card->width(), 420.0);
        QQuickItem *list = h.find(u"countryDialog.list"_s);
        QCOMPARE(list->property("count").toInt(), 30);
        // At most 560 high; the list keeps the card's 16 of padding below it and, at rest, ends with a whole row.
        QVERIFY2(card->height() <= 560 && card->height() > 560 - 56, qPrintable(QString::number(card->height())));
        const qreal below = card->height() - list->mapToItem(card, QPointF(0, list->height())).y();
        QCOMPARE(below, 16.0);
        QCOMPARE(list->property("contentY").toReal(), 0.0);
        QVERIFY2(std::fmod(list->height(), 56.0) == 0, qPrintable(u"a row cut at %1"_s.arg(std::fmod(list->height(), 56.0))));
        QTRY_VERIFY(h.find(u"countryDialog.search"_s)->hasActiveFocus());
        QTRY_COMPARE(h.find(u"countryDialog"_s)->opacity(), 1.0);
        QVERIFY(h.screenshot(u"countryDialog"_s));

        h.typeText(u"united"_s);
        QTRY_COMPARE(list->property("count").toInt(), 3);
        QVERIFY(h.screenshot(u"countryDialogSearch"_s));
        h.typeText(u"xyz"_s);
        QTRY_COMPARE(list->property("count").toInt(), 0);
        QVERIFY(h.find(u"countryDialog.card"_s, true));
        for (int i = 0; i < 3; ++i)
            h.key(Qt::Key_Backspace);
        QTRY_VERIFY(h.find(u"countryDialog.row.GB"_s, true));
        QVERIFY(h.click(u"countryDialog.row.GB"_s));
        QTRY_VERIFY(!h.find(u"countryDialog"_s));
        QTRY_COMPARE(h.root()->property("result").toString(), u"United Kingdom"_s);

        h.root()->setProperty("result", u"pending"_s);
        QMetaObject::invokeMethod(h.root(), "pickCountry");
        QTRY_VERIFY(h.find(u"countryDialog.search"_s, true));
        QTRY_VERIFY(h.find(u"countryDialog.search"_s)->hasActiveFocus());
        // Each opening starts with an empty query.
        QCOMPARE(h.find(u"countryDialog.list"_s)->property("count").toInt(), 30);
        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!h.find(u"countryDialog"_s));
        QTRY_COMPARE(h.root()->property("result").toString(), u"dismissed"_s);
    }
};

QTEST_MAIN(ShellScreensTest)
#include "tst_shell_screens.moc"
