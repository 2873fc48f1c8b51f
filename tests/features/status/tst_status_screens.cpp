// The statuses against the development service as a signed-in user meets them: the "Updates" panel with its
// cards, rows and empty state, posting a text and a photo status through the composer, viewing another
// person's statuses until they count as viewed, and the links of a status beside its back-and-forth taps.

#include "support/screen_test.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

class StatusScreensTest : public ScreenTest
{
    Q_OBJECT

    QTemporaryDir m_files;

    bool startStatuses(ScreenHarness &h, const QString &user, int width = ScreenHarness::wideWidth)
    {
        if (!h.start({.width = width, .user = user, .service = &m_service}))
            return false;
        if (!QTest::qWaitFor([&] { return h.find(u"home.rail.status"_s, true) != nullptr; }, stateWaitMs))
            return false;
        // Past the switch to the home screen, so that the tap lands.
        QTest::qWait(500);
        if (!h.click(u"home.rail.status"_s))
            return false;
        return QTest::qWaitFor([&] { return h.find(u"status.own"_s, true) && !h.state()->statuses()->statusLoading(); }, stateWaitMs);
    }
    // The page stack takes no taps while a page comes in or goes.
    static bool settled(ScreenHarness &h)
    {
        return QTest::qWaitFor([&] {
            QQuickItem *pages = h.find(u"home.pages"_s);
            return pages && !pages->property("busy").toBool();
        }, stateWaitMs);
    }
    // Taps `opener`, then waits for the composer to be in place with its field focused.
    static bool openComposer(ScreenHarness &h, const QString &opener)
    {
        if (!settled(h) || !h.click(opener) || !QTest::qWaitFor([&] { return h.find(u"statusComposer"_s, true) != nullptr; }, stateWaitMs))
            return false;
        if (!settled(h))
            return false;
        return QTest::qWaitFor([&] {
            QQuickItem *field = h.find(u"statusComposer.text"_s, true);
            return field && field->hasActiveFocus();
        }, stateWaitMs);
    }
    static bool openViewer(ScreenHarness &h, const QString &opener)
    {
        if (!settled(h) || !h.click(opener) || !QTest::qWaitFor([&] { return h.find(u"statusViewer"_s, true) != nullptr; }, stateWaitMs))
            return false;
        return settled(h);
    }
    // The screen at both widths, back at the wide one after.
    static bool screenshots(ScreenHarness &h, const QString &screen)
    {
        QTest::qWait(400);
        if (!h.screenshot(screen))
            return false;
        h.resize(ScreenHarness::narrowWidth);
        QTest::qWait(600);
        const bool narrow = h.screenshot(screen);
        h.resize(ScreenHarness::wideWidth);
        QTest::qWait(300);
        return narrow;
    }
    QJsonArray statusRequests(const QString &action)
    {
        return m_service.received(u"statuses.php?action="_s + action);
    }
    QString photoFile()
    {
        const QString path = m_files.filePath(u"beach.png"_s);
        if (!QFile::exists(path)) {
            QImage picture(240, 160, QImage::Format_RGB32);
            picture.fill(QColor(0x2a, 0x9d, 0xd8));
            for (int y = 100; y < 160; ++y)
                for (int x = 0; x < 240; ++x)
                    picture.setPixelColor(x, y, QColor(0xf2, 0xd2, 0x8b));
            picture.save(path);
        }
        return path;
    }

    // A tap on an empty part of the viewer's left or right half ("previous", "next"): near the bottom, away from
    // the status's text and links.
    static bool tapEmpty(ScreenHarness &h, const QString &half)
    {
        QQuickItem *area = h.find(u"statusViewer."_s + half);
        return area && h.clickAt(u"statusViewer."_s + half, QPointF(area->width() / 2, area->height() - 40));
    }
    static QObject *viewerController(ScreenHarness &h)
    {
        QQuickItem *viewer = h.find(u"statusViewer"_s);
        return viewer ? viewer->property("controller").value<QObject *>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        ScreenTest::initTestCase();
    }
    void init()
    {
        ScreenTest::init();
        m_service.control(u"received/clear"_s);
    }

    // Alice's panel: her placeholder row, the tiles, and Bob's and Carol's unseen statuses as cards (Carol's a
    // photo), nothing viewed yet.
    void panel_data() { widths(); }
    void panel()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startStatuses(h, u"alice"_s, width));
        QCOMPARE(text(h, u"status.title"_s), u"Updates"_s);
        QCOMPARE(text(h, u"status.own.title"_s), u"My status"_s);
        QCOMPARE(text(h, u"status.own.subtitle"_s), u"Tap to add a status"_s);
        QVERIFY(h.find(u"status.own.add"_s, true));
        QTRY_VERIFY(h.find(u"status.card.2"_s, true));
        QTRY_VERIFY(h.find(u"status.card.3"_s, true));
        QCOMPARE(text(h, u"status.recentHeader"_s), u"Recent updates"_s);
        QCOMPARE(text(h, u"status.card.2.name"_s), u"Bob Brown"_s);
        QCOMPARE(text(h, u"status.card.2.text"_s), u"Beach day! 🌊"_s);
        QCOMPARE(text(h, u"status.card.2.time"_s), u"2 h ago"_s);
        QVERIFY(!h.find(u"status.card.2.photo"_s, true));
        QTRY_VERIFY(h.find(u"status.card.3.photo"_s, true));
        QVERIFY(!h.find(u"status.card.3.text"_s, true));
        QVERIFY(!h.find(u"status.viewedHeader"_s, true));
        QVERIFY(!h.find(u"status.empty"_s, true));
        // Two columns, each card 0.72 as wide as it is high.
        QQuickItem *bob = h.find(u"status.card.2"_s);
        QQuickItem *carol = h.find(u"status.card.3"_s);
        QCOMPARE(carol->y(), bob->y());
        QCOMPARE(carol->x() - bob->x() - bob->width(), 12.0);
        QCOMPARE(bob->width() / bob->height(), 0.72);
        QTest::qWait(400);
        QVERIFY(h.screenshot(u"statusPanel"_s));
        // On the panel fill, also where it fills the narrow pane: white at 90 % over the art.
        QCOMPARE(h.find(u"home.statusPanel"_s, true)->property("color").value<QColor>(), QColor::fromRgba(0xE6FFFFFFu));
        const QImage image = h.grab();
        QQuickItem *title = h.find(u"status.title"_s);
        const QPoint beside = (title->mapToScene(QPointF(-8, title->height() / 2)) * image.devicePixelRatio()).toPoint();
        QVERIFY2(image.pixelColor(beside).lightness() > 235, qPrintable(image.pixelColor(beside).name()));

        // Carol posts again: her card shows the new status, Bob's card stays the same item (and keeps its
        // animation).
        const QPointer<QQuickItem> bobCard = bob;
        m_service.control(u"status"_s, {{u"user"_s, u"carol"_s}, {u"content"_s, u"Later"_s}, {u"bg_color"_s, u"#0A84FF"_s}});
        QVERIFY(h.click(u"status.refresh"_s));
        QTRY_COMPARE(text(h, u"status.card.3.text"_s), u"Later"_s);
        QVERIFY(h.find(u"status.card.3.text"_s, true));
        QVERIFY(bobCard);
        QCOMPARE(h.find(u"status.card.2"_s), bobCard.data());
    }

    // The panel's first load on its way: the spinner alone, at both widths.
    void firstLoad()
    {
        m_service.control(u"delay"_s, {{u"path"_s, u"statuses.php?action=list"_s}, {u"ms"_s, 8000},
                                       {u"times"_s, QJsonValue()}});
        ScreenHarness h;
        QVERIFY(h.start({.width = ScreenHarness::wideWidth, .user = u"alice"_s, .service = &m_service}));
        QTRY_VERIFY(h.find(u"home.rail.status"_s, true));
        QTest::qWait(500);
        QVERIFY(h.click(u"home.rail.status"_s));
        QTRY_VERIFY(h.find(u"status.spinner"_s, true));
        QVERIFY(!h.find(u"status.list"_s, true));
        QVERIFY(screenshots(h, u"statusPanel.loading"_s));
        QVERIFY(h.find(u"status.spinner"_s, true));
        m_service.control(u"clear-faults"_s);
    }

    // A card whose photo does not load is the black card, with no error mark.
    void failedPhoto()
    {
        m_service.control(u"status"_s, {{u"user"_s, u"bob"_s}, {u"type"_s, u"image"_s},
                                        {u"media_url"_s, u"/uploads/messages/never-uploaded.png"_s}});
        ScreenHarness h;
        // The picture's loader says that the address had nothing, each time the panel is made: at the start, and
        // anew at the other width and back.
        for (int made = 0; made < 3; ++made)
            h.expectWarning(QRegularExpression(u"QQuickImage: Error transferring .*never-uploaded.png"_s));
        QVERIFY(startStatuses(h, u"alice"_s));
        QTRY_VERIFY(h.find(u"status.card.2"_s, true));
        QQuickItem *photo = h.find(u"status.card.2.photo"_s);
        QVERIFY(photo);
        QTRY_COMPARE(photo->property("status").toInt(), 3); // Image.Error
        QVERIFY(!photo->isVisible());
        QVERIFY(bothWidths(h, u"statusPanel.failedPhoto"_s, u"status.card.2"_s));
        QQuickItem *card = h.find(u"status.card.2"_s);
        const QImage image = h.grab();
        const QPointF middle = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)) * image.devicePixelRatio();
        QVERIFY2(image.pixelColor(middle.toPoint()).lightness() < 16, qPrintable(image.pixelColor(middle.toPoint()).name()));
    }

    // Dave sees nobody's statuses: the empty state under his row and the tiles; his own status is counted on
    // his row, and a failed reload keeps what is shown.
    void emptyPanel()
    {
        ScreenHarness h;
        QVERIFY(startStatuses(h, u"dave"_s));
        QVERIFY(h.find(u"status.empty"_s, true));
        QVERIFY(h.find(u"status.tileText"_s, true));
        QVERIFY(!h.find(u"status.recentHeader"_s, true));
        QVERIFY(screenshots(h, u"statusPanelEmpty"_s));

        m_service.control(u"status"_s, {{u"user"_s, u"dave"_s}, {u"content"_s, u"Hi"_s}});
        QVERIFY(h.click(u"status.refresh"_s));
        QTRY_COMPARE(text(h, u"status.own.subtitle"_s), u"1 update · tap to view"_s);
        m_service.control(u"status"_s, {{u"user"_s, u"dave"_s}, {u"content"_s, u"Again"_s}});
        m_service.control(u"fail"_s, {{u"path"_s, u"statuses.php?action=list"_s}, {u"status"_s, 500}});
        QVERIFY(h.click(u"status.refresh"_s));
        QTRY_COMPARE(statusRequests(u"list"_s).last().toObject().value(u"status"_s).toInt(), 500);
        QTRY_VERIFY(!h.state()->statuses()->statusLoading());
        QCOMPARE(text(h, u"status.own.subtitle"_s), u"1 update · tap to view"_s);
        QVERIFY(h.click(u"status.refresh"_s));
        QTRY_COMPARE(text(h, u"status.own.subtitle"_s), u"2 updates · tap to view"_s);
        QVERIFY(h.find(u"status.empty"_s, true));
        QVERIFY(!h.find(u"status.viewedHeader"_s, true));
    }

    // A text status: blanks post nothing, the chosen swatch colours the card and goes with the text; the own
    // row counts it, and the viewer shows it as "My status" without reporting it.
    void postText()
    {
        ScreenHarness h;
        QVERIFY(startStatuses(h, u"alice"_s));
        // Focused when it opens.
        QVERIFY(openComposer(h, u"status.tileText"_s));
        QCOMPARE(text(h, u"statusComposer.counter"_s), u"0/400"_s);
        // The empty field's caret stands before the centred hint, clear of its letters.
        QQuickItem *caret = h.find(u"statusComposer.caret"_s, true);
        QVERIFY(caret);
        QQuickItem *hint = h.find(u"statusComposer.hint"_s);
        QVERIFY(hint);
        const qreal inkLeft = (hint->width() - hint->property("contentWidth").toReal()) / 2;
        const qreal hintLeft = hint->mapToScene(QPointF(inkLeft, 0)).x();
        const qreal caretRight = caret->mapToScene(QPointF(caret->width(), 0)).x();
        QVERIFY2(caretRight <= hintLeft && caretRight > hintLeft - 8,
                 qPrintable(u"caret ends at %1, hint starts at %2"_s.arg(caretRight).arg(hintLeft)));
        h.typeText(u"   "_s);
        QVERIFY(h.click(u"statusComposer.post"_s));
        QTest::qWait(300);
        QVERIFY(h.find(u"statusComposer"_s, true));
        QVERIFY(h.click(u"statusComposer.swatch.2"_s));
        h.typeText(u"Lunch at noon?"_s);
        QCOMPARE(text(h, u"statusComposer.counter"_s), u"17/400"_s);
        // Narrowed and widened again: the panel that opened the composer is made anew, and the post still goes.
        QVERIFY(screenshots(h, u"statusComposer"_s));
        QVERIFY(h.click(u"statusComposer.post"_s));
        QTRY_VERIFY(!h.find(u"statusComposer"_s, true));
        QVERIFY(settled(h));

        QTRY_COMPARE(statusRequests(u"post"_s).size(), 1);
        const QJsonObject body = statusRequests(u"post"_s).first().toObject().value(u"body"_s).toObject();
        QCOMPARE(body.value(u"content"_s).toString(), u"Lunch at noon?"_s);
        QCOMPARE(body.value(u"type"_s).toString(), u"text"_s);
        QCOMPARE(body.value(u"bg_color"_s).toString(), u"#16A34A"_s);
        QTRY_COMPARE(text(h, u"status.own.subtitle"_s), u"1 update · tap to view"_s);

        QVERIFY(openViewer(h, u"status.own"_s));
        QCOMPARE(text(h, u"statusViewer.name"_s), u"My status"_s);
        // The avatar is the user's own, not that of the words "My status".
        QCOMPARE(h.find(u"statusViewer.avatar"_s)->property("name").toString(), h.state()->sessionState()->me()->displayName);
        QCOMPARE(text(h, u"statusViewer.text.0"_s), u"Lunch at noon?"_s);
        QVERIFY(h.click(u"statusViewer.next"_s));
        QTRY_VERIFY(!h.find(u"statusViewer"_s, true));
        QVERIFY(settled(h));
        QCOMPARE(statusRequests(u"view"_s).size(), 0);

        // Closing the composer posts nothing.
        QVERIFY(openComposer(h, u"status.own.add"_s));
        h.typeText(u"never sent"_s);
        QVERIFY(h.click(u"statusComposer.close"_s));
        QTRY_VERIFY(!h.find(u"statusComposer"_s, true));
        QVERIFY(settled(h));
        QTest::qWait(300);
        QCOMPARE(statusRequests(u"post"_s).size(), 1);
    }

    // A photo with an empty caption posts; back to text mode keeps the text typed; the upload's failure shows
    // in a snack bar over the panel.
    void postPhoto()
    {
        ScreenHarness h;
        QVERIFY(startStatuses(h, u"alice"_s));
        // The own row without statuses opens the composer.
        QVERIFY(openComposer(h, u"status.own"_s));
        h.typeText(u"kept"_s);
        QQuickItem *composer = h.find(u"statusComposer"_s);
        QVERIFY(QMetaObject::invokeMethod(composer, "chooseFile", Q_ARG(QVariant, QVariant(photoFile()))));
        QTRY_VERIFY(h.find(u"statusComposer.caption"_s, true));
        QCOMPARE(text(h, u"statusComposer.caption"_s), u"kept"_s);
        QVERIFY(h.find(u"statusComposer.photoPreview"_s, true));
        QVERIFY(!h.find(u"statusComposer.videoPreview"_s, true));
        QVERIFY(h.click(u"statusComposer.media"_s));
        QTRY_VERIFY(h.find(u"statusComposer.text"_s, true));
        QCOMPARE(text(h, u"statusComposer.text"_s), u"kept"_s);

        QVERIFY(QMetaObject::invokeMethod(composer, "chooseFile", Q_ARG(QVariant, QVariant(photoFile()))));
        QTRY_VERIFY(h.find(u"statusComposer.caption"_s, true));
        QVERIFY(h.click(u"statusComposer.caption"_s));
        for (int i = 0; i < 4; ++i)
            h.key(Qt::Key_Backspace);
        QCOMPARE(text(h, u"statusComposer.caption"_s), QString());
        QVERIFY(screenshots(h, u"statusComposerMedia"_s));
        QVERIFY(h.click(u"statusComposer.post"_s));
        QTRY_VERIFY(!h.find(u"statusComposer"_s, true));
        QVERIFY(settled(h));

        QTRY_COMPARE(statusRequests(u"post"_s).size(), 1);
        const QJsonArray uploads = statusRequests(u"upload"_s);
        QCOMPARE(uploads.size(), 1);
        const QJsonObject file = uploads.first().toObject().value(u"body"_s).toObject().value(u"files"_s)
                                     .toArray().first().toObject();
        QCOMPARE(file.value(u"filename"_s).toString(), u"beach.png"_s);
        QCOMPARE(file.value(u"content_type"_s).toString(), u"image/png"_s);
        const QJsonObject body = statusRequests(u"post"_s).first().toObject().value(u"body"_s).toObject();
        QCOMPARE(body.value(u"type"_s).toString(), u"image"_s);
        QCOMPARE(body.value(u"content"_s).toString(), QString());
        QCOMPARE(body.value(u"bg_color"_s).toString(), u"#000000"_s);
        QTRY_COMPARE(text(h, u"status.own.subtitle"_s), u"1 update · tap to view"_s);

        QVERIFY(openViewer(h, u"status.own"_s));
        QTRY_VERIFY(h.find(u"statusViewer.photo.0"_s, true));
        QVERIFY(!h.find(u"statusViewer.caption.0"_s, true));
        QVERIFY(h.click(u"statusViewer.close"_s));
        QTRY_VERIFY(!h.find(u"statusViewer"_s, true));
        QVERIFY(settled(h));

        m_service.control(u"fail"_s, {{u"path"_s, u"statuses.php?action=upload"_s}, {u"status"_s, 413}});
        QVERIFY(openComposer(h, u"status.tileMedia"_s));
        QVERIFY(QMetaObject::invokeMethod(h.find(u"statusComposer"_s), "chooseFile",
                                          Q_ARG(QVariant, QVariant(photoFile()))));
        QTRY_VERIFY(h.find(u"statusComposer.caption"_s, true));
        QVERIFY(h.click(u"statusComposer.post"_s));
        QTRY_VERIFY(!h.find(u"statusComposer"_s, true));
        QVERIFY(settled(h));
        QTRY_VERIFY(h.find(u"snack"_s, true));
        QTRY_COMPARE(text(h, u"snack.text"_s),
                     u"This file is too large. Try a smaller photo or a shorter video."_s);
        QCOMPARE(statusRequests(u"post"_s).size(), 1);
    }

    // Alice posts two statuses; Bob finds them among his recent updates, plays them through (each reported
    // once), and after a reload they are among his viewed ones. The service has both views from Bob.
    void viewedByAnother()
    {
        {
            ScreenHarness alice;
            QVERIFY(startStatuses(alice, u"alice"_s));
            for (const QString &t : {u"First one"_s, u"Second one https://example.test/a"_s}) {
                QVERIFY(openComposer(alice, u"status.tileText"_s));
                alice.typeText(t);
                QVERIFY(alice.click(u"statusComposer.post"_s));
                QTRY_VERIFY(!alice.find(u"statusComposer"_s, true));
                QVERIFY(settled(alice));
                QTRY_VERIFY(!alice.state()->statuses()->statusLoading());
            }
            QTRY_COMPARE(text(alice, u"status.own.subtitle"_s), u"2 updates · tap to view"_s);
        }
        m_service.control(u"received/clear"_s);

        ScreenHarness bob;
        QVERIFY(startStatuses(bob, u"bob"_s));
        QTRY_VERIFY(bob.find(u"status.card.1"_s, true));
        QCOMPARE(text(bob, u"status.card.1.name"_s), u"Alice Archer"_s);
        QCOMPARE(text(bob, u"status.card.1.text"_s), u"Second one https://example.test/a"_s);
        QCOMPARE(text(bob, u"status.card.1.time"_s), u"Just now"_s);
        QVERIFY(!bob.find(u"status.row.1"_s, true));
        QVERIFY(openViewer(bob, u"status.card.1"_s));
        QCOMPARE(text(bob, u"statusViewer.name"_s), u"Alice Archer"_s);
        QTRY_VERIFY(bob.find(u"statusViewer.text.0"_s, true));
        QCOMPARE(text(bob, u"statusViewer.text.0"_s), u"First one"_s);
        QVERIFY(screenshots(bob, u"statusViewer"_s));
        QVERIFY(bob.find(u"statusViewer.barFill.0"_s)->width() > 0);
        QCOMPARE(bob.find(u"statusViewer.barFill.1"_s)->width(), 0.0);
        QVERIFY(tapEmpty(bob, u"next"_s));
        QTRY_VERIFY(bob.find(u"statusViewer.text.1"_s, true));
        QCOMPARE(bob.find(u"statusViewer.barFill.0"_s)->width(), bob.find(u"statusViewer.bar.0"_s)->width());
        // The second status holds a link, which may lie where the right half's middle is.
        QVERIFY(tapEmpty(bob, u"next"_s));
        QTRY_VERIFY(!bob.find(u"statusViewer"_s, true));
        QVERIFY(settled(bob));

        QTRY_COMPARE(statusRequests(u"view"_s).size(), 2);
        const QJsonArray views = m_service.control(u"status/views"_s, {{u"user"_s, u"alice"_s}})
                                     .value(u"views"_s).toArray();
        QCOMPARE(views.size(), 2);
        for (const QJsonValue v : views)
            QCOMPARE(v.toObject().value(u"user"_s).toString(), u"bob"_s);
        // Viewing alone moves nothing; the next load does.
        QVERIFY(bob.find(u"status.card.1"_s, true));
        QVERIFY(bob.click(u"status.refresh"_s));
        QTRY_VERIFY(bob.find(u"status.row.1"_s, true));
        QVERIFY(!bob.find(u"status.card.1"_s, true));
        QCOMPARE(text(bob, u"status.viewedHeader"_s), u"Viewed updates"_s);
        QCOMPARE(text(bob, u"status.row.1.title"_s), u"Alice Archer"_s);
        QCOMPARE(text(bob, u"status.row.1.subtitle"_s), u"Just now"_s);
        QVERIFY(screenshots(bob, u"statusPanelViewed"_s));
    }

    // Addresses in a status are links and nothing else is markup; the first web address of a text status gets
    // its preview under the text (a photo's caption none). The composer previews what is typed and lets go
    // when the address goes.
    void linksAndPreviews()
    {
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        const QString address = u"https://lake.example/trip-"_s + stamp;
        const QString typed = u"https://typed.example/p-"_s + stamp;
        m_service.control(u"link-preview"_s, {{u"url"_s, address},
                                              {u"preview"_s, QJsonObject{{u"title"_s, u"Lake weekend"_s},
                                                                         {u"description"_s, u"Cabins by the water"_s}}}});
        m_service.control(u"link-preview"_s, {{u"url"_s, typed},
                                              {u"preview"_s, QJsonObject{{u"title"_s, u"Typed page"_s}}}});
        m_service.control(u"status"_s, {{u"user"_s, u"alice"_s},
                                        {u"content"_s, u"<b>Lake</b> "_s + address + u" or https://other.example/x"_s},
                                        {u"bg_color"_s, u"#7C3AED"_s}});
        m_service.control(u"status"_s, {{u"user"_s, u"alice"_s}, {u"type"_s, u"image"_s},
                                        {u"content"_s, u"Photos: https://photos.example/"_s + stamp},
                                        {u"media_url"_s, u"/uploads/messages/seed_beach.png"_s}});
        m_service.control(u"received/clear"_s);
        ScreenHarness h;
        QVERIFY(startStatuses(h, u"alice"_s));
        QTRY_COMPARE(text(h, u"status.own.subtitle"_s), u"2 updates · tap to view"_s);
        QVERIFY(openViewer(h, u"status.own"_s));

        const QString card = u"statusViewer.linkPreview.0"_s;
        QTRY_COMPARE(text(h, card + u".title"_s), u"Lake weekend"_s);
        QCOMPARE(text(h, card + u".description"_s), u"Cabins by the water"_s);
        QCOMPARE(h.find(card)->width(), 320.0);
        const QString html = h.find(u"statusViewer.text.0"_s)->property("html").toString();
        QVERIFY(html.contains(u"&lt;b&gt;Lake&lt;/b&gt;"_s));
        QVERIFY(html.contains(u"<a href=\""_s + address + u"\""_s));
        QVERIFY(html.contains(u"<a href=\"https://other.example/x\""_s));
        QVERIFY(html.contains(u"#bfe0ff"_s, Qt::CaseInsensitive));
        QVERIFY(screenshots(h, u"statusViewerLink"_s));

        // Taps on the status: an empty part of the left half restarts it; a link opens its address and the card
        // its own, neither moving on; an empty part of the right half goes to the next status.
        QObject *ctl = viewerController(h);
        QVERIFY(ctl);
        const qreal shown = ctl->property("progress").toReal();
        QVERIFY(shown > 0.1);
        QVERIFY(tapEmpty(h, u"previous"_s));
        QTRY_VERIFY(ctl->property("progress").toReal() < shown - 0.05);
        QCOMPARE(ctl->property("index").toInt(), 0);
        QQuickItem *label = h.find(u"statusViewer.text.0.label"_s);
        QVERIFY(label);
        const std::optional<QPointF> onLink = linkPoint(label, u"https://other.example/x"_s);
        QVERIFY(onLink);
        QCOMPARE(h.cursorAt(label, *onLink, Qt::PointingHandCursor), Qt::PointingHandCursor);
        QCOMPARE(h.cursorAt(h.find(u"statusViewer.next"_s), QPointF(100, 660), Qt::ArrowCursor), Qt::ArrowCursor);
        ScreenHarness::browser().opened.clear();
        QVERIFY(h.clickAt(u"statusViewer.text.0"_s, *onLink));
        QTRY_COMPARE(ScreenHarness::browser().opened.size(), 1);
        QCOMPARE(ScreenHarness::browser().opened.constLast(), QUrl(u"https://other.example/x"_s));
        QVERIFY(h.click(card));
        QTRY_COMPARE(ScreenHarness::browser().opened.size(), 2);
        QCOMPARE(ScreenHarness::browser().opened.constLast(), QUrl(address));
        QTest::qWait(300);
        QCOMPARE(ctl->property("index").toInt(), 0);
        QVERIFY(tapEmpty(h, u"next"_s));
        QTRY_COMPARE(ctl->property("index").toInt(), 1);

        QTRY_VERIFY(h.find(u"statusViewer.caption.1"_s, true));
        QVERIFY(h.find(u"statusViewer.caption.1"_s)->property("html").toString()
                    .contains(u"<a href=\"https://photos.example/"_s + stamp + u"\""_s));
        QVERIFY(!h.find(u"statusViewer.linkPreview.1"_s, true));
        // Only the text status's first address was asked for.
        QCOMPARE(m_service.received(u"link-preview.php"_s).size(), 1);
        QVERIFY(h.click(u"statusViewer.close"_s));
        QTRY_VERIFY(!h.find(u"statusViewer"_s, true));
        QVERIFY(settled(h));

        QVERIFY(openComposer(h, u"status.tileText"_s));
        h.typeText(u"See "_s + typed);
        QTRY_COMPARE(text(h, u"statusComposer.linkPreview.title"_s), u"Typed page"_s);
        QCOMPARE(h.find(u"statusComposer.linkPreview"_s)->width(), 300.0);
        QVERIFY(screenshots(h, u"statusComposerLink"_s));
        for (int i = 0; i < typed.size(); ++i)
            QTest::keyClick(h.window(), Qt::Key_Backspace);
        QTRY_VERIFY(!h.find(u"statusComposer.linkPreview"_s, true));
        QCOMPARE(h.find(u"statusComposer.linkPreview"_s)->height(), 0.0);
    }

    // While the preview loads, its placeholder under the status's text lets taps through to back and forth.
    void loadingPreview()
    {
        const QString address = u"https://slow.example/p-"_s + QString::number(QDateTime::currentMSecsSinceEpoch());
        m_service.control(u"link-preview"_s, {{u"url"_s, address},
                                              {u"preview"_s, QJsonObject{{u"title"_s, u"Slow page"_s}}}});
        m_service.control(u"delay"_s, {{u"path"_s, u"link-preview.php"_s}, {u"ms"_s, 2500}, {u"times"_s, 1}});
        m_service.control(u"status"_s, {{u"user"_s, u"alice"_s}, {u"content"_s, u"Soon "_s + address}});
        ScreenHarness h;
        QVERIFY(startStatuses(h, u"alice"_s));
        QTRY_COMPARE(text(h, u"status.own.subtitle"_s), u"1 update · tap to view"_s);
        QVERIFY(openViewer(h, u"status.own"_s));
        const QString loading = u"statusViewer.linkPreview.0.loading"_s;
        QTRY_VERIFY(h.find(loading, true));
        QQuickItem *placeholder = h.find(loading);
        // Its right part lies over the right half: the only status goes, and the viewer with it.
        QVERIFY(h.clickAt(loading, QPointF(placeholder->width() - 20, placeholder->height() / 2)));
        QTRY_VERIFY(!h.find(u"statusViewer"_s, true));
        QVERIFY(settled(h));
        // The preview's reply comes in before the harness goes.
        QTRY_COMPARE_WITH_TIMEOUT(m_service.received(u"link-preview.php"_s).size(), 1, 5000);
        QTest::qWait(2600);
    }

    // From the stories row of the chats tab: a poster's ring opens the viewer, whose left half restarts the
    // first status without a second report; the close button ends it.
    void fromStoriesRow()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service}));
        QTRY_VERIFY(h.find(u"sidebar.stories.2"_s, true));
        QTest::qWait(500);
        QVERIFY(openViewer(h, u"sidebar.stories.2"_s));
        QCOMPARE(text(h, u"statusViewer.text.0"_s), u"Beach day! 🌊"_s);
        QTRY_COMPARE(statusRequests(u"view"_s).size(), 1);
        QVERIFY(h.click(u"statusViewer.previous"_s));
        QTest::qWait(300);
        QCOMPARE(statusRequests(u"view"_s).size(), 1);
        QVERIFY(h.find(u"statusViewer"_s, true));
        QVERIFY(h.click(u"statusViewer.close"_s));
        QTRY_VERIFY(!h.find(u"statusViewer"_s, true));
        QVERIFY(settled(h));
        QCOMPARE(h.state()->navigation()->tab(), Navigation::Tab::Chats);
    }
};

QTEST_MAIN(StatusScreensTest)
#include "tst_status_screens.moc"
