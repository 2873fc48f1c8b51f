// Where the chat pane puts things, measured in the real window at both widths: each row as wide as the list,
// own bubbles at the right edge and others' at the left, bubbles only as wide as their content up to 520, what
// a bubble holds inside it, the own tint running corner to corner, every emoji in colour, the link preview's
// size and corners; and the list at its newest end on every open and as messages come, clipped above the
// composer; a long conversation opens with the rows it shows.

#include "app/app_state_operations.h"
#include "chat_screen_fixture.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

QRectF rectIn(const QQuickItem *item, const QQuickItem *in)
{
    return item->mapRectToItem(in, QRectF(0, 0, item->width(), item->height()));
}

QString describe(const QRectF &r)
{
    return u"(%1,%2 %3x%4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The colour of the window at a point of the item.
QColor pixel(const QImage &window, const QQuickItem *item, QPointF at)
{
    const QPointF p = item->mapToScene(at);
    return window.pixelColor(int(p.x()), int(p.y()));
}

// The most saturated pixel of the item's area: black outlines and grey text stay near 0, colour emoji do not.
int saturationIn(const QImage &window, const QQuickItem *item)
{
    const QRect r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect()
                        .intersected(window.rect());
    int best = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, window.pixelColor(x, y).hsvSaturation());
    }
    return best;
}

} // namespace

class ChatLayoutTest : public ChatScreenFixture
{
    Q_OBJECT

    QQuickItem *list(ScreenHarness &h) { return h.find(u"chat.list"_s); }
    // The part of a message's row, once the row is built and its entry has played.
    static QQuickItem *part(ScreenHarness &h, qint64 id, const QString &name = u"bubble"_s)
    {
        reveal(h, id);
        const QString full = u"chat.message.%1.%2"_s.arg(id).arg(name);
        if (!QTest::qWaitFor([&] { return h.find(full, true) != nullptr; }, stateWaitMs)) {
            qWarning().noquote() << "no" << full;
            return nullptr;
        }
        QTest::qWait(600);
        return h.find(full, true);
    }
    // The newest row stands whole between the header and the composer, and the list is at its newest end.
    static bool newestInView(ScreenHarness &h)
    {
        QQuickItem *view = h.find(u"chat.list"_s, true);
        QQuickItem *composer = h.find(u"chat.composer"_s, true);
        if (!view || !composer || messages(h)->rowCount() == 0)
            return false;
        const qint64 newest = messages(h)->rows().constFirst().id;
        QQuickItem *row = h.find(u"chat.message.%1"_s.arg(newest), true);
        if (!row)
            return false;
        const QRectF r = rectIn(row, h.root());
        return view->property("atYEnd").toBool() && r.bottom() <= rectIn(composer, h.root()).top() + 0.5
            && r.top() >= rectIn(h.find(u"chat.header"_s), h.root()).bottom();
    }

    // What the list shows, for a failure's message.
    static QString where(ScreenHarness &h)
    {
        QQuickItem *view = h.find(u"chat.list"_s, true);
        if (!view)
            return u"no list"_s;
        QQuickItem *row = h.find(u"chat.message.%1"_s.arg(messages(h)->rows().value(0).id), true);
        return u"contentY %1 originY %2 contentHeight %3 height %4 atYEnd %5 atNewest %6 newest row %7"_s
            .arg(view->property("contentY").toReal()).arg(view->property("originY").toReal())
            .arg(view->property("contentHeight").toReal()).arg(view->height())
            .arg(view->property("atYEnd").toBool()).arg(view->property("atNewest").toBool())
            .arg(row ? describe(rectIn(row, view)) : u"not built"_s);
    }

private Q_SLOTS:
    // Every kind of row in a group at both widths: the row takes the list's width; own bubbles end 16 from
    // its right edge, others' begin 16 from its left; a short text gets a narrow bubble, a long one 520; the
    // photo and the WhatsApp placeholder stay inside their bubbles; the system line stands centred.
    // Also as a user whose id is not the first one: which rows are one's own follows the signed-in user.
    void rowsAtTheirSides_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("me");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("title");
        for (const auto &[name, width] : twoWidths)
            QTest::newRow(name) << width << u"alice"_s << u"bob"_s << u"Bob Brown"_s;
        QTest::newRow("wide, as bob") << int(ScreenHarness::wideWidth) << u"bob"_s << u"alice"_s
                                      << u"Alice Archer"_s;
    }
    void rowsAtTheirSides()
    {
        QFETCH(int, width);
        QFETCH(QString, me);
        QFETCH(QString, peer);
        QFETCH(QString, title);
        const QJsonObject convs = m_service.control(u"send"_s, {{u"from"_s, me}, {u"to"_s, peer},
                                                               {u"content"_s, u"ok"_s}});
        const int conv = convs.value(u"conversation_id"_s).toInt();
        auto send = [&](const QString &from, QJsonObject body) {
            body.insert(u"from"_s, from);
            body.insert(u"conversation_id"_s, conv);
            return m_service.control(u"send"_s, body).value(u"message"_s).toObject().value(u"id"_s).toInteger();
        };
        const qint64 shortOwn = convs.value(u"message"_s).toObject().value(u"id"_s).toInteger();
        const qint64 longOthers = send(peer, {{u"content"_s, u"a long line of words "_s.repeated(20)}});
        const qint64 photo = send(peer, {{u"type"_s, u"image"_s},
                                            {u"file_path"_s, u"/uploads/messages/seed_beach.png"_s}});
        const qint64 placeholder = send(me, {{u"content"_s, u"\U0001F4F7 "_s + u"holiday album "_s.repeated(8)}});
        const qint64 system = send(me, {{u"type"_s, u"system"_s}, {u"content"_s, u"Bob changed the photo"_s}});

        ScreenHarness h;
        QVERIFY(h.start({.width = width, .user = me, .service = &m_service}));
        QVERIFY(openChat(h, title, width));
        QQuickItem *view = list(h);

        QQuickItem *own = part(h, shortOwn);
        QVERIFY(own);
        const QRectF ownRect = rectIn(own, view);
        QCOMPARE(h.find(u"chat.message.%1"_s.arg(shortOwn))->width(), view->width());
        QVERIFY2(qAbs(ownRect.right() - (view->width() - 16)) < 1, qPrintable(describe(ownRect)));
        QVERIFY2(ownRect.width() < 160, qPrintable(describe(ownRect)));

        QQuickItem *others = part(h, longOthers);
        QVERIFY(others);
        const QRectF othersRect = rectIn(others, view);
        QVERIFY2(qAbs(othersRect.left() - 16) < 1, qPrintable(describe(othersRect)));
        QCOMPARE(othersRect.width(), 520.0);
        QVERIFY(rectIn(h.find(u"chat.message.%1.text"_s.arg(longOthers)), view).right() <= othersRect.right());

        for (const auto &[id, inner] : {std::pair{photo, u"photo"_s}, std::pair{placeholder, u"media"_s}}) {
            QQuickItem *bubble = part(h, id);
            QVERIFY(bubble);
            const QRectF outer = rectIn(bubble, view);
            const QRectF content = rectIn(h.find(u"chat.message.%1.%2"_s.arg(id).arg(inner)), view);
            QVERIFY2(outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(content),
                     qPrintable(inner + describe(content) + u" outside "_s + describe(outer)));
            QVERIFY(outer.width() <= 520);
        }
        const QQuickItem *media = h.find(u"chat.message.%1.media"_s.arg(placeholder));
        QVERIFY(rectIn(media, view).right() <= view->width() - 16 - 12 + 0.5);

        reveal(h, system);
        QQuickItem *line = nullptr;
        QTRY_VERIFY((line = h.find(u"chat.message.system"_s, true)));
        const QRectF lineRect = rectIn(line, view);
        QVERIFY2(qAbs(lineRect.center().x() - view->width() / 2) < 1, qPrintable(describe(lineRect)));
        if (me == u"alice")
            QVERIFY(h.screenshot(u"chat.layout"_s));
    }

    // The own tint runs from the top-left corner to the bottom-right one: down the left edge and along the top
    // edge the colour changes; a tint from left to right would keep the left edge one colour.
    void ownTintRunsCornerToCorner()
    {
        const qint64 tall = m_service.control(u"send"_s, {{u"from"_s, u"alice"_s}, {u"to"_s, u"bob"_s},
                                                         {u"content"_s, u"one\ntwo\nthree\nfour\nfive\nsix\nseven"_s}})
                                .value(u"message"_s).toObject().value(u"id"_s).toInteger();
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        QQuickItem *bubble = part(h, tall);
        QVERIFY(bubble);
        QVERIFY(bubble->height() > 2 * bubble->width() / 3);
        const QImage window = h.grab();
        const qreal w = bubble->width();
        const qreal hgt = bubble->height();
        const QColor topLeft = pixel(window, bubble, {5, 24});
        const QColor bottomLeft = pixel(window, bubble, {5, hgt - 24});
        const QColor topRight = pixel(window, bubble, {w - 5, 24});
        qInfo() << topLeft << bottomLeft << topRight;
        QVERIFY2(qAbs(topLeft.green() - bottomLeft.green()) >= 4, "the left edge is one colour");
        QVERIFY2(qAbs(topLeft.green() - topRight.green()) >= 2, "the top edge is one colour");
        // The ends of the red accent's tint.
        QVERIFY(topLeft.red() > 240 && topLeft.green() > 180);
    }

    // An edited message shows "edited"; once deleted, only the notice and the time remain.
    void editedMarkGoneWhenDeleted_data()
    {
        QTest::addColumn<bool>("deleteIt");
        QTest::newRow("edited") << false;
        QTest::newRow("edited, then deleted") << true;
    }
    void editedMarkGoneWhenDeleted()
    {
        QFETCH(bool, deleteIt);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const int conv = convId(h, u"Bob Brown"_s);
        const qint64 id = idOf(h, u"Yes! Can't wait"_s);
        const std::optional<Conv> bob = h.state()->store()->conversation(conv);
        const std::optional<Msg> message = byId(h, id);
        QVERIFY(bob && message);
        h.state()->messaging()->editMessage(*bob, *message, u"Yes! Can't wait at all"_s);
        QTRY_VERIFY(byId(h, id) && byId(h, id)->edited);
        if (deleteIt) {
            h.state()->messaging()->deleteMessage(*bob, *byId(h, id), true);
            QTRY_VERIFY(h.find(u"chat.message.%1.deleted"_s.arg(id), true));
        }
        QVERIFY(part(h, id, u"footer"_s));
        QCOMPARE(h.find(u"chat.message.%1.edited"_s.arg(id), true) != nullptr, !deleteIt);
        QVERIFY(h.find(u"chat.message.%1.time"_s.arg(id), true));
    }

    // The react menu's six emoji and the chip of a reaction all come out in colour.
    void emojiInColour()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const qint64 bobs = idOf(h, u"See you soon 👋"_s);
        QTest::qWait(600);
        QVERIFY(rowAction(h, bobs, u"react"_s));
        QTRY_VERIFY(h.find(u"chat.message.%1.reactMenu.5"_s.arg(bobs), true));
        QTest::qWait(300);
        QImage window = h.grab();
        for (int i = 0; i < 6; ++i) {
            const QQuickItem *cell = h.find(u"chat.message.%1.reactMenu.%2"_s.arg(bobs).arg(i));
            QVERIFY2(saturationIn(window, cell) > 120,
                     qPrintable(cell->property("Accessible.name").toString() + u" has no colour"_s));
        }
        QVERIFY(h.click(u"chat.message.%1.reactMenu.1"_s.arg(bobs))); // the heart
        const QString chip = u"chat.message.%1.reaction0.emoji"_s.arg(bobs);
        QTRY_VERIFY(h.find(chip, true));
        QTest::qWait(600);
        window = h.grab();
        QVERIFY2(saturationIn(window, h.find(chip)) > 120, "the chip's emoji has no colour");
    }

    // The preview card of a text's link is 300 wide; its picture's top corners are rounded with the card.
    void linkPreviewCard()
    {
        // An address of its own: previews are kept for the process.
        const QString url = u"https://lake.example/corners-%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        m_service.control(u"link-preview"_s,
                          {{u"url"_s, url},
                           {u"preview"_s, QJsonObject{{u"title"_s, u"The trip"_s}, {u"description"_s, u"Lakes"_s},
                                                      {u"site"_s, u"example.com"_s},
                                                      {u"image"_s, m_service.baseUrl().toString()
                                                                       + u"/uploads/messages/seed_beach.png"_s}}}});
        const qint64 id = sendToAlice(u"bob"_s, {{u"content"_s, u"Look: "_s + url}});
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        QQuickItem *card = part(h, id, u"linkPreview"_s);
        QVERIFY(card);
        QQuickItem *picture = nullptr;
        QTRY_VERIFY((picture = h.find(u"chat.message.%1.linkPreview.image"_s.arg(id), true)));
        QTRY_COMPARE(picture->property("status").toInt(), 1 /* Image.Ready */);
        QTest::qWait(300);
        QCOMPARE(card->width(), 300.0);
        QCOMPARE(picture->width(), 300.0);
        QVERIFY(rectIn(card, h.find(u"chat.message.%1.bubble"_s.arg(id))).right()
                <= h.find(u"chat.message.%1.bubble"_s.arg(id))->width());
        const QImage window = h.grab();
        const QColor inside = pixel(window, picture, {20, 20});
        QVERIFY2(inside.blue() > 200 && inside.red() < 80, qPrintable(inside.name()));
        for (const QPointF corner : {QPointF(1, 1), QPointF(picture->width() - 2, 1)}) {
            const QColor c = pixel(window, picture, corner);
            QVERIFY2(!(c.blue() > 200 && c.red() < 80), qPrintable(u"square corner "_s + c.name()));
        }
    }

    // Every open shows the newest end, also right after another conversation and however it was opened.
    void opensAtNewest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("row click") << u"row"_s;
        QTest::newRow("link") << u"link"_s;
        QTest::newRow("select") << u"select"_s;
    }
    void opensAtNewest()
    {
        QFETCH(QString, how);
        for (int i = 0; i < 25; ++i)
            sendToAlice(i % 2 ? u"bob"_s : u"alice"_s, {{u"content"_s, u"Filler message %1"_s.arg(i)}});
        ScreenHarness h;
        QVERIFY(openChat(h, u"Kestrivel AI"_s));
        const int bob = convId(h, u"Bob Brown"_s);
        for (int round = 0; round < 2; ++round) {
            if (how == u"row"_s) {
                QVERIFY(h.click(u"sidebar.row.%1"_s.arg(bob)));
            } else if (how == u"link"_s) {
                h.state()->navigation()->handleUrl(u"kestrivel://chat/bob"_s);
            } else {
                h.state()->store()->select(bob);
            }
            QVERIFY(chatShown(h, bob));
            QTRY_VERIFY2(newestInView(h), qPrintable(where(h)));
            QVERIFY(openChat(h, u"Kestrivel AI"_s));
        }
        // The pane that opened over the longer conversation's rows goes without a warning.
        h.state()->store()->select(bob);
        QVERIFY(chatShown(h, bob));
        QTest::qWait(300);
    }

    // A pane made over a long conversation already in its model (one opened again) makes the rows it shows and a
    // few ahead, not a row for every message, and stands at the newest one.
    void longConversationMakesTheRowsShown()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service, .root = false}));
        QList<Msg> oldestFirst;
        const QDateTime start = QDateTime::currentDateTime().addDays(-2);
        for (int i = 1; i <= 1000; ++i) {
            Msg m;
            m.id = i;
            m.senderId = i % 3 == 0 ? 1 : 2;
            m.createdAt = start.addSecs(i * 60);
            m.content = u"Message number %1"_s.arg(i);
            oldestFirst.append(m);
        }
        MessageListModel model;
        model.show(oldestFirst);
        QQuickItem *pane = h.showInline("import QtQuick\nimport Kestrivel.Chat\nChatPane { anchors.fill: parent }\n",
                                        {{u"appState"_s, QVariant::fromValue(h.state())},
                                         {u"messages"_s, QVariant::fromValue(&model)}});
        QVERIFY(pane);
        QQuickItem *view = pane->findChild<QQuickItem *>(u"chat.list"_s);
        QQuickItem *rows = view->property("contentItem").value<QQuickItem *>();
        qsizetype most = rows->childItems().size();
        connect(rows, &QQuickItem::childrenChanged, this, [&] { most = std::max(most, rows->childItems().size()); });
        QTRY_VERIFY(h.find(u"chat.message.1000"_s, true));
        QTRY_VERIFY(view->property("atYEnd").toBool());
        QVERIFY2(most < 100, qPrintable(u"%1 rows at once"_s.arg(most)));
        disconnect(rows, nullptr, this, nullptr);
    }

    // At the newest end, a message that arrives and one that is sent come into view; scrolled up, an arrival
    // leaves the view where it is, and a send brings the list to its newest end.
    void followsNewMessages()
    {
        for (int i = 0; i < 25; ++i)
            sendToAlice(i % 2 ? u"bob"_s : u"alice"_s, {{u"content"_s, u"Filler message %1"_s.arg(i)}});
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        QTRY_VERIFY2(newestInView(h), qPrintable(where(h)));
        const qint64 arrived = sendToAlice(u"bob"_s, {{u"content"_s, u"arrives at the end"_s}});
        QTRY_COMPARE(messages(h)->rows().constFirst().id, arrived);
        QTRY_VERIFY2(newestInView(h), qPrintable(where(h)));

        // Scrolled up by a drag: an arrival keeps the place.
        QQuickItem *view = list(h);
        const QPoint from = view->mapToScene(QPointF(view->width() / 2, view->height() / 3)).toPoint();
        QTest::mousePress(h.window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(h.window(), from + QPoint(0, step * 30), 16);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, from + QPoint(0, 300), 16);
        QTRY_VERIFY(!view->property("moving").toBool());
        QVERIFY(!view->property("atYEnd").toBool());
        const qreal at = view->property("contentY").toReal();
        sendToAlice(u"bob"_s, {{u"content"_s, u"arrives while scrolled up"_s}});
        QTRY_COMPARE(messages(h)->rows().constFirst().content, std::optional<QString>(u"arrives while scrolled up"_s));
        QTest::qWait(500);
        QVERIFY(!newestInView(h));
        QVERIFY(qAbs(view->property("contentY").toReal() - at) < 1 || !view->property("atYEnd").toBool());

        QVERIFY(h.type(u"composer.field"_s, u"sent from up there"_s));
        h.key(Qt::Key_Return);
        QTRY_COMPARE(messages(h)->rows().constFirst().content, std::optional<QString>(u"sent from up there"_s));
        QTRY_VERIFY2(newestInView(h), qPrintable(where(h)));
    }

    // The list ends above the composer: the newest bubble and its reaction chip stand clear of it, and what
    // scrolls below is cut off there.
    void clippedAboveComposer()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const qint64 bobs = idOf(h, u"See you soon 👋"_s);
        AppStateOperations ops;
        ops.setState(h.state());
        ops.react(convId(h, u"Bob Brown"_s), bobs, u"\U0001F44D"_s);
        QTRY_VERIFY(h.find(u"chat.message.%1.reaction0"_s.arg(bobs), true));
        QTRY_VERIFY2(newestInView(h), qPrintable(where(h)));
        QTest::qWait(600);
        QQuickItem *view = list(h);
        const qreal composerTop = rectIn(h.find(u"chat.composer"_s), h.root()).top();
        QVERIFY(rectIn(view, h.root()).bottom() <= composerTop + 0.5);
        const QRectF chip = rectIn(h.find(u"chat.message.%1.reaction0"_s.arg(bobs)), h.root());
        QVERIFY2(chip.bottom() <= composerTop, qPrintable(describe(chip)));
        QVERIFY(view->clip());
    }
};

QTEST_MAIN(ChatLayoutTest)
#include "tst_chat_layout.moc"
