/*
 * Runs the shared DustTransition against a real window: a picture is captured from the screen item
 * or painted by hand, passed to play() with the overlay, and the run is followed through busy(),
 * layer() and grabbed frames. The view is rebuilt for each test, but instance() outlives it, so a
 * run left over from one test would make the next one's capture or play be refused. Refusals are
 * part of the contract too: they return nothing or false.
 */
#include "dust_transition.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QCoro/QCoroTask>

// A screen with a tappable area under an overlay, as the page stack gives it.
static const char *screenQml = R"(
import QtQuick
Item {
    width: 300; height: 200
    property int taps: 0
    Rectangle {
        objectName: "screen"
        anchors.fill: parent
        color: "#F6F7FB"
        Rectangle { x: 20; y: 20; width: 120; height: 60; color: "#E81235" }
        MouseArea { anchors.fill: parent; onClicked: taps++ }
    }
    Item { objectName: "overlay"; anchors.fill: parent }
}
)";

class DustTransitionTest : public QObject
{
    Q_OBJECT
private:
    QQuickView *m_view = nullptr;
    // Matches on objectName among the root's descendants, so the names must agree with screenQml;
    // an unmatched name yields null.
    QQuickItem *find(const char *name) { return m_view->rootObject()->findChild<QQuickItem *>(QLatin1String(name)); }

private Q_SLOTS:
    void init()
    {
        m_view = new QQuickView;
        QQmlComponent component(m_view->engine());
        component.setData(screenQml, QUrl());
        m_view->setContent(QUrl(), &component, component.create());
        m_view->show();
        // Until the window is exposed Qt Quick renders no frames for it, and the checks below
        // compare rendered pictures.
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }
    void cleanup()
    {
        delete m_view;
        // With the view already deleted, a run cut short by a failed check has lost its overlay
        // and must still come to rest.
        QTRY_VERIFY(!DustTransition::instance()->busy());
    }

    void runsOnceAtATimeAndLetsPointersThrough()
    {
        DustTransition *dust = DustTransition::instance();
        QSignalSpy busy(dust, &DustTransition::busyChanged);
        const auto picture = QCoro::waitFor(dust->capture(find("screen")));
        QVERIFY(picture);
        QCOMPARE(picture->size(), QSize(300, 200));

        QVERIFY(dust->play(find("overlay"), *picture, QSizeF(300, 200)));
        QVERIFY(dust->busy());
        QCOMPARE(dust->layer()->parentItem(), find("overlay"));
        // While it runs, a second switch gets no picture and no second effect.
        QVERIFY(!QCoro::waitFor(dust->capture(find("screen"))));
        QVERIFY(!dust->play(find("overlay"), *picture, QSizeF(300, 200)));

        // The point lies under the overlay, so the tap counts only if neither the overlay nor the
        // layer takes the press.
        QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint(60, 40));
        QCOMPARE(m_view->rootObject()->property("taps").toInt(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(!dust->busy(), 3000);
        // One signal for the start and one for the end; the refused capture and play in between
        // add none.
        QCOMPARE(busy.size(), 2);
        QTRY_VERIFY(!dust->layer());
        // After the run, effects work again.
        QVERIFY(QCoro::waitFor(dust->capture(find("screen"))));
    }

    void layerShowsTheMosaicThenClears()
    {
        DustTransition *dust = DustTransition::instance();
        // Only a blue block makes particles; everything else is transparent.
        QImage picture(300, 200, QImage::Format_ARGB32);
        // A new QImage holds uninitialised memory, so without the fill stray pixels could count as
        // part of the picture.
        picture.fill(Qt::transparent);
        for (int y = 100; y < 180; ++y)
            for (int x = 160; x < 280; ++x)
                picture.setPixel(x, y, qRgb(0, 0, 255));
        // A fixed seed makes the particles' course the same in every run.
        QRandomGenerator random(3);
        QVERIFY(dust->play(find("overlay"), picture, QSizeF(300, 200), random));
        // Early frames cover the spot where the block sat (its particles start late: far from the corner).
        const QImage early = m_view->grabWindow();
        QCOMPARE(early.pixelColor(200, 140), QColor(0, 0, 255));
        QTRY_VERIFY_WITH_TIMEOUT(!dust->busy(), 3000);
        // (200, 140) lies inside the block but outside the red rectangle, which ends at x 139, so
        // the plain background must return there.
        QTRY_COMPARE(m_view->grabWindow().pixelColor(200, 140), QColor(0xF6, 0xF7, 0xFB));
    }

    void skipped_data()
    {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<bool>("overlay");
        QTest::newRow("all white") << QColor(Qt::white) << true;
        QTest::newRow("all transparent") << QColor(Qt::transparent) << true;
        // Black is a fill with something to show, so the missing overlay is the only cause left
        // for this refusal.
        QTest::newRow("no overlay") << QColor(Qt::black) << false;
    }
    void skipped()
    {
        QFETCH(QColor, fill);
        QFETCH(bool, overlay);
        QImage picture(300, 200, QImage::Format_ARGB32);
        picture.fill(fill);
        QSignalSpy busy(DustTransition::instance(), &DustTransition::busyChanged);
        QVERIFY(!DustTransition::instance()->play(overlay ? find("overlay") : nullptr, picture, QSizeF(300, 200)));
        // A refusal must come before any change of state: not even a brief busy period may be
        // signalled.
        QVERIFY(busy.isEmpty());
    }

    void captureOfAHiddenItemGivesNothing()
    {
        QQuickItem *screen = find("screen");
        screen->setVisible(false);
        QVERIFY(!QCoro::waitFor(DustTransition::instance()->capture(screen)));
        QVERIFY(!QCoro::waitFor(DustTransition::instance()->capture(nullptr)));
    }
};

QTEST_MAIN(DustTransitionTest)
#include "tst_dust_transition.moc"
