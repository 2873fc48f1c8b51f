// The media pieces in the chat, as a signed-in user meets them against the development service: a voice note's
// player (and a reaction that arrives while it plays), the photo viewer with zoom, Escape and saving, linked text
// (its underline, pointer and copy menu) and the preview card of a web address.
#include "core/state/message_list_model.h"
#include "core/state/ui_flags.h"
#include "support/screen_test.h"
#include "support/scripted_http_server.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJSValue>
#include <QQuickWindow>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

class MediaScreensTest : public ScreenTest
{
    Q_OBJECT

    static qint64 idWhere(ScreenHarness &h, const std::function<bool(const Msg &)> &pick)
    {
        for (const Msg &m : h.state()->store()->messageModel()->rows()) {
            if (pick(m))
                return m.id;
        }
        return 0;
    }
    qint64 send(ScreenHarness &h, const QString &title, QJsonObject body)
    {
        body.insert(u"conversation_id"_s, convId(h, title));
        if (!body.contains(u"from"_s))
            body.insert(u"from"_s, u"bob"_s);
        const qint64 id = m_service.control(u"send"_s, body).value(u"message"_s).toObject().value(u"id"_s).toInteger();
        QTest::qWaitFor([&] { return h.find(u"chat.message.%1"_s.arg(id), true) != nullptr; }, stateWaitMs);
        return id;
    }
    static QObject *viewerController(ScreenHarness &h)
    {
        QQuickItem *viewer = h.find(u"viewer"_s, true);
        return viewer ? viewer->property("controller").value<QObject *>() : nullptr;
    }
    bool openViewer(ScreenHarness &h, qint64 photo)
    {
        if (!h.click(u"chat.message.%1.photo"_s.arg(photo)))
            return false;
        return QTest::qWaitFor([&] {
            QQuickItem *v = h.find(u"viewer"_s, true);
            return v && v->opacity() > 0.99;
        }, 5000);
    }

    // How strongly a pixel shows `ink` over `paper`: 0 the paper, 1 the ink.
    static qreal strength(QColor pixel, QColor ink, QColor paper)
    {
        const auto along = [&](auto channel) { return qreal(channel(pixel) - channel(paper)) / (channel(ink) - channel(paper)); };
        // The channel where ink and paper differ most says it best.
        const int dr = std::abs(ink.red() - paper.red()), dg = std::abs(ink.green() - paper.green()),
                  db = std::abs(ink.blue() - paper.blue());
        if (dr >= dg && dr >= db)
            return along([](const QColor &c) { return c.red(); });
        if (dg >= db)
            return along([](const QColor &c) { return c.green(); });
        return along([](const QColor &c) { return c.blue(); });
    }

private Q_SLOTS:
    // The note plays through the plugin; a reaction that arrives meanwhile leaves the row and its player alone.
    void voiceNote_data() { widths(); }
    void voiceNote()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Weekend Trip"_s, width, true));
        const qint64 voice = send(h, u"Weekend Trip"_s, {{u"type"_s, u"voice"_s}, {u"duration"_s, 7},
                                                       {u"file_path"_s, u"/uploads/messages/note.ogg"_s}});
        const QString v = u"chat.message.%1.voice"_s.arg(voice);
        QTRY_VERIFY(h.find(v, true));
        QCOMPARE(text(h, v + u".time"_s), u"0:07"_s);
        QVERIFY(h.click(v + u".speed"_s));
        QTRY_COMPARE(text(h, v + u".speed"_s), u"1.5x"_s);
        QVERIFY(h.click(v + u".toggle"_s));
        QPointer<FakeAudioPlayer> player = ScreenHarness::playback().lastPlayer();
        QVERIFY(player);
        QTRY_COMPARE(player->state(), AudioPlayer::State::Playing);
        // An .ogg upload is played through the service's compatible address on the same service.
        QCOMPARE(player->source().toString(),
                 m_service.baseUrl().toString() + u"/api/audio-compat.php?f=note.ogg"_s);
        QCOMPARE(player->rates.last(), 1.5);
        player->reportDuration(7000);
        player->reportPosition(2000);
        QTRY_COMPARE(text(h, v + u".time"_s), u"0:02"_s);

        // A reaction on the playing note: the row is not built again and the note plays on.
        QPointer<QQuickItem> row = h.find(u"chat.message.%1"_s.arg(voice));
        QVERIFY(rowAction(h, voice, u"react"_s));
        QTRY_VERIFY(h.find(u"chat.message.%1.reactMenu.0"_s.arg(voice), true));
        QVERIFY(h.click(u"chat.message.%1.reactMenu.0"_s.arg(voice)));
        QTRY_VERIFY(h.find(u"chat.message.%1.reaction0"_s.arg(voice), true));
        QTRY_VERIFY(!m_service.received(u"action=react"_s).isEmpty());
        QTest::qWait(400); // the reload after the reaction has come in
        QVERIFY(row);
        QCOMPARE(h.find(u"chat.message.%1"_s.arg(voice)), row.data());
        QVERIFY(player);
        QCOMPARE(player->state(), AudioPlayer::State::Playing);
        QCOMPARE(player->plays, 1);
        QCOMPARE(text(h, v + u".time"_s), u"0:02"_s);
        QVERIFY(h.hover(u"chat.title"_s));
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"voicePlayer"_s));

        // Pause, then the end: the row shows the length again.
        QVERIFY(h.click(v + u".toggle"_s));
        QTRY_COMPARE(player->state(), AudioPlayer::State::Paused);
        player->finish();
        QTRY_COMPARE(text(h, v + u".time"_s), u"0:07"_s);
    }

    // A photo opens over the whole window; Zoom in and Reset zoom; Escape closes only the viewer; the flag
    // that keeps Escape for the viewer is set exactly while it is open.
    void viewer_data() { widths(); }
    void viewer()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s, width));
        const qint64 photo = idWhere(h, [](const Msg &m) { return m.isImage(); });
        QTRY_VERIFY(h.find(u"chat.message.%1.photo"_s.arg(photo), true));
        const int selected = h.state()->navigation()->selectedIdOrZero();
        QVERIFY(!UiFlags::instance()->imageViewerOpen());
        QVERIFY(openViewer(h, photo));
        QVERIFY(UiFlags::instance()->imageViewerOpen());
        QCOMPARE(text(h, u"viewer.title"_s), u"Bob Brown"_s);
        QTRY_COMPARE(h.find(u"viewer.photo"_s)->property("status").toInt(), 1); // Image.Ready
        QObject *ctl = viewerController(h);
        QVERIFY(ctl);
        QVERIFY(h.click(u"viewer.zoomIn"_s));
        QVERIFY(h.click(u"viewer.zoomIn"_s));
        QCOMPARE(ctl->property("scale").toDouble(), 2.25);
        QVERIFY(h.screenshot(u"viewer.zoomed"_s));
        QVERIFY(h.click(u"viewer.resetZoom"_s));
        QCOMPARE(ctl->property("scale").toDouble(), 1.0);
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"viewer"_s));

        // Escape with a modifier does nothing; without one it closes the viewer and nothing else.
        h.key(Qt::Key_Escape, Qt::ShiftModifier);
        QTest::qWait(100);
        QVERIFY(h.find(u"viewer"_s, true));
        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!h.find(u"viewer"_s, true));
        QTRY_VERIFY(!UiFlags::instance()->imageViewerOpen());
        QCOMPARE(h.state()->navigation()->selectedIdOrZero(), selected);
        QVERIFY(h.find(u"chat"_s, true));

        // Open in browser hands the photo's address on; a new viewer starts unzoomed.
        QVERIFY(openViewer(h, photo));
        QCOMPARE(viewerController(h)->property("scale").toDouble(), 1.0);
        ScreenHarness::browser().opened.clear();
        QVERIFY(h.click(u"viewer.open"_s));
        QCOMPARE(ScreenHarness::browser().opened.size(), 1);
        QVERIFY(ScreenHarness::browser().opened.constFirst().toString().endsWith(u"/uploads/messages/seed_beach.png"_s));
        QVERIFY(h.click(u"viewer.close"_s));
        QTRY_VERIFY(!h.find(u"viewer"_s, true));
    }

    // A camera photo of 54 megapixels, far above what the image reader decodes whole, opens in the viewer at
    // the size of the window, and again finer once zoomed in.
    void viewerOpensACameraPhoto()
    {
        QImage photo(9000, 6000, QImage::Format_RGB888);
        photo.fill(QColor(0x2a, 0x7f, 0x9e));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "JPEG", 80));
        photo = QImage();
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.setFallback(ScriptedHttpServer::Reply::text(200, "image/jpeg", jpeg));

        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const qint64 id = send(h, u"Bob Brown"_s, {{u"type"_s, u"image"_s},
                                                 {u"file_path"_s, server.origin() + u"/camera.jpg"_s}});
        QTRY_VERIFY(h.find(u"chat.message.%1.photo"_s.arg(id), true));
        QVERIFY(openViewer(h, id));
        QQuickItem *shown = h.find(u"viewer.photo"_s);
        QTRY_COMPARE_WITH_TIMEOUT(shown->property("status").toInt(), 1, 20000); // Image.Ready
        const QSize fitted = shown->property("sourceSize").toSize();
        QVERIFY2(fitted.width() <= 2 * h.window()->width() && fitted.width() > 0, qPrintable(QString::number(fitted.width())));
        QVERIFY(h.find(u"viewer.broken"_s) && !h.find(u"viewer.broken"_s)->isVisible());
        QVERIFY(h.click(u"viewer.zoomIn"_s));
        QVERIFY(h.click(u"viewer.zoomIn"_s));
        QTRY_VERIFY(shown->property("sourceSize").toSize().width() > fitted.width());
        QTRY_COMPARE_WITH_TIMEOUT(shown->property("status").toInt(), 1, 20000);
        QVERIFY(h.click(u"viewer.close"_s));
        QTRY_VERIFY(!h.find(u"viewer"_s, true));
    }

    // Save writes the downloaded bytes into the folder and says where; a second press while saving starts no
    // second download; an error status is a failure, and the viewer stays open.
    void save()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const qint64 photo = idWhere(h, [](const Msg &m) { return m.isImage(); });
        QTRY_VERIFY(h.find(u"chat.message.%1.photo"_s.arg(photo), true));
        QVERIFY(openViewer(h, photo));
        QTRY_COMPARE(h.find(u"viewer.photo"_s)->property("status").toInt(), 1); // Image.Ready
        QTemporaryDir folder;
        QObject *ctl = viewerController(h);
        ctl->setProperty("folder", folder.path());
        const QString path = QDir(folder.path()).filePath(u"Kestrivel_seed_beach.png"_s);
        QFile(path).open(QIODevice::WriteOnly); // an older file of that name is replaced

        m_service.control(u"delay"_s, {{u"path"_s, u"/uploads/messages/seed_beach.png"_s}, {u"ms"_s, 600}, {u"times"_s, 1}});
        m_service.control(u"received/clear"_s);
        QVERIFY(h.click(u"viewer.save"_s));
        QTRY_VERIFY(ctl->property("saving").toBool());
        QVERIFY(!h.find(u"viewer.save"_s)->isEnabled());
        QVERIFY(!h.click(u"viewer.save"_s)); // disabled
        QVERIFY(h.screenshot(u"viewer.saving"_s));
        QTRY_COMPARE_WITH_TIMEOUT(text(h, u"snack.text"_s), u"Saved to "_s + QDir::toNativeSeparators(path), 10000);
        QVERIFY(!ctl->property("saving").toBool());
        QCOMPARE(m_service.received(u"/uploads/messages/seed_beach.png"_s).size(), 1);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("\x89PNG"));
        QVERIFY(h.find(u"viewer"_s, true));
        QVERIFY(h.screenshot(u"viewer.saved"_s));

        m_service.control(u"fail"_s, {{u"path"_s, u"/uploads/messages/seed_beach.png"_s}, {u"status"_s, 404}});
        QTRY_VERIFY(h.find(u"viewer.save"_s)->isEnabled());
        QVERIFY(h.click(u"viewer.save"_s));
        QTRY_COMPARE_WITH_TIMEOUT(text(h, u"snack.text"_s), u"Could not save the photo"_s, 10000);
        QVERIFY(h.find(u"viewer"_s, true));
        QVERIFY(!ctl->property("saving").toBool());
    }

    // Links in a text are links and nothing else is markup; two messages with the same address share one
    // preview request; a tap on the card opens the address.
    void linksAndPreviews()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const QString image = m_service.baseUrl().toString() + u"/uploads/messages/seed_beach.png"_s;
        const QString address = u"https://lake.example/trip-%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        m_service.control(u"link-preview"_s, {{u"url"_s, address},
                                              {u"preview"_s, QJsonObject{{u"title"_s, u"Lake weekend"_s},
                                                                         {u"description"_s, u"Cabins by the water"_s},
                                                                         {u"image"_s, image}}}});
        m_service.control(u"received/clear"_s);
        const qint64 first = send(h, u"Bob Brown"_s, {{u"content"_s, u"<b>look</b> "_s + address + u"."_s}});
        const qint64 second = send(h, u"Bob Brown"_s, {{u"content"_s, u"again: "_s + address + u" ok"_s}});
        const QString card = u"chat.message.%1.linkPreview"_s;
        QTRY_COMPARE(text(h, card.arg(first) + u".title"_s), u"Lake weekend"_s);
        QTRY_COMPARE(text(h, card.arg(second) + u".title"_s), u"Lake weekend"_s);
        // No "site" in the reply: the host stands for it.
        QCOMPARE(text(h, card.arg(first) + u".site"_s), u"LAKE.EXAMPLE"_s);
        QCOMPARE(text(h, card.arg(first) + u".description"_s), u"Cabins by the water"_s);
        QCOMPARE(m_service.received(u"link-preview.php"_s).size(), 1);

        QQuickItem *body = h.find(u"chat.message.%1.text"_s.arg(first));
        QCOMPARE(body->property("text").toString(), u"<b>look</b> "_s + address + u"."_s);
        const QString html = body->property("html").toString();
        QVERIFY(html.contains(u"&lt;b&gt;look&lt;/b&gt;"_s));
        QVERIFY(html.contains(u"<a href=\""_s + address + u"\""_s));
        QTRY_VERIFY(h.find(card.arg(first) + u".image"_s, true));
        QTest::qWait(500);
        QVERIFY(h.screenshot(u"linkPreview"_s));

        ScreenHarness::browser().opened.clear();
        QVERIFY(h.click(card.arg(second)));
        QTRY_COMPARE(ScreenHarness::browser().opened.size(), 1);
        QCOMPARE(ScreenHarness::browser().opened.constFirst(), QUrl(address));
    }

    // A link is drawn in its full colour over an underline at 40 % of it; the pointer is a hand over the link and
    // the I-beam over the rest; the right button opens the copy menu at the pointer, with what the selection
    // allows, and a press beside it closes it.
    void linkedText_data() { widths(); }
    void linkedText()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s, width));
        // A link without descenders, so that the underline's row holds nothing else.
        const QString link = u"www.minute%1.io"_s.arg(QDateTime::currentMSecsSinceEpoch());
        m_service.control(u"link-preview"_s, {{u"url"_s, u"https://"_s + link}, {u"preview"_s, QJsonValue::Null}});
        const QString content = u"plain words then "_s + link + u" and more"_s;
        const qint64 id = send(h, u"Bob Brown"_s, {{u"content"_s, content}});
        const QString name = u"chat.message.%1.text"_s.arg(id);
        QTRY_VERIFY(h.find(name, true));
        QQuickItem *body = h.find(name);
        QQuickItem *edit = h.find(name + u".edit"_s);
        QVERIFY(edit);
        QTest::qWait(300);

        // The pixels of the link: its letters at full strength, its underline (the row with the longest run of
        // ink) at 40 %.
        const QImage shot = h.grab();
        const QRect box = body->mapRectToScene(QRectF(0, 0, body->width(), body->height())).toAlignedRect()
                              .intersected(shot.rect());
        const QColor ink = QColor(0xFF0B4FC4);
        const QColor paper = shot.pixelColor(box.topLeft() + QPoint(1, 1));
        qreal glyphs = 0;
        qreal underline = 0;
        int longestRun = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            int run = 0;
            qreal runStrength = 1;
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                const qreal s = strength(c, ink, paper);
                // Link pixels only: bluish ones; the plain text's dark grey does not count.
                const bool bluish = c.blue() - c.red() > 30;
                if (bluish)
                    glyphs = std::max(glyphs, s);
                if (bluish && s > 0.15) {
                    ++run;
                    runStrength = std::min(runStrength, s);
                    if (run > longestRun) {
                        longestRun = run;
                        underline = runStrength;
                    }
                } else {
                    run = 0;
                    runStrength = 1;
                }
            }
        }
        QVERIFY2(longestRun > 60, qPrintable(u"longest run %1"_s.arg(longestRun)));
        QVERIFY2(glyphs > 0.9, qPrintable(u"letters at %1"_s.arg(glyphs)));
        QVERIFY2(underline > 0.3 && underline < 0.5, qPrintable(u"underline at %1"_s.arg(underline)));

        // The pointer.
        const std::optional<QPointF> onLink = linkPoint(edit, u"https://"_s + link);
        QVERIFY(onLink);
        // On "plain", at the start of the first line.
        const QPointF onPlain(6, 10);
        QCOMPARE(h.cursorAt(body, *onLink, Qt::PointingHandCursor), Qt::PointingHandCursor);
        QCOMPARE(h.cursorAt(body, onPlain, Qt::IBeamCursor), Qt::IBeamCursor);
        QCOMPARE(h.cursorAt(body, *onLink, Qt::PointingHandCursor), Qt::PointingHandCursor);

        // Nothing selected: only Select all, the menu made by the click and placed at the pointer.
        QVERIFY(!h.find(u"glassMenu"_s));
        QVERIFY(h.clickAt(name, onPlain, Qt::RightButton));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QCOMPARE(menuLabels(h), QStringList{u"Select all"_s});
        const QPointF pointer = body->mapToScene(onPlain);
        QQuickItem *menu = h.find(u"glassMenu.card"_s);
        QTRY_COMPARE(menu->scale(), 1.0);
        const QRectF menuBox = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
        // Below the pointer, or above it when there is no room below.
        QVERIFY2(std::abs(menuBox.left() - pointer.x()) < 2
                     && (std::abs(menuBox.top() - pointer.y()) < 3 || std::abs(menuBox.bottom() - pointer.y()) < 14),
                 qPrintable(u"menu at %1,%2 for %3,%4"_s.arg(menuBox.left()).arg(menuBox.top()).arg(pointer.x()).arg(pointer.y())));
        QVERIFY(h.screenshot(u"linkedTextMenu"_s));
        QVERIFY(h.click(u"glassMenu.entry0"_s));
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QCOMPARE(edit->property("selectedText").toString(), content);

        // All selected: only Copy, which puts the text on the clipboard.
        QGuiApplication::clipboard()->clear();
        QVERIFY(h.clickAt(name, *onLink, Qt::RightButton));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QCOMPARE(menuLabels(h), QStringList{u"Copy"_s});
        QVERIFY(h.click(u"glassMenu.entry0"_s));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), content);
        QTRY_VERIFY(!h.find(u"glassMenu"_s));

        // Part of it selected: both; a press beside the menu closes it and leaves the selection.
        QVERIFY(QMetaObject::invokeMethod(edit, "select", Q_ARG(int, 0), Q_ARG(int, 5)));
        QVERIFY(h.clickAt(name, onPlain, Qt::RightButton));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QCOMPARE(menuLabels(h), (QStringList{u"Copy"_s, u"Select all"_s}));
        QTRY_COMPARE(h.find(u"glassMenu.card"_s)->scale(), 1.0);
        QVERIFY(h.clickAt(u"glassMenu.barrier"_s, QPointF(20, 20)));
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QCOMPARE(edit->property("selectedText").toString(), u"plain"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), content);
    }

    // An address without a preview takes no space and is not asked for again in this run.
    void noPreview()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const QString address = u"https://none.example/p-%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        m_service.control(u"link-preview"_s, {{u"url"_s, address}, {u"preview"_s, QJsonValue::Null}});
        m_service.control(u"received/clear"_s);
        const qint64 first = send(h, u"Bob Brown"_s, {{u"content"_s, address}});
        QTRY_COMPARE(m_service.received(u"link-preview.php"_s).size(), 1);
        QQuickItem *card = h.find(u"chat.message.%1.linkPreview"_s.arg(first));
        QTRY_VERIFY(!card->isVisible());
        QCOMPARE(card->height(), 0.0);
        const qint64 second = send(h, u"Bob Brown"_s, {{u"content"_s, u"once more "_s + address}});
        QVERIFY(h.find(u"chat.message.%1.linkPreview"_s.arg(second)));
        QTest::qWait(300);
        QCOMPARE(m_service.received(u"link-preview.php"_s).size(), 1);
    }
};

QTEST_MAIN(MediaScreensTest)
#include "tst_media_screens.moc"
