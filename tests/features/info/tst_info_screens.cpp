// The information panel beside the chat, against the development service: a group's details and members with
// the member search and a tap that opens a direct chat; a contact's details, the share action and the voice call.
#include "core/state/ui_flags.h"
#include "support/screen_test.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class InfoScreensTest : public ScreenTest
{
    Q_OBJECT

    static QStringList memberNames(ScreenHarness &h)
    {
        QStringList names;
        for (int i = 0; i < 20; ++i) {
            QQuickItem *name = h.find(u"info.member%1.name"_s.arg(i), true);
            if (!name)
                break;
            names << name->property("text").toString();
        }
        return names;
    }
    bool openInfo(ScreenHarness &h, const QString &title, bool media = false)
    {
        if (!openChat(h, title, ScreenHarness::wideWidth, media))
            return false;
        if (!QTest::qWaitFor([&] { return h.find(u"chat.about"_s, true) != nullptr; }, stateWaitMs))
            return false;
        if (!h.click(u"chat.about"_s))
            return false;
        return QTest::qWaitFor([&] { return h.find(u"info"_s, true) != nullptr; }, 5000);
    }

private Q_SLOTS:
    void group()
    {
        ScreenHarness h;
        m_service.control(u"delay"_s, {{u"path"_s, u"conversations.php?action=get"_s}, {u"ms"_s, 500}, {u"times"_s, 1}});
        QVERIFY(openInfo(h, u"Weekend Trip"_s));
        QCOMPARE(text(h, u"info.heading"_s), u"Group info"_s);
        QCOMPARE(text(h, u"info.title"_s), u"Weekend Trip"_s);
        // Before the members arrive: the spinner, no count yet.
        QTRY_VERIFY(h.find(u"info.loading"_s, true));
        QCOMPARE(text(h, u"info.subtitle"_s), u"Group · "_s);
        QCOMPARE(text(h, u"info.memberCount"_s), u"0 members"_s);
        QTRY_COMPARE(text(h, u"info.subtitle"_s), u"Group · 3 members"_s);
        QVERIFY(!h.find(u"info.loading"_s, true));
        QCOMPARE(text(h, u"info.memberCount"_s), u"3 members"_s);
        QCOMPARE(text(h, u"info.description"_s), u"Planning the lake weekend"_s);
        QCOMPARE(memberNames(h), (QStringList{u"You"_s, u"Bob Brown"_s, u"Carol Chen"_s}));
        QVERIFY(h.find(u"info.member0.admin"_s, true));
        QVERIFY(!h.find(u"info.member1.admin"_s, true));
        QVERIFY(!h.find(u"info.share"_s, true));
        QVERIFY(h.find(u"info.search"_s, true));
        QCOMPARE(h.find(u"info.video"_s)->opacity(), 0.4);
        const QJsonArray asked = m_service.received(u"conversations.php"_s);
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.last().toObject().value(u"query"_s).toObject().value(u"id"_s).toString(),
                 QString::number(convId(h, u"Weekend Trip"_s)));
        QVERIFY(h.screenshot(u"info.group"_s));

        // The member search: a query of spaces shows everyone; a name part in any case finds the member.
        QVERIFY(h.click(u"info.search"_s));
        QTRY_VERIFY(h.find(u"info.memberQuery"_s, true));
        QTRY_VERIFY(h.find(u"info.memberQuery"_s)->hasActiveFocus());
        h.typeText(u"  "_s);
        QCOMPARE(memberNames(h).size(), 3);
        h.typeText(u"CAR"_s);
        QTRY_COMPARE(memberNames(h), QStringList{u"Carol Chen"_s});
        QVERIFY(h.screenshot(u"info.memberSearch"_s));

        // The query outlives the closed field; emptied, every member is back. The heading's magnifier also
        // opens and closes the field.
        QVERIFY(h.click(u"info.search"_s));
        QTRY_VERIFY(!h.find(u"info.memberQuery"_s, true));
        QCOMPARE(memberNames(h), QStringList{u"Carol Chen"_s});
        QVERIFY(h.click(u"info.memberSearch"_s));
        QTRY_VERIFY(h.find(u"info.memberQuery"_s, true));
        QCOMPARE(h.find(u"info.memberQuery"_s)->property("text").toString(), u"  CAR"_s);
        for (int i = 0; i < 5; ++i)
            h.key(Qt::Key_Backspace);
        QTRY_COMPARE(memberNames(h).size(), 3);
        QVERIFY(h.click(u"info.memberSearch"_s));
        QTRY_VERIFY(!h.find(u"info.memberQuery"_s, true));
        QTest::qWait(200); // the rows have moved up into the field's place

        // The own row does nothing; another member's opens the direct chat with them.
        const int selected = h.state()->navigation()->selectedIdOrZero();
        QVERIFY(h.click(u"info.member0"_s));
        QTest::qWait(300);
        QCOMPARE(h.state()->navigation()->selectedIdOrZero(), selected);
        QVERIFY(h.click(u"info.member2"_s));
        QTRY_COMPARE(h.state()->navigation()->selectedIdOrZero(), convId(h, u"Carol Chen"_s));
    }

    // A failed details request leaves the panel without members and with the placeholder description.
    void groupDetailsFail()
    {
        m_service.control(u"fail"_s, {{u"path"_s, u"conversations.php?action=get"_s}, {u"status"_s, 500}});
        ScreenHarness h;
        QVERIFY(openInfo(h, u"Weekend Trip"_s));
        QTRY_VERIFY(!m_service.received(u"action=get"_s).isEmpty());
        QTRY_VERIFY(!h.find(u"info.loading"_s, true));
        QCOMPARE(text(h, u"info.memberCount"_s), u"0 members"_s);
        QCOMPARE(text(h, u"info.description"_s), u"No group description"_s);
        QVERIFY(memberNames(h).isEmpty());
    }

    void contact()
    {
        ScreenHarness h;
        QVERIFY(openInfo(h, u"Bob Brown"_s));
        QCOMPARE(text(h, u"info.heading"_s), u"Contact info"_s);
        QCOMPARE(text(h, u"info.title"_s), u"Bob Brown"_s);
        QCOMPARE(text(h, u"info.subtitle"_s), u"@bob"_s);
        QCOMPARE(text(h, u"info.about"_s), u"At the gym"_s);
        QCOMPARE(text(h, u"info.phone"_s), u"+15550000002"_s);
        QVERIFY(!h.find(u"info.search"_s, true));
        QVERIFY(h.find(u"info.voice"_s)->isEnabled());
        QVERIFY(!h.find(u"info.video"_s)->isEnabled());
        QTest::qWait(200);
        QVERIFY(m_service.received(u"action=get"_s).isEmpty());
        QVERIFY(h.screenshot(u"info.contact"_s));

        QVERIFY(h.click(u"info.share"_s));
        QTRY_COMPARE(text(h, u"snack.text"_s), u"Profile link copied"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"https://"_s + h.state()->webHost() + u"/s/bob"_s);

        // Without the media components a call cannot start: the panel says why.
        QVERIFY(h.click(u"info.voice"_s));
        QTRY_VERIFY(text(h, u"snack.text"_s) != u"Profile link copied"_s);
        QVERIFY(!text(h, u"snack.text"_s).isEmpty());

        QVERIFY(h.click(u"info.close"_s));
        QTRY_VERIFY(!h.find(u"info"_s, true));
        QVERIFY(!h.state()->navigation()->infoOpen());
    }

    // The WhatsApp channel: the voice action is there but disabled.
    void whatsAppContact()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service}));
        h.state()->navigation()->setChannel(Navigation::Channel::WhatsApp);
        QTRY_VERIFY(convId(h, u"Zara Khan"_s) != 0);
        h.state()->store()->select(convId(h, u"Zara Khan"_s));
        QTRY_VERIFY(h.find(u"chat.about"_s, true));
        QVERIFY(h.click(u"chat.about"_s));
        QTRY_VERIFY(h.find(u"info"_s, true));
        QVERIFY(!h.find(u"info.voice"_s)->isEnabled());
        QCOMPARE(h.find(u"info.voice"_s)->opacity(), 0.4);
        QCOMPARE(text(h, u"info.about"_s), u"Hey there! I am using Kestrivel."_s);
    }
};

QTEST_MAIN(InfoScreensTest)
#include "tst_info_screens.moc"
