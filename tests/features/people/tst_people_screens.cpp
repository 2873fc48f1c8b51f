// The contacts and calls panels, the new-chat dialog with its tools and My QR against the development service,
// used as a person would: find someone and open the chat, add a contact by number, read a profile QR from a
// picture, paste a link, show and copy one's own QR, call back from the history.

#include "people_rules.h"
#include "qr_code.h"
#include "qr_image_reader.h"
#include "support/screen_test.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QFont>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

class PeopleScreensTest : public ScreenTest
{
    Q_OBJECT

    static bool shown(ScreenHarness &h, const QString &name) { return h.find(name, true) != nullptr; }
    static int count(ScreenHarness &h, const QString &list)
    {
        QQuickItem *item = h.find(list, true);
        return item ? item->property("count").toInt() : -1;
    }
    static QString selectedTitle(ScreenHarness &h)
    {
        return h.state()->store()->property("selected").toMap().value(u"title"_s).toString();
    }
    static int userId(ScreenHarness &h, const QString &name)
    {
        const QJsonObject reply = h.service().control(u"token"_s, {{u"user"_s, name}});
        return reply.value(u"user"_s).toObject().value(u"id"_s).toInt();
    }
    bool startOn(ScreenHarness &h, const QString &user, Navigation::Tab tab, int width = ScreenHarness::wideWidth,
                 bool media = false)
    {
        if (!h.start({.width = width, .user = user, .service = &m_service, .media = media}))
            return false;
        // The first start of a loaded machine takes a while.
        if (!QTest::qWaitFor([&] { return h.find(u"sidebar"_s, true) && !h.find(u"app.home"_s)->property("switching").toBool(); },
                             20000))
            return false;
        h.state()->navigation()->setTab(tab);
        return true;
    }
    bool openNewChat(ScreenHarness &h)
    {
        if (!QTest::qWaitFor([&] { return shown(h, u"contacts.findPeople"_s); }, stateWaitMs))
            return false;
        if (!h.click(u"contacts.findPeople"_s))
            return false;
        return QTest::qWaitFor([&] { return shown(h, u"newChat.search"_s); }, stateWaitMs) && settled(h);
    }
    // Pages and dialogs slide and fade in: a click lands where the item ends up.
    static bool settled(ScreenHarness &h)
    {
        const bool idle = QTest::qWaitFor([&] { return !h.find(u"home.pages"_s)->property("busy").toBool(); }, stateWaitMs);
        QTest::qWait(300);
        return idle;
    }
    // The screen at both widths; the window returns to the wide one.
    static bool shots(ScreenHarness &h, const QString &screen)
    {
        if (!h.screenshot(screen))
            return false;
        h.resize(ScreenHarness::narrowWidth);
        QTest::qWait(300);
        const bool narrow = h.screenshot(screen);
        h.resize(ScreenHarness::wideWidth);
        QTest::qWait(300);
        return narrow;
    }
    static bool waitShown(ScreenHarness &h, const QString &name)
    {
        if (!QTest::qWaitFor([&] { return shown(h, name); }, stateWaitMs))
            return false;
        QTest::qWait(300);
        return true;
    }

private Q_SLOTS:
    void init()
    {
        ScreenTest::init();
        m_service.control(u"received/clear"_s);
    }

    // The contacts of the signed-in user, filtered locally by name or user name; tapping one opens the chat.
    void contactsPanel_data() { widths(); }
    void contactsPanel()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startOn(h, u"alice"_s, Navigation::Tab::Contacts, width));
        QTRY_COMPARE(count(h, u"contacts.list"_s), 4);
        QCOMPARE(text(h, u"contacts.title.text"_s), u"Contacts"_s);
        const int carol = userId(h, u"carol"_s);
        QVERIFY(shown(h, u"contacts.person.%1.verified"_s.arg(carol)));
        QCOMPARE(text(h, u"contacts.person.%1.subtitle"_s.arg(carol)), u"@carol"_s);
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"contacts"_s));

        QVERIFY(h.type(u"contacts.search"_s, u"CAR"_s));
        QTRY_COMPARE(count(h, u"contacts.list"_s), 1);
        QVERIFY(shown(h, u"contacts.person.%1"_s.arg(carol)));
        h.typeText(u"zz"_s);
        QTRY_VERIFY(shown(h, u"contacts.empty"_s));
        QCOMPARE(text(h, u"contacts.empty.title"_s), u"No contacts yet"_s);
        QCOMPARE(text(h, u"contacts.empty.text"_s), u"Tap + to find people."_s);
        QTest::qWait(400);
        QVERIFY(h.screenshot(u"contacts.empty"_s));
        // The filter is local: only the panel's own load reached the service.
        QCOMPARE(m_service.received(u"users.php?action=search"_s).size(), 0);
        for (int i = 0; i < 5; ++i)
            h.key(Qt::Key_Backspace);
        QTRY_COMPARE(count(h, u"contacts.list"_s), 4);

        QTRY_VERIFY(shown(h, u"contacts.person.%1"_s.arg(carol)));
        QVERIFY(h.click(u"contacts.person.%1"_s.arg(carol)));
        QTRY_COMPARE(selectedTitle(h), u"Carol Chen"_s);
        QCOMPARE(h.state()->navigation()->tab(), Navigation::Tab::Chats);
    }

    // A new user finds a person by name in the dialog and opens the chat with them; the dialog closes.
    void findPersonAndOpenChat()
    {
        ScreenHarness h;
        QVERIFY(startOn(h, u"dave"_s, Navigation::Tab::Contacts));
        QVERIFY(openNewChat(h));
        // Fewer than two characters: the tools and the contacts.
        QVERIFY(shown(h, u"newChat.actions"_s));
        QTRY_COMPARE(count(h, u"newChat.list"_s), 1);
        QVERIFY(h.find(u"newChat.search"_s)->hasActiveFocus());
        QTest::qWait(400);
        QVERIFY(shots(h, u"newChat"_s));
        // The tiles' white glyphs have smoothed edges: pixels part way between the white and the tile.
        {
            QQuickItem *tile = h.find(u"newChat.scan.tile"_s);
            QVERIFY(tile);
            const QImage image = h.grab();
            const QRect box = (tile->mapRectToScene(QRectF(9, 9, 22, 22)).toRect());
            const qreal dpr = image.devicePixelRatio();
            int blended = 0;
            for (int y = int(box.top() * dpr); y < int(box.bottom() * dpr); ++y) {
                for (int x = int(box.left() * dpr); x < int(box.right() * dpr); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    const int least = std::min({c.red(), c.green(), c.blue()});
                    blended += least > 120 && least < 220;
                }
            }
            QVERIFY2(blended >= 8, qPrintable(QString::number(blended)));
        }

        h.typeText(u"b"_s);
        QTest::qWait(500);
        QCOMPARE(m_service.received(u"users.php?action=search"_s).size(), 0);
        QVERIFY(shown(h, u"newChat.actions"_s));
        // The search on its way: the field's spinner.
        m_service.control(u"delay"_s, {{u"path"_s, u"users.php?action=search"_s}, {u"ms"_s, 2000}});
        h.typeText(u"ob"_s);
        QTRY_VERIFY(h.find(u"newChat.search"_s)->property("busy").toBool());
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"newChat.searching"_s));
        QTRY_VERIFY(!shown(h, u"newChat.actions"_s));
        const int bob = userId(h, u"bob"_s);
        QTRY_VERIFY(shown(h, u"newChat.person.%1"_s.arg(bob)));
        const QJsonArray searches = m_service.received(u"users.php?action=search"_s);
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.first().toObject().value(u"query"_s).toObject().value(u"q"_s).toString(), u"bob"_s);
        QTest::qWait(300);
        QVERIFY(shots(h, u"newChat.results"_s));

        h.typeText(u"zzz"_s);
        QTRY_COMPARE(text(h, u"newChat.empty"_s), u"No one found"_s);
        QTRY_VERIFY(shown(h, u"newChat.empty"_s));
        QTRY_VERIFY(!h.find(u"newChat.search"_s)->property("busy").toBool());
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"newChat.empty"_s));
        for (int i = 0; i < 4; ++i)
            h.key(Qt::Key_Backspace);
        QTRY_VERIFY(shown(h, u"newChat.person.%1"_s.arg(bob)));

        QVERIFY(h.click(u"newChat.person.%1"_s.arg(bob)));
        QTRY_COMPARE(selectedTitle(h), u"Bob Brown"_s);
        QTRY_VERIFY(!h.find(u"newChat"_s));
    }

    // A new user adds a contact by phone number: too short is refused, a number not on the service shows its
    // text, a known number opens the chat.
    void addContactByNumber()
    {
        ScreenHarness h;
        QVERIFY(startOn(h, u"dave"_s, Navigation::Tab::Contacts));
        QVERIFY(openNewChat(h));
        QVERIFY(h.click(u"newChat.newContact"_s));
        QVERIFY(waitShown(h, u"addContact.card"_s));
        QCOMPARE(text(h, u"addContact.country.dial"_s), u"+92"_s);
        h.typeText(u"Bob"_s);
        QVERIFY(h.type(u"addContact.phone"_s, u"12-34"_s));
        h.key(Qt::Key_Return);
        QTRY_COMPARE(text(h, u"addContact.error"_s), u"Enter a valid phone number"_s);
        QCOMPARE(m_service.received(u"search_by_phone"_s).size(), 0);

        QVERIFY(h.click(u"addContact.country"_s));
        QVERIFY(waitShown(h, u"addContact.countryMenu.1"_s));
        QCOMPARE(text(h, u"addContact.countryMenu.1"_s), PeopleRules::countryItem(
            {{u"flag"_s, u"🇺🇸"_s}, {u"name"_s, u"United States"_s}, {u"dial"_s, u"+1"_s}}));
        QVERIFY(h.click(u"addContact.countryMenu.1"_s));
        QTRY_COMPARE(text(h, u"addContact.country.dial"_s), u"+1"_s);

        QQuickItem *phone = h.find(u"addContact.phone"_s);
        phone->setProperty("text", QString());
        QVERIFY(h.type(u"addContact.phone"_s, u"(555) 999-0000"_s));
        QVERIFY(h.click(u"addContact.add"_s));
        QTRY_COMPARE(text(h, u"addContact.error"_s), u"This number is not on Kestrivel"_s);
        QVERIFY(h.find(u"addContact.add"_s)->isEnabled());
        QVERIFY(shots(h, u"addContact"_s));

        phone->setProperty("text", QString());
        QVERIFY(h.type(u"addContact.phone"_s, u"555 000 0002"_s));
        QVERIFY(h.click(u"addContact.add"_s));
        QTRY_COMPARE(selectedTitle(h), u"Bob Brown"_s);
        QTRY_VERIFY(!h.find(u"addContact.card"_s));
        const QJsonArray found = m_service.received(u"search_by_phone"_s);
        QCOMPARE(found.last().toObject().value(u"query"_s).toObject().value(u"phone"_s).toString(), u"+15550000002"_s);
    }

    // A profile QR saved as a picture opens the chat with its owner; a picture without one says so.
    void readQrFromPicture()
    {
        ScreenHarness h;
        QVERIFY(startOn(h, u"dave"_s, Navigation::Tab::Contacts));
        QTemporaryDir dir;
        const QString code = dir.filePath(u"code.png"_s);
        const QString plain = dir.filePath(u"plain.png"_s);
        QVERIFY(QrCode::render(PeopleRules::profileLink(h.state()->webHost(), u"carol"_s), QrCode::Low, 4, 360)
                    .save(code));
        QImage white(300, 300, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(white.save(plain));

        QVERIFY(openNewChat(h));
        // The picture as the person picks it in the file dialog.
        const auto pick = [&](const QString &file) {
            if (!h.click(u"newChat.scan"_s) || !waitShown(h, u"scanSheet.file"_s))
                return false;
            if (file == plain && !shots(h, u"newChat.scan"_s))
                return false;
            QObject *picker = h.root()->findChild<QObject *>(u"newChat.picker"_s);
            if (!picker)
                return false;
            picker->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
            picker->setProperty("selectedFile", QUrl::fromLocalFile(file));
            if (!h.click(u"scanSheet.file"_s))
                return false;
            if (!QTest::qWaitFor([&] { return picker->property("visible").toBool(); }, stateWaitMs))
                return false;
            QTest::qWait(300);
            return QMetaObject::invokeMethod(picker, "accept");
        };
        QVERIFY(pick(plain));
        QTRY_COMPARE(text(h, u"snack.text"_s), u"No QR code found in that picture"_s);
        QVERIFY(pick(code));
        QTRY_COMPARE(selectedTitle(h), u"Carol Chen"_s);
    }

    // The paste dialog starts with the clipboard only when it names the product; a text that is no profile comes
    // back as the service's message and the dialog stays; a link on the clipboard, opened with Enter, opens the
    // profile's chat.
    void pasteProfileLink()
    {
        ScreenHarness h;
        QVERIFY(startOn(h, u"dave"_s, Navigation::Tab::Contacts));
        QVERIFY(openNewChat(h));
        const auto paste = [&](const QString &clipboard) {
            QGuiApplication::clipboard()->setText(clipboard);
            return h.click(u"newChat.scan"_s) && waitShown(h, u"scanSheet.paste"_s)
                && h.click(u"scanSheet.paste"_s) && waitShown(h, u"pasteDialog.field"_s);
        };

        QVERIFY(paste(u"@bob"_s));
        QCOMPARE(text(h, u"pasteDialog.field"_s), QString());
        // The rounded, filled field of every dialog.
        QQuickItem *field = h.find(u"pasteDialog.field"_s);
        QCOMPARE(field->height(), 48.0);
        QQuickItem *fill = field->property("background").value<QQuickItem *>();
        QVERIFY(fill);
        QCOMPARE(fill->property("radius").toReal(), 14.0);
        QCOMPARE(fill->property("color").value<QColor>(), QColor(0xF0, 0xF2, 0xF5));
        QVERIFY(h.click(u"pasteDialog.cancel"_s));
        QTRY_VERIFY(!h.find(u"pasteDialog.card"_s));

        QVERIFY(paste(u"kestrivel rocks"_s));
        QCOMPARE(text(h, u"pasteDialog.field"_s), u"kestrivel rocks"_s);
        QVERIFY(h.click(u"pasteDialog.open"_s));
        QTRY_COMPARE(text(h, u"snack.text"_s), u"This is not a Kestrivel QR"_s);
        QVERIFY(shown(h, u"newChat"_s));

        QVERIFY(paste(u"  kestrivel://chat/alice \n"_s));
        QCOMPARE(text(h, u"pasteDialog.field"_s), u"kestrivel://chat/alice"_s);
        QCOMPARE(h.find(u"pasteDialog.field"_s)->property("placeholderText").toString(),
                 h.state()->webHost() + u"/s/username or @username"_s);
        QVERIFY(shots(h, u"newChat.paste"_s));
        h.key(Qt::Key_Return);
        QTRY_COMPARE(selectedTitle(h), u"Alice Archer"_s);
    }

    // My QR shows the profile link's code, which reads back; Copy link puts it on the clipboard.
    void myQr()
    {
        ScreenHarness h;
        QVERIFY(startOn(h, u"carol"_s, Navigation::Tab::Contacts));
        QVERIFY(openNewChat(h));
        QVERIFY(h.click(u"newChat.scan"_s));
        QVERIFY(waitShown(h, u"scanSheet.mine"_s));
        QVERIFY(h.click(u"scanSheet.mine"_s));
        QTRY_VERIFY(shown(h, u"myQr.code"_s));
        QVERIFY(settled(h));
        const QString link = PeopleRules::profileLink(h.state()->webHost(), u"carol"_s);
        QCOMPARE(h.find(u"myQr.code"_s)->property("text").toString(), link);
        QCOMPARE(text(h, u"myQr.name"_s), u"Carol Chen"_s);
        QCOMPARE(text(h, u"myQr.handle"_s), u"@carol"_s);
        // What the window shows reads back as the link.
        QQuickItem *box = h.find(u"myQr.box"_s);
        const QRect area = box->mapRectToScene(QRectF(0, 0, box->width(), box->height())).toRect();
        QByteArray picture;
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(h.grab().copy(area).save(&buffer, "PNG"));
        QCOMPARE(decodeQrImage(picture).value_or(QString()), link);
        QTest::qWait(400);
        QVERIFY(shots(h, u"myQr"_s));
        QVERIFY(h.click(u"myQr.copy"_s));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
        QTRY_COMPARE(text(h, u"snack.text"_s), u"Link copied"_s);
        QVERIFY(h.click(u"myQr.close"_s));
        QTRY_VERIFY(!h.find(u"myQr"_s));
    }

    // Without a signed-in user there is no link to show or copy.
    void myQrWithoutUser()
    {
        ScreenHarness h;
        QVERIFY(h.start({.service = &m_service, .root = false}));
        AppState bare;
        QVERIFY(h.showComponent(QUrl(u"qrc:/qt/qml/Kestrivel/People/MyQrDialog.qml"_s),
                                {{u"appState"_s, QVariant::fromValue(&bare)}}));
        QVERIFY(shown(h, u"myQr.notReady"_s));
        QCOMPARE(text(h, u"myQr.notReady"_s), u"Account info is not ready yet"_s);
        QVERIFY(!shown(h, u"myQr.code"_s));
        QVERIFY(!shown(h, u"myQr.handle"_s));
        QVERIFY(!h.find(u"myQr.copy"_s)->isEnabled());
    }

    // The history: missed and rejected calls in red, durations without hours; the phone button calls back
    // without a conversation, a tap elsewhere opens the chat.
    void callsPanel_data() { widths(); }
    void callsPanel()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startOn(h, u"alice"_s, Navigation::Tab::Calls, width, true));
        QTRY_COMPARE(count(h, u"calls.list"_s), 3);
        QTRY_VERIFY(shown(h, u"calls.row.2"_s));
        // Newest record first: rejected to carol, missed from carol, answered with bob (125 s).
        QAbstractItemModel *history = h.state()->account()->callHistoryModel();
        const auto when = [&](int row) { return history->index(row, 0).data(CallHistoryModel::WhenRole).toString(); };
        QCOMPARE(text(h, u"calls.row.2.name"_s), u"Bob Brown"_s);
        QCOMPARE(text(h, u"calls.row.2.detail"_s), u"Voice · "_s + when(2) + u" · 2:05"_s);
        QCOMPARE(h.find(u"calls.row.2.direction"_s)->property("name").toString(), u"outgoing"_s);
        QCOMPARE(h.find(u"calls.row.2.name"_s)->property("color").value<QColor>(), QColor(0x111B21));
        for (int row : {0, 1}) {
            const QString name = u"calls.row.%1"_s.arg(row);
            QCOMPARE(text(h, name + u".name"_s), u"Carol Chen"_s);
            QCOMPARE(h.find(name + u".name"_s)->property("color").value<QColor>(), QColor(0xEF4444));
            QCOMPARE(h.find(name + u".direction"_s)->property("name").toString(), u"missed"_s);
            QCOMPARE(text(h, name + u".detail"_s), u"Voice · "_s + when(row));
        }
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"calls"_s));

        QVERIFY(h.click(u"calls.row.0.call"_s));
        QTRY_VERIFY(h.state()->calls()->phase() != CallController::CallPhase::Idle);
        QCOMPARE(h.state()->calls()->targetUserId(), userId(h, u"carol"_s));
        QCOMPARE(h.state()->calls()->conversationId(), 0);
        h.state()->calls()->hangup();
        QTRY_COMPARE(h.state()->calls()->phase(), CallController::CallPhase::Idle);

        h.state()->navigation()->setTab(Navigation::Tab::Calls);
        QTRY_COMPARE(count(h, u"calls.list"_s), 3);
        QVERIFY(h.click(u"calls.row.2"_s));
        QTRY_COMPARE(selectedTitle(h), u"Bob Brown"_s);
    }

    // Without calls: the picture and the two lines, the title bold in the text colour, the line under it in the
    // secondary colour.
    void callsEmpty()
    {
        ScreenHarness h;
        QVERIFY(startOn(h, u"dave"_s, Navigation::Tab::Calls));
        QTRY_VERIFY(shown(h, u"calls.empty"_s));
        QVERIFY(!shown(h, u"calls.list"_s));
        QCOMPARE(text(h, u"calls.empty.title"_s), u"No calls yet"_s);
        QCOMPARE(text(h, u"calls.empty.text"_s), u"Your call history shows up here."_s);
        QCOMPARE(h.find(u"calls.empty.title"_s)->property("color").value<QColor>(), QColor(0x111B21));
        QVERIFY(h.find(u"calls.empty.title"_s)->property("font").value<QFont>().bold());
        QCOMPARE(h.find(u"calls.empty.text"_s)->property("color").value<QColor>(), QColor(0x667781));
        QVERIFY(bothWidths(h, u"calls.empty"_s, u"calls.empty"_s));
    }
};

QTEST_MAIN(PeopleScreensTest)
#include "tst_people_screens.moc"
