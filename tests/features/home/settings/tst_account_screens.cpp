// The account pages as a signed-in user reaches them, from the settings rows into the home pane, against the
// development service: editing the profile and its photo, linking a device with a code and answering its
// request, signing a device out, the starred messages and unblocking.
#include "support/screen_test.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <qcorotask.h>

using namespace Qt::Literals::StringLiterals;

class AccountScreensTest : public ScreenTest
{
    Q_OBJECT

    static bool shown(ScreenHarness &h, const QString &name)
    {
        QQuickItem *item = h.find(name);
        return item && item->isVisible();
    }
    // The settings tab, then the row: its page comes up in the pane.
    static bool openPage(ScreenHarness &h, const QString &row, const QString &page)
    {
        if (!h.click(u"home.rail.settings"_s))
            return false;
        if (!QTest::qWaitFor([&] { return shown(h, row); }, stateWaitMs))
            return false;
        QTest::qWait(250); // the panel's fade
        if (!h.click(row))
            return false;
        // The page shown and its entry over: the stack takes no input while it moves.
        return QTest::qWaitFor([&] { return shown(h, page) && !h.find(u"home.pages"_s)->property("busy").toBool(); }, stateWaitMs);
    }
    // A shown button of the window by its text (the file dialog's buttons have no names).
    static QQuickItem *button(ScreenHarness &h, const QString &label)
    {
        QList<QQuickItem *> items{h.window()->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeFirst();
            if (item->inherits("QQuickAbstractButton") && item->isVisible() && item->property("text").toString() == label)
                return item;
            items << item->childItems();
        }
        return nullptr;
    }
    static QObject *controller(ScreenHarness &h, const QString &page)
    {
        QQuickItem *item = h.find(page);
        return item ? item->findChild<QObject *>(page + u".controller"_s) : nullptr;
    }
    static bool clearAndType(ScreenHarness &h, const QString &field, const QString &value)
    {
        if (!h.click(field))
            return false;
        h.key(Qt::Key_A, Qt::ControlModifier);
        h.key(Qt::Key_Backspace);
        h.typeText(value);
        return true;
    }
    // Requests of exactly this action ("star" is not "starred").
    int actions(const QString &action)
    {
        int n = 0;
        for (const QJsonValue request : m_service.received(u"action="_s + action)) {
            const QJsonValue query = request.toObject().value(u"query"_s);
            n += query.toObject().value(u"action"_s).toString() == action
                 || query.toString().split(u'&').contains(u"action="_s + action);
        }
        return n;
    }
    QJsonObject lastBody(const QString &path)
    {
        const QJsonArray all = m_service.received(path);
        if (all.isEmpty())
            return {};
        const QJsonValue body = all.last().toObject().value(u"body"_s);
        return body.isObject() ? body.toObject() : QJsonDocument::fromJson(body.toString().toUtf8()).object();
    }
    bool startHome(ScreenHarness &h, int width = ScreenHarness::wideWidth)
    {
        return h.start({.width = width, .user = u"alice"_s, .service = &m_service})
               // The first start of a process builds every screen: seconds on a loaded machine.
               && QTest::qWaitFor([&] { return h.state()->sessionState()->stage() == AppState::AuthStage::LoggedIn && shown(h, u"home.rail.settings"_s); },
                                  30000);
    }

private Q_SLOTS:
    // A blank name is refused before anything is sent; name and user name go trimmed, and saving closes the page.
    void editProfile()
    {
        ScreenHarness h;
        QVERIFY(startHome(h));
        QVERIFY(openPage(h, u"settings.editProfile"_s, u"editProfile"_s));
        QCOMPARE(text(h, u"editProfile.name.input"_s), h.state()->sessionState()->me()->displayName);
        QCOMPARE(text(h, u"editProfile.username.input"_s), h.state()->sessionState()->me()->username.value_or(QString()));
        QCOMPARE(text(h, u"editProfile.title"_s), u"Edit profile"_s);
        QVERIFY(h.screenshot(u"settings.editProfile"_s));
        h.resize(ScreenHarness::narrowWidth);
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"settings.editProfile"_s));
        h.resize(ScreenHarness::wideWidth);

        QVERIFY(clearAndType(h, u"editProfile.name.input"_s, u"   "_s));
        QVERIFY(h.click(u"editProfile.save"_s));
        QTRY_COMPARE(text(h, u"snack.text"_s), u"Please enter your name"_s);
        QVERIFY(m_service.received(u"update_profile"_s).isEmpty());
        QVERIFY(shown(h, u"editProfile"_s));

        QVERIFY(clearAndType(h, u"editProfile.name.input"_s, u"  Alice Cooper  "_s));
        QVERIFY(clearAndType(h, u"editProfile.username.input"_s, u" alicec "_s));
        QVERIFY(clearAndType(h, u"editProfile.about.input"_s, u"Out hiking "_s));
        QVERIFY(h.click(u"editProfile.save"_s));
        QTRY_VERIFY(!h.find(u"editProfile"_s, true));
        const QJsonObject body = lastBody(u"update_profile"_s);
        QCOMPARE(body.value(u"display_name"_s).toString(), u"Alice Cooper"_s);
        QCOMPARE(body.value(u"username"_s).toString(), u"alicec"_s);
        QCOMPARE(body.value(u"status_message"_s).toString(), u"Out hiking"_s);
        QTRY_COMPARE(text(h, u"snack.text"_s), u"Profile updated"_s);
        QTRY_COMPARE(h.state()->sessionState()->me()->displayName, u"Alice Cooper"_s);
        QTRY_COMPARE(text(h, u"settings.profile.name"_s), u"Alice Cooper"_s);

        // Opened again, the about text comes from the profile.
        QVERIFY(openPage(h, u"settings.editProfile"_s, u"editProfile"_s));
        QTRY_COMPARE(text(h, u"editProfile.about.input"_s), u"Out hiking"_s);
    }

    // The photo is picked in the file dialog: cancelled, nothing is sent and nothing is said; chosen from the
    // picture's folder, it is uploaded under its name and becomes the photo on the page. While it uploads a tap on
    // the photo opens no dialog.
    void uploadPhoto()
    {
        QTemporaryDir dir;
        const QColor green(0x34, 0xC7, 0x59);
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(green);
        const QString path = dir.filePath(u"me.png"_s);
        QVERIFY(picture.save(path));
        const qint64 size = QFileInfo(path).size();

        ScreenHarness h;
        QVERIFY(startHome(h));
        QVERIFY(openPage(h, u"settings.editProfile"_s, u"editProfile"_s));
        QPointer<QObject> dialog = h.find(u"editProfile"_s)->property("fileDialog").value<QObject *>();
        QVERIFY(dialog);

        QVERIFY(h.click(u"editProfile.changePhoto"_s));
        QTRY_VERIFY(dialog->property("visible").toBool());
        QTRY_VERIFY(button(h, u"Cancel"_s));
        QVERIFY(h.click(button(h, u"Cancel"_s)));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTest::qWait(200); // time for a request to have come
        QVERIFY(m_service.received(u"upload_avatar"_s).isEmpty());
        QVERIFY(!h.find(u"snack"_s, true));
        QVERIFY(!shown(h, u"editProfile.uploading"_s));
        QVERIFY(shown(h, u"editProfile"_s));

        const QString before = h.state()->sessionState()->me()->avatar.value_or(QString());
        m_service.control(u"delay"_s, {{u"path"_s, u"users.php?action=upload_avatar"_s}, {u"ms"_s, 1500}});
        QVERIFY(h.click(u"editProfile.photo"_s));
        QTRY_VERIFY(dialog->property("visible").toBool());
        // The dialog opened where the picture is, as after the user went there; a double click takes it.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
        QTRY_VERIFY(h.find(u"fileDialogDelegate0"_s, true)
                    && h.find(u"fileDialogDelegate0"_s)->property("file").toUrl() == QUrl::fromLocalFile(path));
        QVERIFY(h.doubleClick(u"fileDialogDelegate0"_s));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_VERIFY(shown(h, u"editProfile.uploading"_s));
        QVERIFY(h.click(u"editProfile.photo"_s));
        QVERIFY(!dialog->property("visible").toBool());
        QVERIFY(shown(h, u"editProfile.uploading"_s)); // the tap came while it uploaded
        QVERIFY(h.screenshot(u"settings.editProfile.uploading"_s));
        // An accent badge holding a white spinner.
        QCOMPARE(h.find(u"editProfile.photo.badge"_s)->property("color").value<QColor>(), QColor(0xE8, 0x12, 0x35));
        QCOMPARE(h.find(u"editProfile.uploading"_s)->property("color").value<QColor>(), QColor(Qt::white));

        QTRY_COMPARE(text(h, u"snack.text"_s), u"Profile photo updated"_s);
        QVERIFY(!shown(h, u"editProfile.uploading"_s));
        const QJsonArray uploads = m_service.received(u"upload_avatar"_s);
        QCOMPARE(uploads.size(), 1);
        const QJsonObject file = uploads[0].toObject().value(u"body"_s).toObject().value(u"files"_s).toArray().at(0).toObject();
        QCOMPARE(file.value(u"field"_s).toString(), u"avatar"_s);
        QCOMPARE(file.value(u"filename"_s).toString(), u"me.png"_s);
        QCOMPARE(file.value(u"size"_s).toInteger(), size);
        QTRY_VERIFY(h.state()->sessionState()->me()->avatar.value_or(QString()) != before);
        QVERIFY(!dialog->property("visible").toBool());
        // The new photo on the page.
        QQuickItem *photo = h.find(u"editProfile.photo"_s);
        QQuickItem *shownPhoto = photo->findChild<QQuickItem *>(u"avatar.photo"_s);
        QVERIFY(shownPhoto);
        // Downloaded through the photo cache, whose own tries last up to 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(shownPhoto->property("shown").toBool(), 20000);
        const QPoint centre = photo->mapToScene(QPointF(photo->width() / 2, photo->height() / 2)).toPoint();
        QTRY_COMPARE(h.grab().pixelColor(centre), green);
        QVERIFY(shown(h, u"editProfile"_s));
    }

    // A new device types the code shown; the page asks "Is this you?" and answers as told. A failed answer is
    // reported and leaves the code on screen.
    void linkWithCode_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("toast");
        QTest::newRow("yes") << 1 << false << u"Device linked"_s;
        QTest::newRow("no") << 0 << false << u"Request denied"_s;
        QTest::newRow("answer fails") << 1 << true << u"Server error"_s;
    }
    void linkWithCode()
    {
        QFETCH(int, action);
        QFETCH(bool, fails);
        QFETCH(QString, toast);
        ScreenHarness h;
        QVERIFY(startHome(h));
        QVERIFY(openPage(h, u"settings.devices"_s, u"devices"_s));
        QTRY_VERIFY(shown(h, u"devices.row.0"_s));
        QVERIFY(shown(h, u"devices.makeCode"_s));
        QVERIFY(h.click(u"devices.makeCode"_s));
        QTRY_VERIFY(shown(h, u"devices.code"_s));
        const QString code = text(h, u"devices.code"_s);
        QVERIFY(!code.isEmpty());
        QVERIFY(!shown(h, u"devices.makeCode"_s));
        QVERIFY(text(h, u"devices.expires"_s).startsWith(u"Expires in 4:5"_s)
                || text(h, u"devices.expires"_s) == u"Expires in 5:00"_s);
        if (action == 1 && !fails)
            QVERIFY(h.screenshot(u"settings.devices.code"_s));

        if (fails)
            m_service.control(u"fail"_s, {{u"path"_s, u"device_link_codes.php?action=respond"_s}, {u"status"_s, 500},
                                          {u"body"_s, QJsonObject{{u"success"_s, false}, {u"error"_s, u"Server error"_s}}}});
        const QJsonObject redeemed = m_service.control(u"link/redeem"_s, {{u"code"_s, code}, {u"device_name"_s, u"Pixel 8"_s}});
        QVERIFY2(redeemed.value(u"success"_s).toBool(), QJsonDocument(redeemed).toJson().constData());
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"alert.box"_s, true), 6000);
        QCOMPARE(text(h, u"alert.title"_s), u"Is this you?"_s);
        QCOMPARE(text(h, u"alert.message"_s), u"Pixel 8 wants to link to your Kestrivel account."_s);
        const QString frozen = text(h, u"devices.expires"_s);
        QTest::qWait(1200);
        if (action == 1 && !fails)
            QVERIFY(h.screenshot(u"settings.devices.approve"_s));
        QCOMPARE(text(h, u"devices.expires"_s), frozen);
        QVERIFY(h.click(u"alert.action%1"_s.arg(action)));
        QTRY_COMPARE(text(h, u"snack.text"_s), toast);
        QCOMPARE(lastBody(u"action=respond"_s).value(u"approve"_s).toBool(), action == 1);
        if (fails) {
            QVERIFY(shown(h, u"devices.code"_s));
            QCOMPARE(text(h, u"devices.code"_s), code);
        } else {
            QTRY_VERIFY(shown(h, u"devices.makeCode"_s));
            QVERIFY(!shown(h, u"devices.code"_s));
        }
    }

    // Log out on a device asks first; the yes signs it out and the list loses it.
    void removeDevice()
    {
        m_service.control(u"token"_s, {{u"user"_s, u"alice"_s}, {u"device_name"_s, u"Office DESKTOP"_s}});
        ScreenHarness h;
        QVERIFY(startHome(h, ScreenHarness::narrowWidth));
        QVERIFY(openPage(h, u"settings.devices"_s, u"devices"_s));
        QTRY_VERIFY(shown(h, u"devices.row.1"_s));
        QVERIFY(h.screenshot(u"settings.devices"_s));
        int office = -1;
        for (int i = 0; i < 2; ++i) {
            if (text(h, u"devices.row.%1.title"_s.arg(i)) == u"Office DESKTOP"_s)
                office = i;
        }
        QVERIFY(office >= 0);
        QCOMPARE(h.find(u"devices.row.%1"_s.arg(office))->property("icon").toString(), u"desktop"_s);
        QVERIFY(text(h, u"devices.row.%1.subtitle"_s.arg(office)).startsWith(u"Last active "_s));

        QVERIFY(h.click(u"devices.row.%1.logout"_s.arg(office)));
        QTRY_VERIFY(h.find(u"alert.box"_s, true));
        QCOMPARE(text(h, u"alert.title"_s), u"Log out this device?"_s);
        QCOMPARE(text(h, u"alert.message"_s), u"Office DESKTOP will be signed out of Kestrivel."_s);
        QVERIFY(h.click(u"alert.action0"_s)); // Cancel
        // Gone, not only closing: a closing alert still has its buttons, and the next wait would find it.
        QTRY_VERIFY(!h.find(u"alert"_s));
        QTest::qWait(150); // time for a request to have come
        QVERIFY(m_service.received(u"remove_device"_s).isEmpty());

        QVERIFY(h.click(u"devices.row.%1.logout"_s.arg(office)));
        QTRY_VERIFY(h.find(u"alert.box"_s, true));
        QVERIFY(h.click(u"alert.action1"_s));
        QTRY_COMPARE(text(h, u"snack.text"_s), u"Device logged out"_s);
        QTRY_VERIFY(!h.find(u"devices.row.1"_s, true));
        QVERIFY(text(h, u"devices.row.0.title"_s) != u"Office DESKTOP"_s);
    }

    // Starred messages with their texts; a tap opens the conversation and closes the page.
    void starred()
    {
        ScreenHarness h;
        QVERIFY(startHome(h));
        QVERIFY(openPage(h, u"settings.starred"_s, u"starred"_s));
        QTRY_VERIFY(shown(h, u"starred.empty"_s));
        QVERIFY(h.screenshot(u"settings.starred.empty"_s));
        QVERIFY(h.click(u"starred.back"_s));
        QTRY_VERIFY(!h.find(u"starred"_s, true));

        const QJsonObject text1 = m_service.control(u"send"_s, {{u"from"_s, u"bob"_s}, {u"to"_s, u"alice"_s},
                                                               {u"content"_s, u"<b>Train</b> at 9"_s}});
        const QJsonObject photo = m_service.control(u"send"_s, {{u"from"_s, u"carol"_s}, {u"to"_s, u"alice"_s},
                                                               {u"type"_s, u"image"_s}, {u"file_path"_s, u"uploads/p.png"_s}});
        const int convId = text1.value(u"conversation_id"_s).toInt();
        for (const QJsonObject &sent : {text1, photo}) {
            Msg m;
            m.id = sent.value(u"message"_s).toObject().value(u"id"_s).toInt();
            QVERIFY(m.id > 0);
            QCoro::waitFor(h.state()->messaging()->toggleStar(m));
        }
        QTRY_COMPARE(actions(u"star"_s), 2);
        QVERIFY(openPage(h, u"settings.starred"_s, u"starred"_s));
        QTRY_VERIFY(shown(h, u"starred.row.1"_s));
        // Newest first, as the service sends them.
        QCOMPARE(text(h, u"starred.row.0.text"_s), u"Photo"_s);
        QCOMPARE(text(h, u"starred.row.1.text"_s), u"<b>Train</b> at 9"_s);
        QVERIFY(!text(h, u"starred.row.1.sender"_s).isEmpty());
        QVERIFY(h.screenshot(u"settings.starred"_s));
        QVERIFY(h.click(u"starred.row.1"_s));
        QTRY_COMPARE(h.state()->navigation()->selectedIdOrZero(), convId);
        QTRY_COMPARE(h.find(u"home.pages"_s)->property("depth").toInt(), 1);
        QTRY_VERIFY(!h.find(u"starred"_s, true));
        QCOMPARE(h.state()->navigation()->tab(), Navigation::Tab::Chats);
    }

    // Unblock is offered once while its request runs; afterwards the person is gone from the list.
    void unblock()
    {
        const QJsonObject bob = m_service.control(u"token"_s, {{u"user"_s, u"bob"_s}}).value(u"user"_s).toObject();
        const int bobId = bob.value(u"id"_s).toInt();
        QVERIFY(bobId > 0);
        ScreenHarness h;
        QVERIFY(startHome(h));
        QVERIFY(!QCoro::waitFor(h.state()->account()->toggleBlock(bobId)));
        QVERIFY(openPage(h, u"settings.blocked"_s, u"blocked"_s));
        QTRY_VERIFY(shown(h, u"blocked.row.0"_s));
        QCOMPARE(text(h, u"blocked.row.0.name"_s), bob.value(u"display_name"_s).toString());
        QCOMPARE(text(h, u"blocked.list.footer"_s), u"Blocked people cannot call you or send you messages."_s);
        QVERIFY(h.screenshot(u"settings.blocked"_s));

        m_service.control(u"delay"_s, {{u"path"_s, u"users.php?action=block"_s}, {u"ms"_s, 1200}});
        QVERIFY(h.click(u"blocked.row.0.unblock"_s));
        QTRY_VERIFY(!h.find(u"blocked.row.0.unblock"_s)->isEnabled());
        QVERIFY(!h.click(u"blocked.row.0.unblock"_s));
        QTRY_COMPARE(text(h, u"snack.text"_s), u"Unblocked"_s);
        QTRY_VERIFY(shown(h, u"blocked.empty"_s));
        QCOMPARE(text(h, u"blocked.empty"_s), u"Nobody is blocked."_s);
        QCOMPARE(actions(u"block"_s), 2); // the block of the test, one unblock
        QVERIFY(h.screenshot(u"settings.blocked.empty"_s));
    }
};

QTEST_MAIN(AccountScreensTest)
#include "tst_account_screens.moc"
