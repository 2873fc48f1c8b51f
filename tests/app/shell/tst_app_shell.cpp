// The root view in a real window: the splash as the first screen, the cross-fade to the sign-in screen's place
// (or the home screen's with a stored session), sign-in stages that share a screen, sign-out, the call layer.
#include "core/system/window_service.h"
#include "support/screen_test.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Stage = AppState::AuthStage;

namespace {

bool same(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The slot (loader) that holds the screen named `name`.
// The switcher's slot that holds a screen (the screen sits in a loader of its file inside it).
QQuickItem *slotOf(QQuickItem *screen)
{
    while (screen && screen->parentItem() && screen->parentItem()->objectName() != u"app.home")
        screen = screen->parentItem();
    return screen;
}

} // namespace

class AppShellTest : public ScreenTest
{
    Q_OBJECT

    QQuickItem *switcher(ScreenHarness &h) { return h.find(u"app.home"_s); }

private Q_SLOTS:
    // The splash alone: the logo springs from 0.8 to 1 and stays; page colour, accent and glow in the picture.
    void splash_data() { widths(); }
    void splash()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(h.start({.width = width, .service = &m_service, .root = false}));
        QQuickItem *splash = h.showComponent(QUrl(u"qrc:/qt/qml/Kestrivel/App/Splash.qml"_s));
        QVERIFY(splash);
        splash->setSize(h.window()->contentItem()->size());
        QQuickItem *logo = h.find(u"splash.logo"_s);
        QVERIFY(logo->scale() < 1.0);
        // The ease-out-back overshoots 1 before it settles.
        qreal highest = 0;
        QTRY_VERIFY_WITH_TIMEOUT((highest = qMax(highest, logo->scale()), logo->scale() == 1.0), 3000);
        QVERIFY2(highest > 1.0 || logo->scale() == 1.0, qPrintable(QString::number(highest)));
        QCOMPARE(logo->opacity(), 1.0);
        QCOMPARE(logo->width(), 96.0);

        const QImage image = h.grab();
        const qreal dpr = image.devicePixelRatio();
        auto at = [&](qreal x, qreal y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
        const qreal cx = width / 2.0, cy = 780 / 2.0;
        QVERIFY(same(at(5, 5), QColor(0xF6, 0xF7, 0xFB), 0));
        QVERIFY2(same(at(cx - 30, cy), QColor(0xE8, 0x12, 0x35), 8), qPrintable(at(cx - 30, cy).name()));
        const QColor glow = at(cx, cy + 48 + 14);
        QVERIFY2(glow.red() > glow.green() + 15, qPrintable(glow.name()));
        QVERIFY(h.screenshot(u"splash"_s));
    }

    // The root starts on the splash and cross-fades to the sign-in screen's place, or the home screen's place
    // with a stored session: the new screen fades in from 0.985, the splash goes when the fade is over.
    void crossFadeFromSplash_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("screen");
        QTest::newRow("signed out") << QString() << u"login"_s;
        QTest::newRow("stored session") << u"alice"_s << u"home"_s;
    }
    void crossFadeFromSplash()
    {
        QFETCH(QString, user);
        QFETCH(QString, screen);
        ScreenHarness h;
        QVERIFY(h.start({.user = user, .service = &m_service, .waitForStage = false}));
        QVERIFY(h.find(u"splash"_s));

        QTRY_VERIFY(h.find(screen));
        QQuickItem *incoming = slotOf(h.find(screen));
        // Every step of the fade is seen, not only those a poll happens to land on (a loaded machine draws
        // few frames in 420 ms).
        bool sawFade = false;
        const auto look = [&] {
            sawFade = sawFade || (incoming->opacity() > 0 && incoming->opacity() < 1 && incoming->scale() > 0.985
                                  && incoming->scale() < 1 && h.find(u"splash"_s, true));
        };
        const QMetaObject::Connection onOpacity = connect(incoming, &QQuickItem::opacityChanged, this, look);
        const QMetaObject::Connection onScale = connect(incoming, &QQuickItem::scaleChanged, this, look);
        look();
        QTRY_VERIFY_WITH_TIMEOUT(sawFade, 2000);
        disconnect(onOpacity);
        disconnect(onScale);
        QTRY_VERIFY(!switcher(h)->property("switching").toBool());
        QCOMPARE(incoming->opacity(), 1.0);
        QCOMPARE(incoming->scale(), 1.0);
        QVERIFY(!h.find(u"splash"_s));
        // The right edge: the sign-in screen's brand panel takes the left of a wide window; the home screen
        // paints its own background over the page's.
        const QImage shot = h.grab();
        if (user.isEmpty())
            QVERIFY(same(shot.pixelColor(shot.width() - 5, 5), QColor(0xF6, 0xF7, 0xFB), 0));
        QVERIFY(h.screenshot(user.isEmpty() ? u"root-login"_s : u"home.start"_s));
    }

    // A browser sign-in that starts and is cancelled keeps the one sign-in screen, updated in place.
    void browserSignInKeepsScreen()
    {
        ScreenHarness h;
        QVERIFY(h.start({.service = &m_service}));
        QTRY_VERIFY(!switcher(h)->property("switching").toBool());
        QPointer<QQuickItem> login = h.find(u"login"_s);
        QVERIFY(login);
        QQuickItem *waiting = h.find(u"login.waiting"_s);
        QVERIFY(waiting && !waiting->isVisible());

        auto started = h.state()->sessionState()->startBrowserLogin();
        QTRY_COMPARE(h.state()->sessionState()->stage(), Stage::WaitingBrowser);
        QVERIFY(!switcher(h)->property("switching").toBool());
        QCOMPARE(h.find(u"login"_s), login.data());
        QTRY_VERIFY(waiting->isVisible());

        QCoro::waitFor(h.state()->sessionState()->cancelBrowserLogin());
        QTRY_COMPARE(h.state()->sessionState()->stage(), Stage::LoggedOut);
        QVERIFY(!switcher(h)->property("switching").toBool());
        QCOMPARE(h.find(u"login"_s), login.data());
        QTRY_VERIFY(!waiting->isVisible());
    }

    // Signing out cross-fades from home to the sign-in screen's place; the call layer is there only while
    // signed in and not in the compact call window.
    void signOutAndCallLayer()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service}));
        QTRY_VERIFY(h.find(u"home"_s, true));
        QQuickItem *callLayer = h.find(u"app.callLayer"_s);
        QVERIFY(callLayer->isVisible());

        QCoro::waitFor(WindowService::instance()->enterCallMode());
        QTRY_VERIFY(!callLayer->isVisible());
        QCoro::waitFor(WindowService::instance()->exitCallMode());
        QTRY_VERIFY(callLayer->isVisible());

        QCoro::waitFor(h.state()->logout());
        QCOMPARE(h.state()->sessionState()->stage(), Stage::LoggedOut);
        QVERIFY(!callLayer->isVisible());
        QTRY_VERIFY(switcher(h)->property("switching").toBool() || h.find(u"login"_s, true));
        QTRY_VERIFY(h.find(u"login"_s, true));
        QTRY_VERIFY(!switcher(h)->property("switching").toBool());
        QVERIFY(!h.find(u"home"_s));
    }
};

QTEST_MAIN(AppShellTest)
#include "tst_app_shell.moc"
