/*
 * Checks the home screen's display rules as plain functions: values such as a width, a tab, a
 * count or a message type go in, and a text, a name, a flag or a duration comes out. Tables of
 * named rows feed the test slots, and the rows sit mostly at the limits and where two conditions
 * compete, so they also pin which condition wins. Nothing is kept between cases, so they can run
 * alone or in any order.
 */
#include "core/models/msg.h"
#include "glyph_paths.h"
#include "home_rules.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The tables below are the _data slots that Qt Test runs before the slot of the same name. A
// failed comparison ends the current row, not the table, so the remaining rows still run.
class HomeRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutByWidth_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("window") << 1240.0 << true;
        // The limit belongs to the wide layout: 860 is wide and 859.5 is not. Rounding the width
        // to whole pixels before comparing would turn 859.5 into 860 and break the next row.
        QTest::newRow("exactly 860") << 860.0 << true;
        QTest::newRow("just under") << 859.5 << false;
        QTest::newRow("narrow window") << 820.0 << false;
    }
    void layoutByWidth()
    {
        QFETCH(qreal, width);
        QFETCH(bool, wide);
        QCOMPARE(HomeRules::isWide(width), wide);
    }

    void badge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("capped");
        QTest::addColumn<QString>("text");
        // Zero and negative counts give an empty text, so there is no "0" or "-3" to show.
        QTest::newRow("none") << 0 << true << QString();
        QTest::newRow("negative") << -3 << true << QString();
        QTest::newRow("one") << 1 << true << u"1"_s;
        QTest::newRow("99") << 99 << true << u"99"_s;
        // 99 is the last count written out when capped; from 100 on the text stays "99+". The cap
        // is the caller's choice, as the uncapped 150 below shows.
        QTest::newRow("100 capped") << 100 << true << u"99+"_s;
        QTest::newRow("many capped") << 4321 << true << u"99+"_s;
        QTest::newRow("150 peers uncapped") << 150 << false << u"150"_s;
    }
    void badge()
    {
        QFETCH(int, count);
        QFETCH(bool, capped);
        QFETCH(QString, text);
        QCOMPARE(HomeRules::badgeText(count, capped), text);
    }

    // What the pane and the information slot show for a tab, a selection and a width.
    void pane_data()
    {
        QTest::addColumn<Navigation::Tab>("tab");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("infoOpen");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<bool>("info");
        QTest::newRow("chat open wide") << Navigation::Tab::Chats << true << true << true << u"chat"_s << true;
        // The information slot needs all four conditions at once: a wide window, the slot open, a
        // selected chat and the Chats tab. Here the narrow width alone hides it while the chat
        // stays in the pane.
        QTest::newRow("chat open narrow keeps info hidden") << Navigation::Tab::Chats << true << false << true << u"chat"_s << false;
        QTest::newRow("info closed") << Navigation::Tab::Chats << true << true << false << u"chat"_s << false;
        // Without a chat to show, the width decides the pane: the welcome view when wide, the list
        // panel when narrow. The same split holds on the Status tab below, even with a chat
        // selected.
        QTest::newRow("selection not in channel wide") << Navigation::Tab::Chats << false << true << true << u"welcome"_s << false;
        QTest::newRow("selection not in channel narrow") << Navigation::Tab::Chats << false << false << true << u"panel"_s << false;
        QTest::newRow("status tab hides chat and info") << Navigation::Tab::Status << true << true << true << u"welcome"_s << false;
        QTest::newRow("status tab narrow") << Navigation::Tab::Status << true << false << true << u"panel"_s << false;
    }
    void pane()
    {
        QFETCH(Navigation::Tab, tab);
        QFETCH(bool, selected);
        QFETCH(bool, wide);
        QFETCH(bool, infoOpen);
        QFETCH(QString, pane);
        QFETCH(bool, info);
        QCOMPARE(HomeRules::paneContent(tab, selected, wide), pane);
        // The first three arguments are all bool and stand in a different order than in
        // paneContent, so a swapped pair would still compile. The rows that differ in a single
        // flag are what would catch it.
        QCOMPARE(HomeRules::infoShown(wide, infoOpen, selected, tab), info);
    }

    void tabTexts_data()
    {
        QTest::addColumn<Navigation::Tab>("tab");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The panel is "chats" but the picture is "chat", so the two names cannot be used for each
        // other. For the other four tabs they are the same word.
        QTest::newRow("chats") << Navigation::Tab::Chats << u"chats"_s << u"chat"_s << u"Welcome to Kestrivel"_s
                               << u"Select a conversation to start chatting, or tap + to find someone new."_s;
        QTest::newRow("status") << Navigation::Tab::Status << u"status"_s << u"status"_s << u"Status"_s
                                << u"See updates from your contacts, or share your own."_s;
        QTest::newRow("contacts") << Navigation::Tab::Contacts << u"contacts"_s << u"contacts"_s << u"Contacts"_s
                                  << u"Pick a contact to open the chat."_s;
        QTest::newRow("calls") << Navigation::Tab::Calls << u"calls"_s << u"calls"_s << u"Calls"_s
                               << u"Your recent calls. Tap one to open the chat."_s;
        QTest::newRow("settings") << Navigation::Tab::Settings << u"settings"_s << u"settings"_s << u"Settings"_s
                                  << u"Your account and network options."_s;
    }
    void tabTexts()
    {
        QFETCH(Navigation::Tab, tab);
        QFETCH(QString, panel);
        QFETCH(QString, picture);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The four functions are checked together because they must agree on the tab: a new tab
        // needs a panel, a picture, a title and a text.
        QCOMPARE(HomeRules::panelFor(tab), panel);
        QCOMPARE(HomeRules::illustrationFor(tab), picture);
        QCOMPARE(HomeRules::welcomeTitle(tab), title);
        QCOMPARE(HomeRules::welcomeText(tab), text);
    }

    // The list area: error and loading only while the channel has nothing at all.
    void listArea_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("all");
        QTest::addColumn<int>("visible");
        QTest::addColumn<QString>("state");
        // Error and loading are both set here, and the error wins.
        QTest::newRow("error on empty list") << true << true << 0 << 0 << u"error"_s;
        QTest::newRow("error with rows is not shown") << true << false << 3 << 3 << u"rows"_s;
        QTest::newRow("loading empty list") << false << true << 0 << 0 << u"loading"_s;
        QTest::newRow("reload over rows") << false << true << 4 << 2 << u"rows"_s;
        // Four chats exist but the filter leaves none visible, so the area is "empty". In the row
        // above, two of four are visible and a reload keeps the rows on screen instead of
        // replacing them with the loading state.
        QTest::newRow("filter leaves none") << false << false << 4 << 0 << u"empty"_s;
        QTest::newRow("nothing at all") << false << false << 0 << 0 << u"empty"_s;
    }
    void listArea()
    {
        QFETCH(bool, error);
        QFETCH(bool, loading);
        QFETCH(int, all);
        QFETCH(int, visible);
        QFETCH(QString, state);
        QCOMPARE(HomeRules::listState(error, loading, all, visible), state);
    }

    void emptyText_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<Navigation::Filter>("filter");
        QTest::addColumn<bool>("whatsApp");
        QTest::addColumn<QString>("text");
        const QString lan = u"No devices on your network right now.\nOpen Kestrivel on a phone on the same Wi-Fi."_s;
        // All three conditions hold in this row, which pins the order: a search comes before the
        // Lan filter, and the Lan filter before WhatsApp.
        QTest::newRow("search first") << u"zz"_s << Navigation::Filter::Lan << true << u"No results"_s;
        // The query is three spaces. Testing it for emptiness without trimming would answer "No
        // results" to a search nobody made.
        QTest::newRow("blank search counts as none") << u"   "_s << Navigation::Filter::All << false << u"No chats yet"_s;
        QTest::newRow("lan filter") << QString() << Navigation::Filter::Lan << false << lan;
        QTest::newRow("lan filter kept on whatsapp") << QString() << Navigation::Filter::Lan << true << lan;
        // The Unread filter has no text of its own, so the channel decides. In the next row Groups
        // falls through to the general text in the same way.
        QTest::newRow("whatsapp") << QString() << Navigation::Filter::Unread << true
                                  << u"No WhatsApp chats yet. Link WhatsApp from the phone app and they show up here."_s;
        QTest::newRow("own channel") << QString() << Navigation::Filter::Groups << false << u"No chats yet"_s;
    }
    void emptyText()
    {
        QFETCH(QString, query);
        QFETCH(Navigation::Filter, filter);
        QFETCH(bool, whatsApp);
        QFETCH(QString, text);
        QCOMPARE(HomeRules::emptyText(query, filter, whatsApp), text);
    }

    void rowGlyphAndTiming_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("image") << u"image"_s << u"camera"_s;
        QTest::newRow("audio") << u"audio"_s << u"mic"_s;
        QTest::newRow("voice") << u"voice"_s << u"mic"_s;
        QTest::newRow("video") << u"video"_s << u"video"_s;
        QTest::newRow("file") << u"file"_s << u"clip"_s;
        // A plain text message has no glyph, and the empty name also skips the path check in the
        // test.
        QTest::newRow("text") << u"text"_s << QString();
    }
    void rowGlyphAndTiming()
    {
        QFETCH(QString, type);
        QFETCH(QString, glyph);
        // The row's glyph comes from its model; every one it names is drawn.
        QCOMPARE(Msg::mediaGlyph(type), glyph);
        // The name comes from Msg and the drawing from GlyphPaths, so a name changed on one side
        // alone would leave the row without its picture.
        QVERIFY(glyph.isEmpty() || !GlyphPaths::path(glyph).isEmpty());
    }

    void entryDuration_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("ms");
        // The rows fit 240 ms plus 35 ms per index, with the index held between 0 and 10: index 2
        // gives 240 + 70 = 310 and index 10 gives 240 + 350 = 590. Without the upper limit, index
        // 500 would take 17740 ms.
        QTest::newRow("first") << 0 << 240;
        QTest::newRow("negative as first") << -1 << 240;
        QTest::newRow("third") << 2 << 310;
        QTest::newRow("11th") << 10 << 590;
        QTest::newRow("far down") << 500 << 590;
    }
    void entryDuration()
    {
        QFETCH(int, index);
        QFETCH(int, ms);
        QCOMPARE(HomeRules::entryDuration(index), ms);
    }

    void firstWord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("word");
        QTest::newRow("two words") << u"Bob Stone"_s << u"Bob"_s;
        QTest::newRow("one word") << u"Carol"_s << u"Carol"_s;
        // An empty name must give an empty word, so callers need no check of their own before
        // asking.
        QTest::newRow("empty") << QString() << QString();
    }
    void firstWord()
    {
        QFETCH(QString, name);
        QFETCH(QString, word);
        QCOMPARE(HomeRules::firstWord(name), word);
    }
};

// The guiless main creates a QCoreApplication and no GUI application, so the rules tested here,
// glyph paths included, must work without a window or a screen.
QTEST_GUILESS_MAIN(HomeRulesTest)
#include "tst_home_rules.moc"
