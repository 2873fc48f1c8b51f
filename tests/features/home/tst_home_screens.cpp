// The home screen against the development service, as a signed-in user sees it: the layout in both widths,
// the rail, the conversation list with its channels, filters and search, a message arriving, the row menu and
// the pane's page stack.

#include "channel_switch.h"
#include "home_rules.h"
#include "hovered_row.h"
#include "core/system/window_service.h"
#include "dust_transition.h"
#include "support/inked_lines.h"
#include "support/screen_test.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <qcorotask.h>

using namespace Qt::Literals::StringLiterals;

class HomeScreensTest : public ScreenTest
{
    Q_OBJECT

    static QString menuLabel(ScreenHarness &h, const QString &entry)
    {
        QQuickItem *item = h.find(entry);
        return item ? item->property("label").toString() : QString();
    }
    static int rows(ScreenHarness &h)
    {
        QQuickItem *list = h.find(u"sidebar.list"_s, true);
        return list ? list->property("count").toInt() : -1;
    }
    static QStringList titles(ScreenHarness &h)
    {
        QStringList out;
        QAbstractItemModel *model = h.state()->store()->visibleConversationModel();
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->index(i, 0).data(ConversationListModel::TitleRole).toString();
        return out;
    }
    // One row of the open frosted menu, as drawn.
    struct MenuRow
    {
        QString label;
        QString subtitle; // empty when none is shown
        bool checked = false;
        QString icon;     // the icon's source, empty when none is shown
        QString picture;  // the leading picture's source, empty when none
        QColor colour;    // the label's
    };
    static QList<MenuRow> menuRows(ScreenHarness &h)
    {
        QList<MenuRow> out;
        for (int i = 0;; ++i) {
            const QString row = u"glassMenu.entry%1"_s.arg(i);
            if (!h.find(row))
                return out;
            const auto shown = [&](const QString &part) {
                QQuickItem *item = h.find(row + part);
                return item && item->isVisible() ? item : nullptr;
            };
            MenuRow r;
            r.label = text(h, row + u".label"_s);
            r.colour = h.find(row + u".label"_s)->property("color").value<QColor>();
            if (QQuickItem *subtitle = shown(u".subtitle"_s))
                r.subtitle = subtitle->property("text").toString();
            r.checked = shown(u".check"_s) != nullptr;
            if (QQuickItem *icon = shown(u".icon"_s))
                r.icon = icon->property("source").toUrl().toString();
            if (QQuickItem *picture = shown(u".picture"_s))
                r.picture = picture->property("source").toUrl().toString();
            out << r;
        }
    }
    static QStringList labels(const QList<MenuRow> &rows)
    {
        QStringList out;
        for (const MenuRow &r : rows)
            out << r.label;
        return out;
    }
    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    static int convIdAt(ScreenHarness &h, int row)
    {
        return h.state()->store()->visibleConversationModel()->index(row, 0).data(ConversationListModel::ConvIdRole).toInt();
    }
    // The open menu, sprung open and settled.
    static QQuickItem *openCard(ScreenHarness &h)
    {
        if (!QTest::qWaitFor([&] { QQuickItem *c = h.find(u"glassMenu.card"_s, true); return c && c->scale() == 1.0; }, stateWaitMs))
            return nullptr;
        return h.find(u"glassMenu.card"_s, true);
    }
    // Opens one of the list's three menus: "channel", "main" or "row" (on the conversation `convId`, at a point
    // of its row). The pointer rests on what opened it. Returns the anchor: the button's rectangle, or the point
    // as a 0 x 0 rectangle, in window coordinates.
    static std::optional<QRectF> openMenu(ScreenHarness &h, const QString &menu, int convId = 0)
    {
        if (menu == u"row"_s) {
            QQuickItem *tile = h.find(u"sidebar.row.%1"_s.arg(convId), true);
            if (!tile)
                return std::nullopt;
            const QPoint at = tile->mapToScene(QPointF(60, tile->height() / 2)).toPoint();
            // From elsewhere first: a move to where the pointer already is (the last test left it there) is
            // no move at all.
            QTest::mouseMove(h.window(), at + QPoint(0, 20));
            QTest::mouseMove(h.window(), at);
            if (!QTest::qWaitFor([&] { return HoveredRow::instance()->convId() == convId; }, stateWaitMs))
                return std::nullopt;
            QTest::mouseClick(h.window(), Qt::RightButton, {}, at);
            return QRectF(at, QSizeF(0, 0));
        }
        const QString name = menu == u"channel"_s ? u"sidebar.channel"_s : u"sidebar.menu"_s;
        QQuickItem *button = h.find(name, true);
        if (!button || !h.click(name))
            return std::nullopt;
        return sceneRect(button);
    }
    // The list requests for a channel the service received.
    int listLoads(bool whatsApp)
    {
        int n = 0;
        for (const QJsonValue request : m_service.received(u"conversations.php?action=list"_s))
            n += (request.toObject().value(u"query"_s).toObject().value(u"channel"_s).toString() == u"whatsapp"_s)
                 == whatsApp;
        return n;
    }
    bool showChannel(ScreenHarness &h, Navigation::Channel channel)
    {
        h.state()->navigation()->setChannel(channel);
        const QString probe = channel == Navigation::Channel::WhatsApp ? u"Family (WhatsApp)"_s : u"Weekend Trip"_s;
        return QTest::qWaitFor([&] {
            return titles(h).contains(probe) && !h.find(u"app.home"_s)->property("switching").toBool()
                && !h.state()->store()->waLoading() && !h.state()->store()->convLoading();
        }, 8000);
    }

    // Every row of the list, and the wide layout's welcome, has finished its entry: faded in and in place.
    static bool entered(ScreenHarness &h)
    {
        return QTest::qWaitFor([&] {
            QQuickItem *list = h.find(u"sidebar.list"_s, true);
            QQuickItem *content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
            if (!content)
                return false;
            for (QQuickItem *tile : content->childItems()) {
                if (!tile->objectName().startsWith(u"sidebar.row."_s))
                    continue;
                QQuickItem *body = h.find(tile->objectName() + u".body"_s);
                if (!body || tile->property("entering").toBool() || body->opacity() < 1
                    || body->mapToItem(tile, QPointF(0, 0)).x() != 0)
                    return false;
            }
            QQuickItem *welcome = h.find(u"home.welcome.title"_s, true);
            return !welcome || welcome->parentItem()->opacity() == 1;
        }, stateWaitMs);
    }

    bool startHome(ScreenHarness &h, int width)
    {
        if (!h.start({.width = width, .user = u"alice"_s, .service = &m_service}))
            return false;
        return QTest::qWaitFor([&] { return rows(h) > 0 && !h.find(u"app.home"_s)->property("switching").toBool(); }, stateWaitMs);
    }

private Q_SLOTS:
    // Wide from 860 on: rail 82, left panel 372, pane the rest; narrow: rail, divider, pane with the list.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1240") << ScreenHarness::wideWidth << true;
        QTest::newRow("860") << 860 << true;
        QTest::newRow("859") << 859 << false;
        QTest::newRow("820") << ScreenHarness::narrowWidth << false;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        h.resize(width);
        QQuickItem *rail = h.find(u"home.rail"_s, true);
        QQuickItem *pane = h.find(u"home.pane"_s, true);
        QVERIFY(rail && pane);
        QCOMPARE(rail->width(), 82.0);
        QTRY_COMPARE(h.find(u"home.leftPanel"_s)->isVisible(), wide);
        QTRY_COMPARE(pane->x() + pane->width(), double(width));
        QCOMPARE(h.find(u"home.railDivider"_s)->isVisible(), !wide);
        QCOMPARE(pane->x(), wide ? 82.0 + 372.0 : 83.0);
        QCOMPARE(pane->x() + pane->width(), double(width));
        QTRY_COMPARE(bool(h.find(u"home.welcome"_s, true)), wide);
        // One list either way: in the left panel, or filling the pane.
        QTRY_COMPARE(h.findAll(u"sidebar"_s).size(), 1);
        QQuickItem *sidebar = h.find(u"sidebar"_s, true);
        QVERIFY(sidebar);
        QCOMPARE(sidebar->width(), wide ? 372.0 : width - 83.0);
        QTRY_VERIFY(rows(h) >= 4);
        QVERIFY(entered(h));
        if (width == ScreenHarness::wideWidth || width == ScreenHarness::narrowWidth)
            QVERIFY(h.screenshot(u"home"_s));
        // The welcome's text breaks with no word alone on its last line.
        if (wide)
            QCOMPARE(unbalancedLines(h.grab(), h.find(u"home.welcome.text"_s)), QString());
    }

    // The list's header, stories and chips and the rail as drawn, at both widths: the 40 logo; the "You" badge
    // holds a white plus; a story ring is the outer 2.5 of its 57 circle, then a 2 gap, then the 48 avatar; the
    // selected rail tile runs its gradient corner to corner and its glow stays on the rail's card; a chip's
    // label changes colour with its fill, never white on a white chip.
    void headerStoriesAndRail_data() { listShowsBothChannels_data(); }
    void headerStoriesAndRail()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startHome(h, width));
        QTRY_VERIFY(h.find(u"sidebar.stories.2.ring"_s, true));
        QTest::qWait(700); // the rows' entry animation
        const QImage image = h.grab();
        const qreal dpr = image.devicePixelRatio();
        auto pixel = [&](QQuickItem *item, QPointF p) {
            const QPointF at = item->mapToScene(p) * dpr;
            return image.pixelColor(int(at.x()), int(at.y()));
        };

        QQuickItem *logo = h.find(u"sidebar.channel.logo"_s, true);
        QVERIFY(logo);
        QCOMPARE(logo->size(), QSizeF(40, 40));

        QQuickItem *add = h.find(u"sidebar.stories.you.add"_s, true);
        QVERIFY(add);
        const QColor plus = pixel(add, {add->width() / 2, add->height() / 2});
        QVERIFY2(plus.lightness() > 200 && plus.saturation() < 90, qPrintable(plus.name()));

        QQuickItem *ring = h.find(u"sidebar.stories.2.ring"_s);
        QCOMPARE(ring->size(), QSizeF(57, 57));
        const qreal mid = 28.5;
        const QColor swept = pixel(ring, {1.2, mid});
        QVERIFY2(swept.saturation() > 100, qPrintable(swept.name()));
        const QColor gap = pixel(ring, {3.5, mid});
        QVERIFY2(gap.lightness() > 225 && gap.saturation() < 60, qPrintable(gap.name()));
        const QRectF avatar = [&] {
            // The ring's face is drawn over the stories row, not inside it (see StoryRing).
            auto *holder = ring->findChild<QQuickItem *>(u"storyRing.holder"_s);
            if (!holder || holder->childItems().isEmpty())
                return QRectF();
            QQuickItem *a = holder->childItems().constFirst();
            return QRectF(a->mapToItem(ring, QPointF(0, 0)), a->size());
        }();
        QCOMPARE(avatar, QRectF(4.5, 4.5, 48, 48));

        QQuickItem *tile = h.find(u"home.rail.chats.tile"_s, true);
        QQuickItem *glow = h.find(u"home.rail.chats.glow"_s, true);
        QVERIFY(tile && glow);
        // Down its left edge (clear of glyph, label and badge) the colour darkens too, as it would not across.
        const QColor upper = pixel(tile, {6, 20});
        const QColor lower = pixel(tile, {6, 44});
        QVERIFY2(upper.red() - lower.red() + upper.green() - lower.green() + upper.blue() - lower.blue() >= 15,
                 qPrintable(upper.name() + u' ' + lower.name()));
        const QRectF card = sceneRect(h.find(u"home.rail"_s)).adjusted(8, 8, -8, -8);
        QVERIFY2(card.contains(sceneRect(glow)), qPrintable(u"%1 %2 %3 %4"_s.arg(sceneRect(glow).x())
                                                             .arg(sceneRect(glow).right()).arg(card.x()).arg(card.right())));

        QQuickItem *pill = h.find(u"sidebar.filter.unread.pill"_s, true);
        QQuickItem *label = h.find(u"sidebar.filter.unread.label"_s, true);
        QVERIFY(pill && label);
        QVERIFY(h.click(pill));
        const QColor accent(0xE8, 0x12, 0x35);
        QElapsedTimer clock;
        clock.start();
        while (pill->property("color").value<QColor>() != accent && clock.elapsed() < 5000) {
            const QColor fill = pill->property("color").value<QColor>();
            const QColor ink = label->property("color").value<QColor>();
            QVERIFY2(fill.lightness() < 235 || ink.lightness() < 200, qPrintable(ink.name() + u" on "_s + fill.name()));
            QTest::qWait(4);
        }
        QTRY_COMPARE(pill->property("color").value<QColor>(), accent);
        QTRY_COMPARE(label->property("color").value<QColor>(), QColor(Qt::white));
    }

    // The seeded conversations of both channels, with their previews, times and badges; the switch crumbles the
    // old layout into dust over the new one.
    void listShowsBothChannels_data() { widths(); }
    void listShowsBothChannels()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startHome(h, width));
        QTRY_VERIFY(titles(h).contains(u"Weekend Trip"_s));
        const QStringList own = titles(h);
        QVERIFY(own.contains(u"Bob Builder"_s) || own.size() >= 4);
        QVERIFY(!own.contains(u"Family (WhatsApp)"_s));
        QCOMPARE(text(h, u"sidebar.channel.title"_s), u"kestrivel"_s);
        // The chats badge sums the shown channel's unread counts; "All" counts the same.
        const QString unread = QString::number(h.state()->store()->unreadTotal());
        QVERIFY(h.state()->store()->unreadTotal() > 0);
        QCOMPARE(text(h, u"home.rail.chats.badge"_s), unread);
        QCOMPARE(text(h, u"sidebar.filter.all.badge"_s), unread);
        QVERIFY(h.find(u"sidebar.filter.lan"_s)->isVisible());

        QTest::qWait(700);
        // Choosing the channel shown changes nothing and plays nothing.
        QSignalSpy dust(DustTransition::instance(), &DustTransition::busyChanged);
        QVERIFY(h.click(u"sidebar.channel"_s));
        QVERIFY(openCard(h));
        QVERIFY(h.click(u"glassMenu.entry0"_s));
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QCOMPARE(dust.count(), 0);
        QCOMPARE(h.state()->navigation()->channel(), Navigation::Channel::Kestrivel);

        // The old layout is captured first; the channel changes only once the capture is over.
        auto *channelSwitch = h.find(u"sidebar"_s)->findChild<ChannelSwitch *>();
        QVERIFY(channelSwitch);
        QStringList order;
        connect(channelSwitch, &ChannelSwitch::switchingChanged, this, [&] {
            order << (channelSwitch->switching() ? u"capture"_s : u"captured"_s);
        });
        connect(h.state()->navigation(), &Navigation::channelChanged, this, [&] {
            if (h.state()->navigation()->channel() == Navigation::Channel::WhatsApp && !order.contains(u"channel"_s))
                order << u"channel"_s;
        });
        QSignalSpy switched(channelSwitch, &ChannelSwitch::switched);
        QVERIFY(h.click(u"sidebar.channel"_s));
        QVERIFY(openCard(h));
        QCOMPARE(labels(menuRows(h)), (QStringList{u"Kestrivel"_s, u"WhatsApp"_s}));
        QVERIFY(h.click(u"glassMenu.entry1"_s));
        QTRY_COMPARE(h.state()->navigation()->channel(), Navigation::Channel::WhatsApp);
        QTRY_COMPARE(switched.size(), 1);
        QCOMPARE(order, (QStringList{u"capture"_s, u"captured"_s, u"channel"_s}));
        // A capture later than its limit (a slow machine) only loses the effect.
        if (switched.first().first().toBool()) {
            QVERIFY(!dust.isEmpty());
            QTRY_VERIFY(!DustTransition::instance()->busy());
        }
        QTRY_VERIFY(titles(h).contains(u"Family (WhatsApp)"_s));
        QVERIFY(!titles(h).contains(u"Weekend Trip"_s));
        QCOMPARE(text(h, u"sidebar.channel.title"_s), u"whatsapp"_s);
        QVERIFY(!h.find(u"sidebar.filter.lan"_s)->isVisible());
        QTest::qWait(700);
        QVERIFY(h.screenshot(u"home.whatsapp"_s));
        // Opened again, the check mark stands on the channel shown.
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QVERIFY(h.click(u"sidebar.channel"_s));
        QVERIFY(openCard(h));
        const QList<MenuRow> shown = menuRows(h);
        QCOMPARE(shown.size(), 2);
        QVERIFY(!shown[0].checked);
        QVERIFY(shown[1].checked);
        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QCOMPARE(h.state()->navigation()->channel(), Navigation::Channel::WhatsApp);

        h.state()->navigation()->setChannel(Navigation::Channel::Kestrivel);
        QTRY_COMPARE(h.state()->navigation()->channel(), Navigation::Channel::Kestrivel);
        QTRY_VERIFY(titles(h).contains(u"Weekend Trip"_s));
    }

    // A filter chip narrows the rows (and selects the chats tab); search keeps titles only; nothing left shows
    // the right empty text.
    void filtersAndSearch()
    {
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        const int all = rows(h);
        QVERIFY(h.click(u"sidebar.filter.groups"_s));
        QTRY_COMPARE(h.state()->navigation()->filter(), Navigation::Filter::Groups);
        QTRY_COMPARE(titles(h), QStringList{u"Weekend Trip"_s});
        QTest::qWait(700);
        QVERIFY(h.screenshot(u"home.filters"_s));
        QVERIFY(h.click(u"sidebar.filter.unread"_s));
        QTRY_VERIFY(rows(h) >= 1 && rows(h) < all);
        QAbstractItemModel *model = h.state()->store()->visibleConversationModel();
        for (int i = 0; i < model->rowCount(); ++i)
            QVERIFY(model->index(i, 0).data(ConversationListModel::UnreadCountRole).toInt() > 0);
        // The strip scrolls to its last chip.
        QQuickItem *strip = h.find(u"sidebar.filters.strip"_s);
        strip->setProperty("contentX", strip->property("contentWidth").toReal() - strip->width());
        QVERIFY(h.click(u"sidebar.filter.lan"_s));
        QTRY_VERIFY(h.find(u"sidebar.empty"_s, true));
        QCOMPARE(text(h, u"sidebar.empty"_s),
                 u"No devices on your network right now.\nOpen Kestrivel on a phone on the same Wi-Fi."_s);
        QVERIFY(h.screenshot(u"home.emptyLan"_s));

        strip->setProperty("contentX", 0);
        QVERIFY(h.click(u"sidebar.filter.all"_s));
        QTRY_COMPARE(rows(h), all);
        QVERIFY(h.type(u"sidebar.search"_s, u"  TRIP"_s));
        QTRY_COMPARE(titles(h), QStringList{u"Weekend Trip"_s});
        // "All" still counts the whole channel while the search narrows the rows.
        QCOMPARE(text(h, u"sidebar.filter.all.badge"_s), QString::number(h.state()->store()->unreadTotal()));
        h.typeText(u"zzz"_s);
        QTRY_VERIFY(h.find(u"sidebar.empty"_s, true));
        QCOMPARE(text(h, u"sidebar.empty"_s), u"No results"_s);
        QTest::qWait(400);
        QVERIFY(h.screenshot(u"home.noResults"_s));
    }

    // A message from bob moves his conversation to the top with an unread badge; its text stays text.
    void arrivingMessageMovesToTop()
    {
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        const QJsonObject sent = m_service.control(u"send"_s, {{u"from"_s, u"carol"_s}, {u"to"_s, u"alice"_s},
                                                              {u"content"_s, u"<b>bold</b> & <i>more</i>"_s}});
        const int convId = sent.value(u"conversation_id"_s).toInt();
        QVERIFY(convId > 0);
        QAbstractItemModel *model = h.state()->store()->visibleConversationModel();
        QTRY_COMPARE(model->index(0, 0).data(ConversationListModel::ConvIdRole).toInt(), convId);
        const QString row = u"sidebar.row.%1"_s.arg(convId);
        QTRY_COMPARE(text(h, row + u".unread"_s), u"1"_s);
        QVERIFY(h.find(row + u".unread"_s, true));
        QQuickItem *preview = h.find(row + u".preview"_s);
        QCOMPARE(preview->property("text").toString(), u"<b>bold</b> & <i>more</i>"_s);
        // Interpreted as markup it would be as wide as "bold & more"; as text it is much wider.
        QVERIFY2(preview->property("implicitWidth").toReal() > 150, "the preview was read as markup");
        QTRY_COMPARE(text(h, u"home.rail.chats.badge"_s), QString::number(h.state()->store()->unreadTotal()));
    }

    // More than 99 unread messages read "99+" on the row.
    void manyUnread()
    {
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        qint64 convId = 0;
        for (int i = 0; i < 100; ++i)
            convId = m_service.control(u"send"_s, {{u"from"_s, u"carol"_s}, {u"to"_s, u"alice"_s},
                                                   {u"content"_s, u"Message %1"_s.arg(i + 1)}})
                         .value(u"conversation_id"_s).toInteger();
        QVERIFY(convId > 0);
        const QString row = u"sidebar.row.%1"_s.arg(convId);
        QTRY_COMPARE_WITH_TIMEOUT(text(h, row + u".unread"_s), u"99+"_s, 15000);
        QTest::qWait(700);
        QVERIFY(h.screenshot(u"home.manyUnread"_s));
    }

    // The row menu pins, mutes and deletes the conversation it was opened on, and names each action (and, for
    // the bell, draws it) by the row's state.
    void rowMenu_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("again"); // the entry's label once done
        QTest::addColumn<QString>("glyph"); // the entry's icon before, and once done
        QTest::addColumn<QString>("glyphAgain");
        QTest::newRow("pin") << 0 << u"Pin to top"_s << u"Unpin"_s << u"pin"_s << u"pin"_s;
        QTest::newRow("mute") << 1 << u"Mute"_s << u"Unmute"_s << u"bellOff"_s << u"bell"_s;
        QTest::newRow("delete") << 2 << u"Delete chat"_s << QString() << u"bin"_s << QString();
    }
    void rowMenu()
    {
        QFETCH(int, entry);
        QFETCH(QString, label);
        QFETCH(QString, again);
        QFETCH(QString, glyph);
        QFETCH(QString, glyphAgain);
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        QTRY_VERIFY(titles(h).contains(u"Weekend Trip"_s));
        QAbstractItemModel *model = h.state()->store()->visibleConversationModel();
        const int convId = ScreenTest::convId(h, u"Weekend Trip"_s);
        const QString row = u"sidebar.row.%1"_s.arg(convId);
        QTest::qWait(700);

        QVERIFY(openMenu(h, u"row"_s, convId));
        QVERIFY(openCard(h));
        QList<MenuRow> shown = menuRows(h);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[entry].label, label);
        QCOMPARE(shown[entry].icon, HomeRules::glyphIcon(glyph).toString());
        QVERIFY(h.click(u"glassMenu.entry%1"_s.arg(entry)));
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        if (entry == 0) {
            QTRY_VERIFY(h.find(row + u".pin"_s, true));
            QTRY_COMPARE(model->index(0, 0).data(ConversationListModel::ConvIdRole).toInt(), convId);
            QTest::qWait(700);
            QVERIFY(h.screenshot(u"home.pinned"_s));
        } else if (entry == 1) {
            QTRY_VERIFY(h.find(row + u".muted"_s, true));
            QTest::qWait(400);
            QVERIFY(h.screenshot(u"home.muted"_s));
        } else {
            QTRY_VERIFY(!titles(h).contains(u"Weekend Trip"_s));
            QTRY_VERIFY(!h.find(row, true));
            // The service forgot it too: a reload does not bring it back.
            QCoro::waitFor(h.state()->store()->loadConversations(true));
            QVERIFY(!titles(h).contains(u"Weekend Trip"_s));
            return;
        }
        // Opened again, the entry offers the way back.
        QTest::qWait(400);
        QVERIFY(openMenu(h, u"row"_s, convId));
        QVERIFY(openCard(h));
        shown = menuRows(h);
        QCOMPARE(shown[entry].label, again);
        QCOMPARE(shown[entry].icon, HomeRules::glyphIcon(glyphAgain).toString());
    }

    // One hovered row at a time, and none once the hovered row is gone.
    void hoverOneRow()
    {
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        QTRY_VERIFY(rows(h) >= 3);
        QTest::qWait(700);
        QAbstractItemModel *model = h.state()->store()->visibleConversationModel();
        // The last two rows: once the last is gone no other row comes under the pointer.
        const int last = model->rowCount() - 1;
        const int first = model->index(last - 1, 0).data(ConversationListModel::ConvIdRole).toInt();
        const int second = model->index(last, 0).data(ConversationListModel::ConvIdRole).toInt();
        const auto hovered = [&] {
            int n = 0;
            for (int i = 0; i < model->rowCount(); ++i) {
                QQuickItem *tile = h.find(u"sidebar.row.%1"_s.arg(model->index(i, 0).data(ConversationListModel::ConvIdRole).toInt()));
                n += tile && tile->property("hovered").toBool();
            }
            return n;
        };
        QVERIFY(h.hover(u"sidebar.row.%1"_s.arg(first)));
        QTRY_COMPARE(HoveredRow::instance()->convId(), first);
        QVERIFY(h.hover(u"sidebar.row.%1"_s.arg(second)));
        QTRY_COMPARE(HoveredRow::instance()->convId(), second);
        QCOMPARE(hovered(), 1);
        QVERIFY(h.find(u"sidebar.row.%1"_s.arg(second))->property("hovered").toBool());

        Conv gone;
        gone.id = second;
        QCoro::waitFor(h.state()->store()->deleteChat(gone));
        QTRY_VERIFY(!h.find(u"sidebar.row.%1"_s.arg(second)));
        QTRY_COMPARE(HoveredRow::instance()->convId(), 0);
        QCOMPARE(hovered(), 0);
    }

    // Loading rows while the channel's first list is on its way; a failed load offers "Try again", which loads.
    void loadingAndError()
    {
        m_service.control(u"delay"_s, {{u"path"_s, u"conversations.php?action=list"_s}, {u"ms"_s, 2500}});
        ScreenHarness h;
        QVERIFY(h.start({.width = ScreenHarness::wideWidth, .user = u"alice"_s, .service = &m_service}));
        QTRY_VERIFY(h.find(u"sidebar.loading"_s, true));
        QTRY_VERIFY(!h.find(u"app.home"_s)->property("switching").toBool());
        QVERIFY(!h.find(u"sidebar.list"_s, true));
        QVERIFY(!h.find(u"sidebar.empty"_s, true));
        QVERIFY(h.screenshot(u"home.loading"_s));
        QTRY_VERIFY_WITH_TIMEOUT(rows(h) > 0, 8000);
        QVERIFY(!h.find(u"sidebar.loading"_s, true));
    }

    void filterStrip_data() { widths(); }
    // Every chip of the strip can be brought whole into view by the vertical wheel and by a drag; while chips
    // run past an edge the strip fades there.
    void filterStrip()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startHome(h, width));
        QQuickItem *strip = h.find(u"sidebar.filters.strip"_s, true);
        QVERIFY(strip);
        const QRectF box = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height()));
        const auto whole = [&](const QString &chip) {
            QQuickItem *c = h.find(u"sidebar.filter."_s + chip, true);
            const QRectF r = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
            return r.left() >= box.left() - 0.5 && r.right() <= box.right() + 0.5;
        };
        QVERIFY(whole(u"all"_s));
        if (whole(u"lan"_s))
            return; // all of them fit
        QVERIFY(QQmlProperty(strip, u"layer.enabled"_s).read().toBool());
        const QPointF middle = box.center();
        for (int i = 0; i < 8 && !whole(u"lan"_s); ++i) {
            QWheelEvent wheel(middle, h.window()->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(h.window(), &wheel);
        }
        QVERIFY(whole(u"lan"_s));
        QVERIFY(!whole(u"all"_s));

        // Back by a drag to the right.
        const QPoint from = QPointF(box.left() + 40, middle.y()).toPoint();
        QTest::mousePress(h.window(), Qt::LeftButton, {}, from);
        for (int dx = 10; dx <= 200; dx += 10)
            QTest::mouseMove(h.window(), from + QPoint(dx, 0));
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, from + QPoint(200, 0));
        QTRY_VERIFY(whole(u"all"_s));
        QCOMPARE(h.state()->navigation()->filter(), Navigation::Filter::All);
    }

    // Switching to a channel whose list is on its way shows the loading rows in every frame until the reply,
    // never the empty text.
    void switchShowsLoading()
    {
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        m_service.control(u"delay"_s, {{u"path"_s, u"conversations.php?action=list"_s}, {u"ms"_s, 1500}});
        QStringList seen;
        const auto connection = connect(h.window(), &QQuickWindow::frameSwapped, this, [&] {
            if (QQuickItem *sidebar = h.find(u"sidebar"_s, true))
                seen << sidebar->property("listState").toString();
        });
        h.state()->navigation()->setChannel(Navigation::Channel::WhatsApp);
        QTRY_VERIFY_WITH_TIMEOUT(titles(h).contains(u"Family (WhatsApp)"_s), 8000);
        disconnect(connection);
        QVERIFY(seen.contains(u"loading"_s));
        QVERIFY2(!seen.contains(u"empty"_s), qPrintable(seen.join(u' ')));
    }

    void errorAndRetry()
    {
        m_service.control(u"fail"_s, {{u"path"_s, u"conversations.php?action=list"_s}, {u"status"_s, 500},
                                      {u"times"_s, QJsonValue()}});
        ScreenHarness h;
        QVERIFY(h.start({.width = ScreenHarness::wideWidth, .user = u"alice"_s, .service = &m_service}));
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"sidebar.error"_s, true), 8000);
        QTRY_VERIFY(!h.find(u"app.home"_s)->property("switching").toBool());
        QVERIFY(!text(h, u"sidebar.error.text"_s).isEmpty());
        QVERIFY(!h.find(u"sidebar.loading"_s, true));
        QVERIFY(h.screenshot(u"home.error"_s));
        m_service.control(u"clear-faults"_s);
        QVERIFY(h.click(u"sidebar.retry"_s));
        QTRY_VERIFY_WITH_TIMEOUT(rows(h) > 0, 8000);
        QVERIFY(!h.find(u"sidebar.error"_s, true));
    }

    // A conversation opens in the pane; a page pushed over it stays across a resize and closes with a value.
    void paneAndPages()
    {
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        QTRY_VERIFY(titles(h).contains(u"Weekend Trip"_s));
        const int convId = h.state()->store()->visibleConversationModel()->index(0, 0).data(ConversationListModel::ConvIdRole).toInt();
        QTest::qWait(700);
        QVERIFY(h.click(u"sidebar.row.%1"_s.arg(convId)));
        QTRY_VERIFY(h.find(u"home.chatPane"_s, true));
        QVERIFY(!h.find(u"home.welcome"_s, true));

        // The information panel: shown wide, hidden (still open) narrow and on another tab.
        h.state()->navigation()->toggleInfo();
        QTRY_VERIFY(h.find(u"home.infoPanel"_s, true));
        h.resize(ScreenHarness::narrowWidth);
        QTRY_VERIFY(!h.find(u"home.infoPanel"_s, true));
        QVERIFY(h.state()->navigation()->infoOpen());
        h.resize(ScreenHarness::wideWidth);
        QTRY_VERIFY(h.find(u"home.infoPanel"_s, true));
        h.state()->navigation()->setTab(Navigation::Tab::Status);
        QTRY_VERIFY(!h.find(u"home.infoPanel"_s, true));
        QTRY_VERIFY(h.find(u"home.statusPanel"_s, true));
        h.state()->navigation()->setTab(Navigation::Tab::Chats);
        QTRY_VERIFY(h.find(u"home.infoPanel"_s, true));

        std::optional<std::optional<QVariant>> closed;
        const QVariantMap page{{u"source"_s, QUrl(u"qrc:/qt/qml/Kestrivel/Home/PanelPlaceholder.qml"_s)},
                               {u"properties"_s, QVariantMap{{u"objectName"_s, u"test.page"_s}, {u"title"_s, u"Page"_s}}}};
        h.state()->navigation()->openPage(page).then([&](std::optional<QVariant> value) { closed = value; });
        QTRY_VERIFY(h.find(u"test.page"_s, true));
        h.resize(ScreenHarness::narrowWidth);
        QTest::qWait(100);
        QVERIFY(h.find(u"test.page"_s, true));
        h.resize(ScreenHarness::wideWidth);
        QVERIFY(h.find(u"test.page"_s, true));
        QVERIFY(!closed);

        QQuickItem *pages = h.find(u"home.pages"_s);
        QObject *host = nullptr;
        for (QObject *child : h.find(u"home.pane"_s)->children()) {
            if (child->inherits("PaneHost"))
                host = child;
        }
        QVERIFY(host);
        QVERIFY(QMetaObject::invokeMethod(host, "closeTop", Q_ARG(QVariant, QVariant(42))));
        QTRY_VERIFY(closed.has_value());
        QCOMPARE(*closed, std::optional<QVariant>(QVariant(42)));
        QTRY_COMPARE(pages->property("depth").toInt(), 1);

        // Escape, through the core's handler, closes a page first, then the selection's info.
        closed.reset();
        h.state()->navigation()->openPage(page).then([&](std::optional<QVariant> value) { closed = value; });
        QTRY_VERIFY(h.find(u"test.page"_s, true));
        h.state()->navigation()->clearSelection();
        QTRY_VERIFY(closed.has_value());
        QVERIFY(!closed->has_value());
        QVERIFY(h.state()->navigation()->infoOpen());
        // A tab change returns the stack to its first page.
        h.state()->navigation()->openPage(page);
        QTRY_VERIFY(h.find(u"test.page"_s, true));
        h.state()->navigation()->setTab(Navigation::Tab::Calls);
        QTRY_COMPARE(pages->property("depth").toInt(), 1);
        QTRY_VERIFY(h.find(u"home.callsPanel"_s, true));
    }

    // The list's three menus: where each opens and how wide, its backdrop, its rows as drawn; the backdrop takes
    // the hover, so no tooltip stays over the open menu and no row beneath it stays hovered.
    void menus_data() { widths("menu", {u"channel"_s, u"main"_s, u"row"_s}); }
    void menus()
    {
        QFETCH(int, width);
        QFETCH(QString, menu);
        ScreenHarness h;
        QVERIFY(startHome(h, width));
        QTRY_VERIFY(titles(h).contains(u"Weekend Trip"_s) && rows(h) >= 4);
        QTest::qWait(700);
        const int convId = ScreenTest::convId(h, u"Weekend Trip"_s);
        QAbstractItemModel *model = h.state()->store()->visibleConversationModel();
        const QModelIndex index = model->index(int(titles(h).indexOf(u"Weekend Trip"_s)), 0);
        const bool pinned = index.data(ConversationListModel::PinnedRole).toBool();
        const bool muted = index.data(ConversationListModel::MutedRole).toBool();

        const QString tip = menu == u"channel"_s ? u"Switch"_s : u"Menu"_s;
        if (menu != u"row"_s) {
            QVERIFY(h.hover(menu == u"channel"_s ? u"sidebar.channel"_s : u"sidebar.menu"_s));
            QTRY_VERIFY(shownTips(h).contains(tip));
        }
        const std::optional<QRectF> anchor = openMenu(h, menu, convId);
        QVERIFY(anchor);
        QQuickItem *card = openCard(h);
        QVERIFY(card);
        const QRectF at = sceneRect(card);
        if (menu == u"row"_s) {
            QCOMPARE(at.width(), 232.0);
            QCOMPARE(at.x(), anchor->x());
            QCOMPARE(at.y(), anchor->y() + 1);
        } else {
            QCOMPARE(at.width(), 252.0);
            if (menu == u"channel"_s)
                QCOMPARE(at.x(), anchor->left());
            else
                QCOMPARE(at.right(), anchor->right());
            QCOMPARE(at.y(), anchor->bottom() + 6);
        }
        // The buttons' menus dim the window a little; the row menu leaves it as it is.
        QQuickItem *barrier = h.find(u"glassMenu.barrier"_s, true);
        QVERIFY(barrier && !barrier->childItems().isEmpty());
        const QColor backdrop = barrier->childItems().first()->property("color").value<QColor>();
        if (menu == u"row"_s) {
            QCOMPARE(backdrop.alpha(), 0);
        } else {
            QCOMPARE(backdrop.rgb() & 0xFFFFFF, 0u);
            QVERIFY2(qAbs(backdrop.alphaF() - 0.10) < 0.01, qPrintable(QString::number(backdrop.alphaF())));
        }

        const QList<MenuRow> shown = menuRows(h);
        const QColor text(0x11, 0x1B, 0x21);
        if (menu == u"channel"_s) {
            QCOMPARE(labels(shown), (QStringList{u"Kestrivel"_s, u"WhatsApp"_s}));
            QCOMPARE(shown[0].subtitle, u"Alice Archer"_s);
            QCOMPARE(shown[1].subtitle, u"WhatsApp chats"_s);
            QVERIFY(shown[0].checked);
            QVERIFY(!shown[1].checked);
            QCOMPARE(shown[0].picture, u"qrc:/qt/qml/Kestrivel/Home/images/logo_round.png"_s);
            QCOMPARE(shown[1].picture, u"qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"_s);
        } else if (menu == u"main"_s) {
            QCOMPARE(labels(shown), (QStringList{u"New chat"_s, u"Share my QR"_s, u"Refresh"_s, u"Settings"_s}));
            const QStringList glyphs{u"pen"_s, u"qr"_s, u"refresh"_s, u"settings"_s};
            for (int i = 0; i < 4; ++i) {
                QCOMPARE(shown[i].icon, HomeRules::glyphIcon(glyphs[i]).toString());
                QVERIFY(shown[i].subtitle.isEmpty() && !shown[i].checked && shown[i].picture.isEmpty());
                QCOMPARE(shown[i].colour, text);
            }
        } else {
            QCOMPARE(labels(shown), (QStringList{pinned ? u"Unpin"_s : u"Pin to top"_s, muted ? u"Unmute"_s : u"Mute"_s,
                                                 u"Delete chat"_s}));
            QCOMPARE(shown[1].icon, HomeRules::glyphIcon(muted ? u"bell"_s : u"bellOff"_s).toString());
            QCOMPARE(shown[2].icon, HomeRules::glyphIcon(u"bin"_s).toString());
            QCOMPARE(shown[0].colour, text);
            QCOMPARE(shown[1].colour, text);
            QCOMPARE(shown[2].colour, QColor(0xFF, 0x3B, 0x30));
            // The glyph is drawn, in the row's colour: the bin has red strokes, the bell dark ones.
            const QImage image = h.grab();
            const auto inks = [&](const QString &name, const auto &isInk) {
                QQuickItem *icon = h.find(name, true);
                if (!icon)
                    return 0;
                const qreal dpr = image.devicePixelRatio();
                const QRect r = sceneRect(icon).toAlignedRect();
                int n = 0;
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    for (int x = r.left(); x <= r.right(); ++x)
                        n += isInk(image.pixelColor(int(x * dpr), int(y * dpr)));
                }
                return n;
            };
            const int red = inks(u"glassMenu.entry2.icon"_s, [](const QColor &c) {
                return c.red() > 200 && c.green() < 150 && c.blue() < 150;
            });
            const int dark = inks(u"glassMenu.entry1.icon"_s, [](const QColor &c) { return c.lightness() < 120; });
            QVERIFY2(red > 10 && dark > 10, qPrintable(u"%1 red, %2 dark"_s.arg(red).arg(dark)));
        }
        QVERIFY(h.screenshot(u"home.menu."_s + menu));

        // The backdrop has the hover now: the tip is gone and stays gone, and a row the pointer crosses under
        // the open menu is not hovered.
        QTRY_VERIFY(!shownTips(h).contains(tip));
        QTRY_COMPARE(HoveredRow::instance()->convId(), 0);
        const int last = convIdAt(h, model->rowCount() - 1);
        QQuickItem *lastRow = h.find(u"sidebar.row.%1"_s.arg(last), true);
        QVERIFY(lastRow);
        const QPointF beside = lastRow->mapToScene(QPointF(30, lastRow->height() / 2));
        QVERIFY(!at.contains(beside));
        QTest::mouseMove(h.window(), beside.toPoint());
        QTest::qWait(800);
        QCOMPARE(HoveredRow::instance()->convId(), 0);
        QVERIFY(shownTips(h).isEmpty());

        // A tap beside the card chooses nothing.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, beside.toPoint());
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QCOMPARE(h.state()->navigation()->selectedId(), std::nullopt);
        QCOMPARE(h.state()->navigation()->tab(), Navigation::Tab::Chats);
        QCOMPARE(h.state()->navigation()->channel(), Navigation::Channel::Kestrivel);
        QTRY_COMPARE(HoveredRow::instance()->convId(), last);
    }

    // Every entry of the main menu and what it does; Refresh reloads the channel shown when the menu opened,
    // even when another one is shown by the time it is chosen. While the menu closes it keeps the entries it
    // opened with, whatever changed in the list meanwhile.
    void mainMenuActions_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("entry");
        QTest::addColumn<Navigation::Channel>("channel");           // shown when the menu opens
        QTest::addColumn<std::optional<Navigation::Channel>>("switchTo"); // shown from while it is open
        QTest::addColumn<QString>("expected");
        const int wide = ScreenHarness::wideWidth;
        const std::optional<Navigation::Channel> noSwitch;
        QTest::newRow("new chat") << wide << 0 << Navigation::Channel::Kestrivel << noSwitch << u"page newChat"_s;
        QTest::newRow("share my QR") << wide << 1 << Navigation::Channel::Kestrivel << noSwitch << u"page myQr"_s;
        QTest::newRow("refresh own") << wide << 2 << Navigation::Channel::Kestrivel << noSwitch << u"load kestrivel"_s;
        QTest::newRow("refresh whatsapp") << wide << 2 << Navigation::Channel::WhatsApp << noSwitch << u"load whatsapp"_s;
        QTest::newRow("refresh own, switched meanwhile") << wide << 2 << Navigation::Channel::Kestrivel << std::optional(Navigation::Channel::WhatsApp)
                                                         << u"load kestrivel"_s;
        QTest::newRow("refresh whatsapp, switched meanwhile") << wide << 2 << Navigation::Channel::WhatsApp << std::optional(Navigation::Channel::Kestrivel)
                                                              << u"load whatsapp"_s;
        QTest::newRow("settings") << wide << 3 << Navigation::Channel::Kestrivel << noSwitch << u"tab settings"_s;
        QTest::newRow("settings, narrow") << int(ScreenHarness::narrowWidth) << 3 << Navigation::Channel::Kestrivel << noSwitch
                                          << u"tab settings"_s;
    }
    void mainMenuActions()
    {
        QFETCH(int, width);
        QFETCH(int, entry);
        QFETCH(Navigation::Channel, channel);
        QFETCH(std::optional<Navigation::Channel>, switchTo);
        QFETCH(QString, expected);
        ScreenHarness h;
        QVERIFY(startHome(h, width));
        if (channel != h.state()->navigation()->channel())
            QVERIFY(showChannel(h, channel));
        QTest::qWait(700);

        QVERIFY(openMenu(h, u"main"_s));
        QVERIFY(openCard(h));
        const QStringList opened = labels(menuRows(h));
        QCOMPARE(opened.size(), 4);
        if (switchTo) {
            QVERIFY(showChannel(h, *switchTo));
            QTest::qWait(200);
        }
        const int own = listLoads(false);
        const int wa = listLoads(true);
        QVERIFY(h.click(u"glassMenu.entry%1"_s.arg(entry)));
        // Until it is gone, the closing menu shows what it opened with.
        while (h.find(u"glassMenu"_s)) {
            QCOMPARE(labels(menuRows(h)), opened);
            QTest::qWait(20);
        }

        const QStringList what = expected.split(u' ');
        if (what[0] == u"page"_s) {
            QTRY_VERIFY(h.find(what[1], true));
        } else if (what[0] == u"load"_s) {
            const bool onWa = what[1] == u"whatsapp"_s;
            QTRY_COMPARE(listLoads(onWa), (onWa ? wa : own) + 1);
            QTest::qWait(300);
            QCOMPARE(listLoads(!onWa), onWa ? own : wa);
            QCOMPARE(h.state()->navigation()->channel(), switchTo.value_or(channel));
        } else {
            QTRY_COMPARE(HomeRules::panelFor(h.state()->navigation()->tab()), what[1]);
            QTRY_VERIFY(h.find(u"settings.list"_s, true));
            QTRY_VERIFY(!h.find(u"sidebar"_s, true));
        }
    }

    // Escape over an open menu closes the menu and leaves the conversation and its information panel open;
    // once the menu is gone the key goes back to closing them.
    void escapeClosesTheMenuOnly_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::newRow("main") << u"main"_s;
        QTest::newRow("channel") << u"channel"_s;
        QTest::newRow("row") << u"row"_s;
    }
    void escapeClosesTheMenuOnly()
    {
        QFETCH(QString, menu);
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        QTRY_VERIFY(titles(h).contains(u"Weekend Trip"_s));
        QTest::qWait(700);
        const int convId = ScreenTest::convId(h, u"Weekend Trip"_s);
        QVERIFY(h.click(u"sidebar.row.%1"_s.arg(convId)));
        QTRY_VERIFY(h.find(u"home.chatPane"_s, true));
        h.state()->navigation()->toggleInfo();
        QTRY_VERIFY(h.find(u"home.infoPanel"_s, true));

        QVERIFY(openMenu(h, menu, convId));
        QVERIFY(openCard(h));
        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!h.find(u"glassMenu"_s));
        QCOMPARE(h.state()->navigation()->selectedId(), std::optional<int>(convId));
        QVERIFY(h.state()->navigation()->infoOpen());
        QVERIFY(h.find(u"home.chatPane"_s, true));
        QVERIFY(h.find(u"home.infoPanel"_s, true));
        QCOMPARE(h.state()->navigation()->channel(), Navigation::Channel::Kestrivel);

        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!h.state()->navigation()->infoOpen());
        QCOMPARE(h.state()->navigation()->selectedId(), std::optional<int>(convId));
    }

    // A tooltip belongs to its panel: when the panel is replaced while its tip shows, the tip goes with it.
    void tooltipGoesWithItsPanel()
    {
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        h.state()->navigation()->setTab(Navigation::Tab::Settings);
        QTRY_VERIFY(h.find(u"settings.myQr"_s, true));
        QTest::qWait(400);
        QVERIFY(h.hover(u"settings.myQr"_s));
        QTRY_VERIFY(shownTips(h).contains(u"My QR"_s));
        h.state()->navigation()->setTab(Navigation::Tab::Calls);
        QTRY_VERIFY(h.find(u"home.callsPanel"_s, true));
        QTRY_VERIFY(!h.find(u"settings.myQr"_s));
        QTRY_VERIFY(!shownTips(h).contains(u"My QR"_s));
        QTest::qWait(700);
        QVERIFY(!shownTips(h).contains(u"My QR"_s));
    }

    // The compact call window shows the overlay alone, on its dark background.
    void compactCallWindow()
    {
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        QCoro::waitFor(WindowService::instance()->enterCallMode());
        QTRY_VERIFY(h.find(u"home.callWindow"_s, true));
        QVERIFY(!h.find(u"home.layout"_s)->isVisible());
        QTRY_VERIFY(h.find(u"callOverlay"_s, true));
        QCoro::waitFor(WindowService::instance()->exitCallMode());
        QTRY_VERIFY(h.find(u"home.layout"_s, true));
        QVERIFY(!h.find(u"home.callWindow"_s, true));
    }
};

QTEST_MAIN(HomeScreensTest)
#include "tst_home_screens.moc"
