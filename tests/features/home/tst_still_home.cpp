// A still home screen draws only what moves, at the rate it needs: the frames a window draws in 2 s once it has
// settled, with the welcome pane, with a conversation open, and minimised.

#include "support/screen_test.h"
#include "x11_iconify.h"

#include <QAbstractItemModel>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class StillHomeTest : public ScreenTest
{
    Q_OBJECT


    // Nothing half made: no creation sliced between frames, no page entering, no list moving.
    static bool built(ScreenHarness &h)
    {
        const QQmlIncubationController *incubation = h.engine()->incubationController();
        if (incubation && incubation->incubatingObjectCount() > 0)
            return false;
        QQuickItem *pages = h.find(u"home.pages"_s);
        if (!pages || pages->property("busy").toBool())
            return false;
        QQuickItem *list = h.find(u"chat.list"_s, true);
        return !list || !list->property("moving").toBool();
    }

private Q_SLOTS:
    // The welcome picture steps 4 times a second, the background twice on the same ticks; with a conversation
    // open the story rings of unseen statuses turn and the composer's caret blinks on the background's ticks, so
    // the window draws no more than for the background alone; minimised, nothing moves.
    void framesOfAStillWindow_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("perSecond");
        QTest::newRow("welcome") << u"welcome"_s << 4;
        QTest::newRow("conversation open, stories unseen") << u"conversation"_s << 2;
        QTest::newRow("conversation open, stories seen") << u"seen"_s << 2;
        QTest::newRow("minimised") << u"minimised"_s << 0;
    }
    void framesOfAStillWindow()
    {
        QFETCH(QString, screen);
        QFETCH(int, perSecond);
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service}));
        QTRY_VERIFY(h.find(u"home.welcome"_s, true));
        QQuickWindow *window = h.window();

        if (screen == u"seen"_s || screen == u"conversation"_s)
            QTRY_VERIFY(h.state()->statuses()->hasUnseenStatuses());
        if (screen == u"seen"_s)
            QVERIFY(h.viewAllStatuses(u"alice"_s));
        if (screen == u"conversation"_s || screen == u"seen"_s) {
            QAbstractItemModel *model = h.state()->store()->visibleConversationModel();
            QTRY_VERIFY(model->rowCount() > 0);
            const int convId = model->index(0, 0).data(ConversationListModel::ConvIdRole).toInt();
            QTRY_VERIFY(h.find(u"sidebar.row.%1"_s.arg(convId), true));
            QVERIFY(h.click(u"sidebar.row.%1"_s.arg(convId)));
            QTRY_VERIFY(h.find(u"chat.list"_s, true));
            // A ring turns while its statuses are unseen.
            QCOMPARE(h.find(u"storyRing.sweep"_s, true) != nullptr, screen == u"conversation"_s);
        }

        FrameCounter counter(window);
        if (screen == u"minimised"_s) {
            window->showMinimized();
            QVERIFY(markIconic(window->winId()));
            QTRY_COMPARE(window->visibility(), QWindow::Minimized);
            // The frame asked for before is drawn; then the window is quiet, and stays so.
            QTRY_VERIFY_WITH_TIMEOUT(counter.in(500) == 0, 10000);
            QCOMPARE(window->visibility(), QWindow::Minimized);
            QCOMPARE(counter.in(2000), 0);
            return;
        }

        // Settled: built, and a second as quiet as the slow motion (entry animations over).
        QTRY_VERIFY_WITH_TIMEOUT(built(h) && counter.in(1000) <= perSecond + 1, 20000);
        const int frames = counter.in(2000);
        QVERIFY2(frames >= 1, "the slow motion stopped");
        QVERIFY2(frames <= 2 * perSecond + 1, qPrintable(u"%1 frames in 2 s"_s.arg(frames)));
    }

    // While the messages, the rows and the rail with its panel stand still they are shown from pictures kept of
    // them; each picture looks as the live drawing does, and a message that arrives meanwhile is in them once
    // they have settled again.
    void keptPicturesLookLive()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service}));
        // The rings stand still too, so that the two grabs of the panel can be compared.
        QTRY_VERIFY(h.state()->statuses()->hasUnseenStatuses());
        QVERIFY(h.viewAllStatuses(u"alice"_s));
        QAbstractItemModel *model = h.state()->store()->visibleConversationModel();
        QTRY_VERIFY(model->rowCount() > 0);
        const int convId = model->index(0, 0).data(ConversationListModel::ConvIdRole).toInt();
        const QString peer = model->index(0, 0).data(ConversationListModel::UsernameRole).toString();
        QTRY_VERIFY(h.find(u"sidebar.row.%1"_s.arg(convId), true));
        QVERIFY(h.click(u"sidebar.row.%1"_s.arg(convId)));
        QTRY_VERIFY(h.find(u"chat.list"_s, true));

        const auto compare = [&](const QString &where) {
            const QString picture = where + u".stillPicture"_s;
            QTRY_VERIFY_WITH_TIMEOUT(h.find(picture, true), 20000);
            QQuickItem *shown = h.find(picture, true);
            const QRect area = shown->mapRectToScene(shown->boundingRect()).toAlignedRect();
            const QImage kept = h.grab().copy(area);
            QObject *calm = shown->parentItem()->findChild<QObject *>(where + u".calm"_s);
            QVERIFY(calm);
            QVERIFY(QMetaObject::invokeMethod(calm, "stir"));
            QVERIFY(!h.find(picture, true));
            const QImage live = h.grab().copy(area);
            QCOMPARE(kept.size(), live.size());
            // Only the background under the rows may step between the two grabs.
            int worst = 0;
            for (int y = 0; y < kept.height(); ++y) {
                for (int x = 0; x < kept.width(); ++x) {
                    const QRgb a = kept.pixel(x, y), b = live.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            }
            QVERIFY2(worst <= 3, qPrintable(u"%1: the kept picture differs by %2 levels"_s.arg(where).arg(worst)));
        };
        compare(u"chat"_s);
        compare(u"home.left"_s);
        // The rows are in the panel's picture; they have none of their own there.
        QVERIFY(!h.find(u"sidebar.stillPicture"_s, true));

        // A message while the pane stands still.
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"chat.stillPicture"_s, true), 20000);
        const int before = h.find(u"chat.list"_s)->property("count").toInt();
        const QJsonObject sent = m_service.control(
            u"send"_s, {{u"from"_s, peer}, {u"to"_s, u"alice"_s}, {u"content"_s, u"still there?"_s}});
        QVERIFY2(sent.value(u"conversation_id"_s).toInt() == convId, qPrintable(peer));
        QTRY_COMPARE(h.find(u"chat.list"_s)->property("count").toInt(), before + 1);
        compare(u"chat"_s);
        // Its row, with the new preview, in the panel's picture too.
        compare(u"home.left"_s);

        // The rows take taps while their picture is shown.
        QTRY_VERIFY(model->rowCount() > 1);
        const int other = model->index(1, 0).data(ConversationListModel::ConvIdRole).toInt();
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"home.left.stillPicture"_s, true), 20000);
        QVERIFY(h.click(u"sidebar.row.%1"_s.arg(other)));
        QTRY_COMPARE(h.state()->navigation()->selectedIdOrZero(), other);

        // Narrow, the rows fill the pane with no panel around them, and are kept in a picture of their own.
        h.resize(ScreenHarness::narrowWidth);
        h.state()->navigation()->clearSelection();
        QTRY_VERIFY(h.find(u"sidebar.row.%1"_s.arg(other), true));
        compare(u"sidebar"_s);
    }
};

QTEST_MAIN(StillHomeTest)
#include "tst_still_home.moc"
