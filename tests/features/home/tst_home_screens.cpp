// The home screen against the development service, as a signed-in user sees it: the layout in both widths,
// the rail, the conversation list with its channels, filters and search, a message arriving, the row menu and
// the pane's page stack.

#include "channel_switch.h"
#include "core/system/window_service.h"
#include "dust_transition.h"
#include "support/screen_harness.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <qcorotask.h>

using namespace Qt::Literals::StringLiterals;

class HomeScreensTest : public QObject
{
    Q_OBJECT

    DevService m_service;

    static QString text(ScreenHarness &h, const QString &name)
    {
        QQuickItem *item = h.find(name);
        return item ? item->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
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
        QAbstractItemModel *model = h.state()->visibleConversationModel();
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->index(i, 0).data(ConversationListModel::TitleRole).toString();
        return out;
    }
    bool startHome(ScreenHarness &h, int width)
    {
        if (!h.start({.width = width, .user = u"alice"_s, .service = &m_service}))
            return false;
        return QTest::qWaitFor([&] { return rows(h) > 0 && !h.find(u"app.home"_s)->property("switching").toBool(); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
    }
    void init()
    {
        m_service.control(u"reset"_s);
    }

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
        if (width == ScreenHarness::wideWidth || width == ScreenHarness::narrowWidth) {
            QTRY_VERIFY(rows(h) >= 4);
            QTest::qWait(700); // the rows' entry animation
            QVERIFY(h.screenshot(u"home"_s));
        }
    }

    // The seeded conversations of both channels, with their previews, times and badges; the switch crumbles the
    // old layout into dust over the new one.
    void listShowsBothChannels_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1240") << ScreenHarness::wideWidth;
        QTest::newRow("820") << ScreenHarness::narrowWidth;
    }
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
        const QString unread = QString::number(h.state()->unreadTotal());
        QVERIFY(h.state()->unreadTotal() > 0);
        QCOMPARE(text(h, u"home.rail.chats.badge"_s), unread);
        QCOMPARE(text(h, u"sidebar.filter.all.badge"_s), unread);
        QVERIFY(h.find(u"sidebar.filter.lan"_s)->isVisible());

        QTest::qWait(700);
        // Choosing the channel shown changes nothing and plays nothing.
        QSignalSpy dust(DustTransition::instance(), &DustTransition::busyChanged);
        QVERIFY(h.click(u"sidebar.channel"_s));
        QTRY_VERIFY(h.find(u"sidebar.channelMenu.kestrivel"_s, true));
        QVERIFY(h.click(u"sidebar.channelMenu.kestrivel"_s));
        QTest::qWait(300);
        QCOMPARE(dust.count(), 0);
        QCOMPARE(h.state()->channel(), u"kestrivel"_s);

        // The old layout is captured first; the channel changes only once the capture is over.
        auto *channelSwitch = h.find(u"sidebar"_s)->findChild<ChannelSwitch *>();
        QVERIFY(channelSwitch);
        QStringList order;
        connect(channelSwitch, &ChannelSwitch::switchingChanged, this, [&] {
            order << (channelSwitch->switching() ? u"capture"_s : u"captured"_s);
        });
        connect(h.state(), &AppState::navigationChanged, this, [&] {
            if (h.state()->channel() == u"whatsapp"_s && !order.contains(u"channel"_s))
                order << u"channel"_s;
        });
        QSignalSpy switched(channelSwitch, &ChannelSwitch::switched);
        QVERIFY(h.click(u"sidebar.channel"_s));
        QTRY_VERIFY(h.find(u"sidebar.channelMenu.whatsapp"_s, true));
        QVERIFY(h.click(u"sidebar.channelMenu.whatsapp"_s));
        QTRY_COMPARE(h.state()->channel(), u"whatsapp"_s);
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

        h.state()->setChannel(u"kestrivel"_s);
        QTRY_COMPARE(h.state()->channel(), u"kestrivel"_s);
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
        QTRY_COMPARE(h.state()->filter(), u"groups"_s);
        QTRY_COMPARE(titles(h), QStringList{u"Weekend Trip"_s});
        QTest::qWait(700);
        QVERIFY(h.screenshot(u"home.filters"_s));
        QVERIFY(h.click(u"sidebar.filter.unread"_s));
        QTRY_VERIFY(rows(h) >= 1 && rows(h) < all);
        QAbstractItemModel *model = h.state()->visibleConversationModel();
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
        QCOMPARE(text(h, u"sidebar.filter.all.badge"_s), QString::number(h.state()->unreadTotal()));
        h.typeText(u"zzz"_s);
        QTRY_VERIFY(h.find(u"sidebar.empty"_s, true));
        QCOMPARE(text(h, u"sidebar.empty"_s), u"No results"_s);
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
        QAbstractItemModel *model = h.state()->visibleConversationModel();
        QTRY_COMPARE(model->index(0, 0).data(ConversationListModel::ConvIdRole).toInt(), convId);
        const QString row = u"sidebar.row.%1"_s.arg(convId);
        QTRY_COMPARE(text(h, row + u".unread"_s), u"1"_s);
        QVERIFY(h.find(row + u".unread"_s, true));
        QQuickItem *preview = h.find(row + u".preview"_s);
        QCOMPARE(preview->property("text").toString(), u"<b>bold</b> & <i>more</i>"_s);
        // Interpreted as markup it would be as wide as "bold & more"; as text it is much wider.
        QVERIFY2(preview->property("implicitWidth").toReal() > 150, "the preview was read as markup");
        QTRY_COMPARE(text(h, u"home.rail.chats.badge"_s), QString::number(h.state()->unreadTotal()));
    }

    // The row menu pins, mutes and deletes the conversation it was opened on, and names each action by the row's
    // state.
    void rowMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("label");
        QTest::newRow("pin") << u"pin"_s << u"Pin to top"_s;
        QTest::newRow("mute") << u"mute"_s << u"Mute"_s;
        QTest::newRow("delete") << u"delete"_s << u"Delete chat"_s;
    }
    void rowMenu()
    {
        QFETCH(QString, action);
        QFETCH(QString, label);
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        QTRY_VERIFY(titles(h).contains(u"Weekend Trip"_s));
        QAbstractItemModel *model = h.state()->visibleConversationModel();
        const int convId = model->index(titles(h).indexOf(u"Weekend Trip"_s), 0)
                               .data(ConversationListModel::ConvIdRole).toInt();
        const QString row = u"sidebar.row.%1"_s.arg(convId);
        QTest::qWait(700);

        QVERIFY(h.click(row, Qt::RightButton));
        const QString entry = u"sidebar.rowMenu."_s + action;
        QTRY_VERIFY(h.find(entry, true));
        QCOMPARE(menuLabel(h, entry), label);
        if (action == u"pin")
            QVERIFY(h.screenshot(u"home.rowMenu"_s));
        QVERIFY(h.click(entry));
        if (action == u"pin") {
            QTRY_VERIFY(h.find(row + u".pin"_s, true));
            QTRY_COMPARE(model->index(0, 0).data(ConversationListModel::ConvIdRole).toInt(), convId);
            // Opened again, the entry offers the way back.
            QTest::qWait(400);
            QVERIFY(h.click(row, Qt::RightButton));
            QTRY_VERIFY(h.find(entry, true));
            QTRY_COMPARE(menuLabel(h, entry), u"Unpin"_s);
        } else if (action == u"mute") {
            QTRY_VERIFY(h.find(row + u".muted"_s, true));
            QTest::qWait(400);
            QVERIFY(h.click(row, Qt::RightButton));
            QTRY_VERIFY(h.find(entry, true));
            QTRY_COMPARE(menuLabel(h, entry), u"Unmute"_s);
        } else {
            QTRY_VERIFY(!titles(h).contains(u"Weekend Trip"_s));
            QTRY_VERIFY(!h.find(row, true));
            // The service forgot it too: a reload does not bring it back.
            QCoro::waitFor(h.state()->loadConversations(true));
            QVERIFY(!titles(h).contains(u"Weekend Trip"_s));
        }
    }

    // One hovered row at a time, and none once the hovered row is gone.
    void hoverOneRow()
    {
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::wideWidth));
        QTRY_VERIFY(rows(h) >= 3);
        QTest::qWait(700);
        QAbstractItemModel *model = h.state()->visibleConversationModel();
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
        QCoro::waitFor(h.state()->deleteChat(gone));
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
        const int convId = h.state()->visibleConversationModel()->index(0, 0).data(ConversationListModel::ConvIdRole).toInt();
        QTest::qWait(700);
        QVERIFY(h.click(u"sidebar.row.%1"_s.arg(convId)));
        QTRY_VERIFY(h.find(u"home.chatPane"_s, true));
        QVERIFY(!h.find(u"home.welcome"_s, true));

        // The information panel: shown wide, hidden (still open) narrow and on another tab.
        h.state()->toggleInfo();
        QTRY_VERIFY(h.find(u"home.infoPanel"_s, true));
        h.resize(ScreenHarness::narrowWidth);
        QTRY_VERIFY(!h.find(u"home.infoPanel"_s, true));
        QVERIFY(h.state()->infoOpen());
        h.resize(ScreenHarness::wideWidth);
        QTRY_VERIFY(h.find(u"home.infoPanel"_s, true));
        h.state()->setTab(u"status"_s);
        QTRY_VERIFY(!h.find(u"home.infoPanel"_s, true));
        QTRY_VERIFY(h.find(u"home.statusPanel"_s, true));
        h.state()->setTab(u"chats"_s);
        QTRY_VERIFY(h.find(u"home.infoPanel"_s, true));

        std::optional<std::optional<QVariant>> closed;
        const QVariantMap page{{u"source"_s, QUrl(u"qrc:/qt/qml/Kestrivel/Home/PanelPlaceholder.qml"_s)},
                               {u"properties"_s, QVariantMap{{u"objectName"_s, u"test.page"_s}, {u"title"_s, u"Page"_s}}}};
        h.state()->openPage(page).then([&](std::optional<QVariant> value) { closed = value; });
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
        h.state()->openPage(page).then([&](std::optional<QVariant> value) { closed = value; });
        QTRY_VERIFY(h.find(u"test.page"_s, true));
        h.state()->clearSelection();
        QTRY_VERIFY(closed.has_value());
        QVERIFY(!closed->has_value());
        QVERIFY(h.state()->infoOpen());
        // A tab change returns the stack to its first page.
        h.state()->openPage(page);
        QTRY_VERIFY(h.find(u"test.page"_s, true));
        h.state()->setTab(u"calls"_s);
        QTRY_COMPARE(pages->property("depth").toInt(), 1);
        QTRY_VERIFY(h.find(u"home.callsPanel"_s, true));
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
