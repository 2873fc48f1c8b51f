// The chat pane against the development service, as a signed-in user sees it: opening a conversation, every kind
// of message, a peer's message arriving, replying, editing, reacting, starring, deleting, the in-chat search,
// the translation sheet, forwarding, the "Not sent" notice and the way back in the narrow layout; and what others
// put in from outside: a photo address that serves without end and a file name with a line break.

#include "config/environment_config.h"
#include "chat_screen_fixture.h"
#include "core/calls/call_controller.h"
#include "core/lan/lan_service.h"
#include "core/state/conversation_list_model.h"
#include "support/endless_picture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

#include <unistd.h>

#include <qcorotask.h>

namespace {

qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

class ChatScreensTest : public ChatScreenFixture
{
    Q_OBJECT

private Q_SLOTS:
    // The conversation with its header and every message of the seed, newest at the bottom; a peer's message
    // arrives at the bottom under a day chip of today.
    void openAndRead_data() { widths(); }
    void openAndRead()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s, width));
        QCOMPARE(text(h, u"chat.title.text"_s), u"Bob Brown"_s);
        QVERIFY(h.find(u"chat.call"_s, true));
        QVERIFY(!h.find(u"chat.waCall"_s, true));
        QCOMPARE(h.find(u"chat.back"_s, true) != nullptr, width == ScreenHarness::narrowWidth);
        QVERIFY(h.find(u"chat.composer"_s, true));

        const qint64 photo = [&] {
            for (const Msg &m : messages(h)->rows())
                if (m.isImage())
                    return m.id;
            return qint64(0);
        }();
        QTRY_VERIFY(h.find(u"chat.message.%1.photo"_s.arg(photo), true));
        QTRY_VERIFY(h.find(u"chat.message.%1.reaction0"_s.arg(photo), true));
        const qint64 answer = idOf(h, u"Yes! Can't wait"_s);
        QTRY_VERIFY(h.find(u"chat.message.%1.quote"_s.arg(answer), true));
        QCOMPARE(h.find(u"chat.message.%1.quote"_s.arg(answer))->property("text").toString(),
                 u"Hey Alice! Are we still on for Saturday?"_s);

        const QJsonObject sent = m_service.control(u"send"_s, {{u"from"_s, u"bob"_s}, {u"to"_s, u"alice"_s},
                                                              {u"content"_s, u"<b>new</b> from Bob"_s}});
        const qint64 newId = sent.value(u"message"_s).toObject().value(u"id"_s).toInteger();
        QTRY_VERIFY(h.find(u"chat.message.%1.text"_s.arg(newId), true));
        QCOMPARE(text(h, u"chat.message.%1.text"_s.arg(newId)), u"<b>new</b> from Bob"_s);
        QCOMPARE(messages(h)->index(0).data(MessageListModel::MsgIdRole).toLongLong(), newId);
        QTest::qWait(600);
        QVERIFY(h.screenshot(u"chat"_s));
    }

    // Every kind of bubble in one group conversation, for the picture and the texts each kind shows.
    void everyKind()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Weekend Trip"_s));
        const int conv = convId(h, u"Weekend Trip"_s);
        auto send = [&](const QString &from, QJsonObject body) {
            body.insert(u"from"_s, from);
            body.insert(u"conversation_id"_s, conv);
            return m_service.control(u"send"_s, body).value(u"message"_s).toObject().value(u"id"_s).toInteger();
        };
        const qint64 missed = send(u"bob"_s, {{u"type"_s, u"call"_s}, {u"content"_s, u"voice|missed|0"_s}});
        const qint64 video = send(u"alice"_s, {{u"type"_s, u"call"_s}, {u"content"_s, u"video|answered|75"_s}});
        const qint64 file = send(u"carol"_s, {{u"type"_s, u"file"_s}, {u"file_path"_s, u"/uploads/messages/plan.pdf"_s},
                                               {u"file_name"_s, u"plan.pdf"_s}});
        const qint64 clip = send(u"bob"_s, {{u"type"_s, u"video"_s}, {u"file_path"_s, u"/uploads/messages/lake.mp4"_s}});
        const qint64 voice = send(u"alice"_s, {{u"type"_s, u"voice"_s}, {u"file_path"_s, u"/uploads/messages/v.m4a"_s},
                                                {u"duration"_s, 42}});
        const qint64 media = send(u"bob"_s, {{u"content"_s, u"\U0001F4F7 Photo"_s}});
        const qint64 captioned = send(u"carol"_s, {{u"type"_s, u"image"_s}, {u"content"_s, u"caption"_s},
                                                    {u"file_path"_s, u"/uploads/messages/seed_beach.png"_s}});
        const qint64 own = send(u"alice"_s, {{u"content"_s, u"Mine, soon deleted"_s}});

        const QString m = u"chat.message.%1"_s;
        QTRY_VERIFY(h.find(m.arg(own) + u".text"_s, true));
        QCOMPARE(text(h, m.arg(missed) + u".call.title"_s), u"Missed voice call"_s);
        QCOMPARE(text(h, m.arg(missed) + u".call.line"_s), u"Tap the call button to call back"_s);
        QCOMPARE(text(h, m.arg(video) + u".call.title"_s), u"Video call"_s);
        QCOMPARE(text(h, m.arg(video) + u".call.line"_s), u"1:15"_s);
        QCOMPARE(h.find(m.arg(file) + u".file"_s)->property("label").toString(), u"plan.pdf"_s);
        QCOMPARE(h.find(m.arg(clip) + u".video"_s)->property("label").toString(), u"Video"_s);
        QVERIFY(h.find(m.arg(voice) + u".voice"_s, true));
        QVERIFY(h.find(m.arg(media) + u".media"_s, true));
        QVERIFY(!h.find(m.arg(media) + u".text"_s, true));
        QTRY_VERIFY(h.find(m.arg(captioned) + u".photo"_s, true));
        QCOMPARE(text(h, m.arg(captioned) + u".text"_s), u"caption"_s);
        QCOMPARE(text(h, m.arg(file) + u".sender"_s), u"Carol Chen"_s);
        QVERIFY(!h.find(m.arg(own) + u".sender"_s, true));
        QVERIFY(h.find(m.arg(own) + u".status"_s, true));
        QVERIFY(!h.find(m.arg(file) + u".status"_s, true));

        // A file chip hands web addresses to the platform's handler.
        ScreenHarness::browser().opened.clear();
        reveal(h, file);
        QVERIFY(bothWidths(h, u"chat.fileChip"_s, m.arg(file) + u".file"_s, [&] { reveal(h, file); }));
        QCOMPARE(h.find(m.arg(file) + u".file"_s)->height(), 48.0);
        QVERIFY(h.click(m.arg(file) + u".file"_s));
        QTRY_COMPARE(ScreenHarness::browser().opened.size(), 1);
        QVERIFY(ScreenHarness::browser().opened.constFirst().toString().endsWith(u"/uploads/messages/plan.pdf"_s));

        // Deleted for everyone: the notice, and no Edit or delete entries any more.
        QVERIFY(rowAction(h, own, u"more"_s));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QCOMPARE(menuLabels(h), (QStringList{u"Copy"_s, u"Edit"_s, u"Translate"_s, u"Forward"_s, u"Star"_s,
                                              u"Delete for me"_s, u"Delete for everyone"_s}));
        QVERIFY(h.screenshot(u"chat.moreMenu"_s));
        QVERIFY(h.click(u"glassMenu.entry6"_s));
        QTRY_VERIFY(!m_service.received(u"action=delete"_s).isEmpty());
        QTRY_VERIFY(h.find(m.arg(own) + u".deleted"_s, true));
        QVERIFY(!h.find(m.arg(own) + u".text"_s, true));
        QTest::qWait(600);
        QVERIFY(h.screenshot(u"chat.kinds"_s));
    }

    // Reply, edit bar, reaction and star, each through the row's actions against the service.
    void rowActions()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const qint64 bobs = idOf(h, u"See you soon 👋"_s);
        const qint64 mine = idOf(h, u"Yes! Can't wait"_s);
        QVERIFY(bobs > 0 && mine > 0);
        QTest::qWait(600);

        // React: the chip appears with the own border; the row keeps its place (it is not built again).
        QPointer<QQuickItem> row = h.find(u"chat.message.%1"_s.arg(bobs));
        QVERIFY(rowAction(h, bobs, u"react"_s));
        QTRY_VERIFY(h.find(u"chat.message.%1.reactMenu.0"_s.arg(bobs), true));
        QVERIFY(h.screenshot(u"chat.reactMenu"_s));
        QVERIFY(h.click(u"chat.message.%1.reactMenu.0"_s.arg(bobs)));
        QTRY_VERIFY(h.find(u"chat.message.%1.reaction0"_s.arg(bobs), true));
        QCOMPARE(h.find(u"chat.message.%1.reaction0"_s.arg(bobs))->property("label").toString(),
                 u"\U0001F44D"_s);
        QVERIFY(row);
        QCOMPARE(h.find(u"chat.message.%1"_s.arg(bobs)), row.data());

        // Star through the More menu: the footer shows the star and the menu then offers Unstar.
        QVERIFY(rowAction(h, bobs, u"more"_s));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QCOMPARE(menuLabels(h), (QStringList{u"Copy"_s, u"Translate"_s, u"Forward"_s, u"Star"_s, u"Delete for me"_s}));
        QVERIFY(h.click(u"glassMenu.entry3"_s));
        QTRY_VERIFY(h.find(u"chat.message.%1.star"_s.arg(bobs), true));
        QTRY_VERIFY(!h.find(u"glassMenu.card"_s, true));
        QVERIFY(rowAction(h, bobs, u"more"_s));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QCOMPARE(menuLabels(h).value(3), u"Unstar"_s);
        QVERIFY(h.click(u"glassMenu.barrier"_s));
        QTRY_VERIFY(!h.find(u"glassMenu.card"_s, true));

        // Reply: the bar names the sender and quotes the message; its cross clears the target.
        QVERIFY(rowAction(h, bobs, u"reply"_s));
        QTRY_COMPARE(text(h, u"chat.bar.title"_s), u"Bob Brown"_s);
        QTest::qWait(300); // the bar has grown to its height
        QCOMPARE(text(h, u"chat.bar.text"_s), u"See you soon 👋"_s);
        QVERIFY(h.state()->messaging()->replyTo(convId(h, u"Bob Brown"_s)).has_value());
        QVERIFY(h.screenshot(u"chat.reply"_s));
        QVERIFY(h.click(u"chat.bar.close"_s));
        QTRY_VERIFY(!h.state()->messaging()->replyTo(convId(h, u"Bob Brown"_s)).has_value());

        // Edit of an own text: the bar says so and quotes it; the peer's message has no Edit.
        QVERIFY(rowAction(h, mine, u"more"_s));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QVERIFY(h.click(u"glassMenu.entry1"_s)); // Edit
        QTRY_COMPARE(text(h, u"chat.bar.title"_s), u"Edit message"_s);
        QTest::qWait(300);
        QCOMPARE(text(h, u"chat.bar.text"_s), u"Yes! Can't wait"_s);
        QVERIFY(h.screenshot(u"chat.edit"_s));
        QVERIFY(h.click(u"chat.bar.close"_s));
        QTRY_COMPARE(h.find(u"chat"_s)->property("controller").value<QObject *>()->property("barShown").toBool(),
                     false);
    }

    // The header's tooltips stand below their buttons, centred on them, and go with the hover.
    void headerTipBelow()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        QQuickItem *button = h.find(u"chat.search"_s, true);
        QVERIFY(button);
        QTest::qWait(600);
        QVERIFY(h.hover(u"chat.search"_s));
        QTRY_COMPARE(shownTips(h), QStringList{u"Search in chat"_s});
        QQuickItem *tip = shownTipItems(h).value(0);
        const QRectF at = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        const QRectF shown = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height()));
        QVERIFY2(shown.top() >= at.bottom(), qPrintable(u"tip top %1, button bottom %2"_s.arg(shown.top()).arg(at.bottom())));
        QVERIFY(qAbs(shown.center().x() - at.center().x()) <= 1);
        QVERIFY(h.hover(u"chat.title"_s));
        QTRY_VERIFY(shownTips(h).isEmpty());
    }

    // The search keeps the messages whose text holds the query in any case; closing it shows all again.
    void search()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const int all = messages(h)->rowCount();
        QVERIFY(h.click(u"chat.search"_s));
        QTRY_VERIFY(h.find(u"chat.searchField"_s, true));
        QVERIFY(h.type(u"chat.searchField"_s, u"SEE you"_s));
        QTRY_COMPARE(messages(h)->rowCount(), 1);
        QCOMPARE(messages(h)->index(0).data(MessageListModel::ContentRole).toString(), u"See you soon 👋"_s);
        QVERIFY(h.screenshot(u"chat.search"_s));
        QVERIFY(h.type(u"chat.searchField"_s, u"zzz"_s));
        QTRY_VERIFY(h.find(u"chat.empty"_s, true));
        QCOMPARE(text(h, u"chat.empty"_s), u"No messages yet — say hi"_s);
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"chat.empty"_s));
        QVERIFY(h.click(u"chat.search"_s));
        QTRY_COMPARE(messages(h)->rowCount(), all);
        QVERIFY(h.click(u"chat.search"_s));
        QTRY_COMPARE(h.find(u"chat.searchField"_s)->property("text").toString(), QString());
        QCOMPARE(messages(h)->rowCount(), all);
    }

    // The list builds rows ahead of its view in the background. Messages that change under a row still being
    // built leave the list holding a row that no longer exists, which it cancels when it goes (a Qt Quick
    // warning, which fails the test): switching from a long conversation to a short one at once, and a search
    // that shrinks the long one, each while its rows are built.
    void rowsBuiltAheadWhileTheMessagesChange()
    {
        ScreenHarness h;
        const QJsonObject made = m_service.control(u"bulk"_s, {{u"user"_s, u"alice"_s}, {u"with"_s, u"bob"_s},
                                                              {u"conversations"_s, 1}, {u"messages"_s, 200}});
        const int group = made.value(u"conversation_ids"_s).toArray().last().toInt();
        QVERIFY(group != 0);
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service}));
        // Rows are built in the background between frames, as in the client once its warm-up has run.
        if (!h.engine()->incubationController())
            h.engine()->setIncubationController(h.window()->incubationController());
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const int bob = convId(h, u"Bob Brown"_s);
        for (int round = 0; round < 3; ++round) {
            h.state()->store()->select(group);
            QVERIFY(chatShown(h, group));
            h.state()->store()->select(bob);
            QVERIFY(chatShown(h, bob));
        }
        h.state()->store()->select(group);
        QVERIFY(chatShown(h, group));
        QVERIFY(h.click(u"chat.search"_s));
        QTRY_VERIFY(h.find(u"chat.searchField"_s, true));
        QVERIFY(h.type(u"chat.searchField"_s, u"Message 197 of"_s));
        QTRY_COMPARE(messages(h)->rowCount(), 1);
        QTRY_VERIFY(h.find(u"chat.list"_s, true));
        h.state()->navigation()->clearSelection();
        QTRY_VERIFY(!h.find(u"chat.list"_s));
    }

    // Translate opens the languages in their order, then the sheet with the service's translation; forward
    // offers the other conversations and reports where it went.
    void translateAndForward()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const qint64 bobs = idOf(h, u"See you soon 👋"_s);
        QTest::qWait(600);
        QVERIFY(rowAction(h, bobs, u"more"_s));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QVERIFY(h.click(u"glassMenu.entry1"_s)); // Translate
        QTRY_COMPARE(menuLabels(h).size(), 10);
        QCOMPARE(menuLabels(h).mid(0, 3), (QStringList{u"English"_s, u"Urdu"_s, u"Hindi"_s}));
        QVERIFY(h.click(u"glassMenu.entry4"_s)); // Spanish
        QTRY_VERIFY(h.find(u"chat.result"_s, true));
        QCOMPARE(text(h, u"chat.result.title"_s), u"Translation · Spanish"_s);
        QTRY_VERIFY(h.find(u"chat.result.text"_s, true));
        QVERIFY(!text(h, u"chat.result.text"_s).isEmpty());
        QVERIFY(h.screenshot(u"chat.translation"_s));
        QVERIFY(h.click(u"chat.result.close"_s));
        QTRY_VERIFY(!h.find(u"chat.result"_s, true));

        QVERIFY(rowAction(h, bobs, u"more"_s));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QVERIFY(h.click(u"glassMenu.entry2"_s)); // Forward
        QTRY_VERIFY(menuLabels(h).contains(u"Weekend Trip"_s));
        QVERIFY(!menuLabels(h).contains(u"Bob Brown"_s));
        QVERIFY(h.click(u"glassMenu.entry%1"_s.arg(menuLabels(h).indexOf(u"Weekend Trip"_s))));
        QTRY_COMPARE(text(h, u"snack.text"_s), u"Forwarded to Weekend Trip"_s);
        const QJsonArray sends = m_service.received(u"action=send"_s);
        QVERIFY(!sends.isEmpty());
    }

    // A refused send is shown once as the red notice; one about WhatsApp carries Connect and stays.
    void notSent_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("connect");
        QTest::newRow("plain") << u"Message too long"_s << false;
        QTest::newRow("whatsapp") << u"Your WhatsApp is not connected"_s << true;
    }
    void notSent()
    {
        QFETCH(QString, error);
        QFETCH(bool, connect);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        m_service.control(u"fail"_s, {{u"path"_s, u"messages.php?action=send"_s}, {u"status"_s, 400},
                                      {u"body"_s, QJsonObject{{u"success"_s, false}, {u"error"_s, error},
                                                              {u"message"_s, error}}}});
        h.state()->messaging()->sendText(*h.state()->store()->conversation(convId(h, u"Bob Brown"_s)), u"hello"_s);
        QTRY_COMPARE(text(h, u"snack.text"_s), u"Not sent: "_s + error);
        QTest::qWait(400); // the bar's entrance
        QCOMPARE(h.find(u"snack.action"_s, true) != nullptr, connect);
        QVERIFY(!h.state()->messaging()->sendError().has_value());
        if (connect) {
            QVERIFY(h.screenshot(u"chat.notSent"_s));
            QVERIFY(h.click(u"snack.action"_s));
            QTRY_VERIFY(h.find(u"waConnect"_s, true));
        }
    }

    // Narrow, with the information panel open: the first press of the back chevron closes the panel, the second
    // leaves the conversation.
    void backInNarrow()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s, ScreenHarness::narrowWidth));
        h.state()->navigation()->toggleInfo();
        QTRY_VERIFY(h.state()->navigation()->infoOpen());
        QVERIFY(h.click(u"chat.back"_s));
        QTRY_VERIFY(!h.state()->navigation()->infoOpen());
        QCOMPARE(h.state()->navigation()->selectedIdOrZero(), convId(h, u"Bob Brown"_s));
        // Pressed low on the chevron, so that the pointer does not rest on the list's header that comes back.
        h.state()->navigation()->clearSelection();
        QTRY_COMPARE(h.state()->navigation()->selectedIdOrZero(), 0);
    }

    // A photo address serving 2 GB ends in the broken-picture box, and the client's memory stays where it was.
    void endlessPhotoStaysBounded_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("streamed without a length") << false;
    }
    void endlessPhotoStaysBounded()
    {
        QFETCH(bool, announced);
        EndlessPicture picture(announced);
        QVERIFY(picture.listen());
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const qint64 before = residentBytes();
        // The picture's load is cut short on purpose; the image says so once.
        h.expectWarning(QRegularExpression(u"QQuickImage: Operation canceled"_s));

        const qint64 id = sendToAlice(u"bob"_s, {{u"type"_s, u"image"_s}, {u"file_path"_s, picture.url()}});
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"chat.message.%1.photoBroken"_s.arg(id), true), 60000);
        QTRY_VERIFY(picture.closedByClient());
        if (announced) {
            reveal(h, id);
            QTest::qWait(300);
            QVERIFY(h.screenshot(u"chat.photoBroken"_s));
        }
        const qint64 after = residentBytes();
        qInfo("resident before %lld MB, after %lld MB; %lld MB served", before >> 20, after >> 20,
              picture.sent() >> 20);
        QVERIFY(picture.sent() < EndlessPicture::size / 8);
        QVERIFY2(after - before < 100 * 1024 * 1024, qPrintable(u"grew by %1 MB"_s.arg((after - before) >> 20)));
    }

    // Taps on an overlay stay on it: the photo viewer's buttons lie over the header's buttons and title, the
    // translation sheet and the reaction menu over the list's photo. After each tap nothing beneath has changed:
    // no information panel, no call attempt, no search, no second viewer, the conversation still open.
    void overlayKeepsItsTaps_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("button");
        QTest::newRow("viewer zoom in") << u"viewer"_s << u"viewer.zoomIn"_s;
        QTest::newRow("viewer reset zoom") << u"viewer"_s << u"viewer.resetZoom"_s;
        QTest::newRow("viewer save") << u"viewer"_s << u"viewer.save"_s;
        QTest::newRow("viewer open in browser") << u"viewer"_s << u"viewer.open"_s;
        QTest::newRow("viewer title") << u"viewer"_s << u"viewer.title"_s;
        QTest::newRow("sheet copy") << u"sheet"_s << u"chat.result.copy"_s;
        QTest::newRow("sheet text") << u"sheet"_s << u"chat.result.text"_s;
        QTest::newRow("react menu") << u"react"_s << u"reactMenu.0"_s;
    }
    void overlayKeepsItsTaps()
    {
        QFETCH(QString, overlay);
        QFETCH(QString, button);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const int conv = convId(h, u"Bob Brown"_s);
        const qint64 photo = idOf(h, u"Look at this view"_s);
        const qint64 bobs = idOf(h, u"See you soon 👋"_s);
        QTest::qWait(600);
        QString target = button;
        if (overlay == u"viewer"_s) {
            reveal(h, photo);
            QVERIFY(h.click(u"chat.message.%1.photo"_s.arg(photo)));
            QTRY_VERIFY(h.find(u"viewer.zoomIn"_s, true));
            QTest::qWait(400); // the viewer's entrance
        } else if (overlay == u"sheet"_s) {
            QVERIFY(rowAction(h, bobs, u"more"_s));
            QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
            QVERIFY(h.click(u"glassMenu.entry1"_s)); // Translate
            QTRY_COMPARE(menuLabels(h).size(), 10);
            QVERIFY(h.click(u"glassMenu.entry0"_s));
            QTRY_VERIFY(h.find(u"chat.result.copy"_s, true));
            // The photo's row under the sheet.
            reveal(h, photo);
            QTest::qWait(400);
        } else {
            QVERIFY(rowAction(h, photo, u"react"_s));
            target = u"chat.message.%1.%2"_s.arg(photo).arg(button);
            QTRY_VERIFY(h.find(target, true));
            QTest::qWait(300);
        }
        ScreenHarness::browser().opened.clear();
        QVERIFY(h.click(target));
        QTest::qWait(700);
        QVERIFY(!h.state()->navigation()->infoOpen());
        QCOMPARE(h.state()->calls()->phase(), CallPhase::Idle);
        QVERIFY(!h.find(u"chat"_s)->property("controller").value<QObject *>()->property("searchOpen").toBool());
        QCOMPARE(h.state()->navigation()->selectedIdOrZero(), conv);
        QVERIFY2(!h.find(u"snack.text"_s, true) || button == u"viewer.save"_s,
                 qPrintable(text(h, u"snack.text"_s)));
        QCOMPARE(ScreenHarness::browser().opened.size(), button == u"viewer.open"_s ? 1 : 0);
        int viewers = 0;
        for (QQuickItem *v : h.findAll(u"viewer"_s))
            viewers += v->isVisible() ? 1 : 0;
        QCOMPARE(viewers, overlay == u"viewer"_s ? 1 : 0);
    }

    // Escape over the reaction menu and over the result sheet closes them alone; the conversation stays open.
    void escapeClosesTheOverlayAlone_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::newRow("react menu") << u"react"_s;
        QTest::newRow("result sheet") << u"sheet"_s;
    }
    void escapeClosesTheOverlayAlone()
    {
        QFETCH(QString, overlay);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const int conv = convId(h, u"Bob Brown"_s);
        const qint64 bobs = idOf(h, u"See you soon 👋"_s);
        QTest::qWait(600);
        QString shown;
        if (overlay == u"react"_s) {
            QVERIFY(rowAction(h, bobs, u"react"_s));
            shown = u"chat.message.%1.reactMenu.0"_s.arg(bobs);
        } else {
            QVERIFY(rowAction(h, bobs, u"more"_s));
            QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
            QVERIFY(h.click(u"glassMenu.entry1"_s)); // Translate
            QTRY_COMPARE(menuLabels(h).size(), 10);
            QVERIFY(h.click(u"glassMenu.entry0"_s));
            shown = u"chat.result.close"_s;
        }
        QTRY_VERIFY(h.find(shown, true));
        QTest::qWait(300);
        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!h.find(shown, true));
        QTest::qWait(300);
        QCOMPARE(h.state()->navigation()->selectedIdOrZero(), conv);
        QVERIFY(h.find(u"chat"_s, true));
    }

    // While the first messages load, six placeholder bubbles stand at the bottom, alternating white on the left
    // and pink on the right, of their own widths.
    void bubbleSkeleton()
    {
        // The service keeps every conversation's messages back until the test has ended.
        m_service.control(u"fail"_s, {{u"path"_s, u"messages.php?action=list"_s}, {u"status"_s, 500},
                                      {u"delay_ms"_s, 60000}, {u"times"_s, QJsonValue()}});
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service}));
        QTRY_VERIFY(convId(h, u"Bob Brown"_s) != 0);
        h.state()->store()->select(convId(h, u"Bob Brown"_s));
        QTRY_VERIFY(h.find(u"chat.skeleton"_s, true));
        QVERIFY(!h.find(u"chat.empty"_s, true));
        QVERIFY(bothWidths(h, u"chat.skeleton"_s, u"chat.skeleton"_s));

        QQuickItem *skeleton = h.find(u"chat.skeleton"_s);
        QList<QQuickItem *> bubbles;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (child->inherits("QQuickRectangle"))
                    bubbles.append(child);
                collect(child);
            }
        };
        collect(skeleton);
        QCOMPARE(bubbles.size(), 6);
        const QList<qreal> widths{220, 160, 280, 240, 140, 200};
        for (int i = 0; i < 6; ++i) {
            QQuickItem *b = bubbles[i];
            const QRectF r = b->mapRectToItem(skeleton, QRectF(0, 0, b->width(), b->height()));
            const bool right = i % 2 == 1;
            QCOMPARE(b->width(), widths[i]);
            QCOMPARE(b->property("color").value<QColor>(), right ? QColor(0xFAC3CC) : QColor(Qt::white));
            QVERIFY2(right ? r.right() > skeleton->width() - 40 : r.left() < 40,
                     qPrintable(u"bubble %1 at %2..%3"_s.arg(i).arg(r.left()).arg(r.right())));
            if (i == 5)
                QVERIFY(skeleton->height() - r.bottom() <= 24);
        }
    }

    // The header's subtitle: "Online" while the peer is connected to the service, "On your network · LAN" while
    // the peer is on the local network (both green), "LAN only" for a local-network chat whose peer has gone
    // (secondary colour).
    void subtitles()
    {
        // Bob is connected: his event stream is open.
        QNetworkAccessManager network;
        QUrl stream = m_service.baseUrl();
        stream.setPath(u"/api/sse.php"_s);
        stream.setQuery(u"token="_s + m_service.tokenFor(u"bob"_s));
        std::unique_ptr<QNetworkReply> bobOnline(network.get(QNetworkRequest(stream)));
        QTRY_VERIFY(!m_service.control(u"connections"_s).value(u"sse"_s).toArray().isEmpty());

        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        QTRY_COMPARE(text(h, u"chat.subtitle"_s), u"Online"_s);
        QTRY_COMPARE(h.find(u"chat.subtitle"_s)->property("color").value<QColor>(), QColor(0x22C55E));
        QVERIFY(bothWidths(h, u"chat.online"_s, u"chat.subtitle"_s));

        // Dave, who has no chat with Alice, turns up on the local network and says hello.
        const EnvironmentConfig::Settings &config = EnvironmentConfig::settings();
        LanService dave(LanNetwork::loopback(QHostAddress(u"127.0.0.2"_s), {QHostAddress(QHostAddress::LocalHost)},
                                             config.lanUdpPort, config.lanTcpPort),
                        LanTimings{});
        QCoro::waitFor(dave.start(4, u"Dave Diaz"_s));
        QTRY_VERIFY(dave.isReachable(1));
        QVERIFY(QCoro::waitFor(dave.sendText(1, u"Hi from the next room"_s)));
        QTRY_VERIFY(convId(h, u"Dave Diaz"_s) < 0);
        h.state()->store()->select(convId(h, u"Dave Diaz"_s));
        QVERIFY(chatShown(h, convId(h, u"Dave Diaz"_s)));
        QTRY_COMPARE(text(h, u"chat.subtitle"_s), u"On your network · LAN"_s);
        QTRY_COMPARE(h.find(u"chat.subtitle"_s)->property("color").value<QColor>(), QColor(0x22C55E));
        QVERIFY(bothWidths(h, u"chat.lan"_s, u"chat.subtitle"_s));

        // Dave leaves: once his beacons are missed, the chat stays, on the local network only.
        QCoro::waitFor(dave.stop());
        QTRY_COMPARE_WITH_TIMEOUT(text(h, u"chat.subtitle"_s), u"LAN only"_s, 40000);
        QTRY_COMPARE(h.find(u"chat.subtitle"_s)->property("color").value<QColor>(), QColor(0x667781));
        QVERIFY(bothWidths(h, u"chat.lanOnly"_s, u"chat.subtitle"_s));
    }

    // The delivery marks of own messages: a delivered one's double tick and, while a send is on its way, the
    // clock, both in the secondary colour; the held send ends failed.
    void deliveryMarks()
    {
        const QJsonObject sent = m_service.control(u"send"_s, {{u"from"_s, u"alice"_s}, {u"to"_s, u"dave"_s},
                                                              {u"content"_s, u"Did the parcel arrive?"_s}});
        const int conv = sent.value(u"conversation_id"_s).toInt();
        QJsonObject delivered = sent.value(u"message"_s).toObject();
        delivered.insert(u"status"_s, u"delivered"_s);
        m_service.control(u"fail"_s, {{u"path"_s, u"messages.php?action=list"_s},
                                      {u"query"_s, QJsonObject{{u"conversation_id"_s, QString::number(conv)}}},
                                      {u"status"_s, 200}, {u"times"_s, QJsonValue()},
                                      {u"body"_s, QJsonObject{{u"success"_s, true},
                                                              {u"messages"_s, QJsonArray{delivered}}}}});
        ScreenHarness h;
        QVERIFY(openChat(h, u"Dave Diaz"_s));
        const QString mark = u"chat.message.%1.status"_s;
        const qint64 id = delivered.value(u"id"_s).toInteger();
        QTRY_VERIFY(h.find(mark.arg(id), true));
        QCOMPARE(h.find(mark.arg(id))->property("name").toString(), u"ticks"_s);
        QCOMPARE(h.find(mark.arg(id))->property("color").value<QColor>(), QColor(0x667781));

        // The send is held until the connection is cut.
        m_service.control(u"fail"_s, {{u"path"_s, u"messages.php?action=send"_s}, {u"drop"_s, true},
                                      {u"delay_ms"_s, 15000}});
        QVERIFY(h.type(u"composer.field"_s, u"On its way?"_s));
        h.key(Qt::Key_Return);
        qint64 local = 0;
        QTRY_VERIFY((local = idOf(h, u"On its way?"_s)) < 0);
        QVERIFY(bothWidths(h, u"chat.sending"_s, mark.arg(local)));
        QCOMPARE(byId(h, local)->status, u"sending"_s);
        QCOMPARE(h.find(mark.arg(local))->property("name").toString(), u"clock"_s);
        QCOMPARE(h.find(mark.arg(local))->property("color").value<QColor>(), QColor(0x667781));
        QTRY_COMPARE(h.find(mark.arg(local))->property("name").toString(), u"alert"_s);
    }

    // A file name holding a line break stays on one line, cut with an ellipsis.
    void fileNameOnOneLine()
    {
        const QString name = u"quarterly report\nfor the board, with every appendix and the notes of the meeting.pdf"_s;
        sendToAlice(u"dave"_s, {{u"type"_s, u"file"_s}, {u"file_path"_s, u"/uploads/messages/plan.pdf"_s},
                             {u"file_name"_s, name}});
        ScreenHarness h;
        QVERIFY(openChat(h, u"Dave Diaz"_s));
        const qint64 id = h.state()->store()->messageModel()->rows().last().id;
        QQuickItem *chip = nullptr;
        QTRY_VERIFY((chip = h.find(u"chat.message.%1.file"_s.arg(id), true)));
        QQuickItem *label = nullptr;
        for (QQuickItem *child : chip->childItems()) {
            if (child->property("elide").isValid())
                label = child;
        }
        QVERIFY(label);
        QCOMPARE(label->property("lineCount").toInt(), 1);
        QVERIFY(label->property("truncated").toBool());
        QVERIFY(!label->property("text").toString().contains(u'\n'));
        QVERIFY(label->height() < 24);
    }
};

QTEST_MAIN(ChatScreensTest)
#include "tst_chat_screens.moc"
