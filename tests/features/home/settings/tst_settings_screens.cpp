// The settings panel and the About page in a real window against the development service: what the rows show,
// where they lead, the web pages they open and the sign-out through its alert.
#include "core/state/page_host.h"
#include "core/system/update_service.h"
#include "support/inked_lines.h"
#include "support/screen_test.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The panel as the home screen holds it: over the shell's layer, where its alert opens.
const QByteArray panelQml = R"(
import QtQuick
import Kestrivel.App
import Kestrivel.Shell
import Kestrivel.Settings

Item {
    id: frame
    required property AppState appState
    anchors.fill: parent
    // As wide as the home screen's left panel.
    SettingsPanel { id: panel; width: 372; height: parent.height; appState: frame.appState }
    ShellLayer { anchors.fill: parent; blurSource: panel }
}
)";
const QByteArray aboutQml = R"(
import QtQuick
import Kestrivel.App
import Kestrivel.Settings

Item {
    id: frame
    required property AppState appState
    anchors.fill: parent
    AboutPage { anchors.fill: parent; appState: frame.appState }
}
)";

// The home screen's page stack as far as the panel sees it: what was pushed, and how often Back popped.
class RecordingPageHost : public PageHost
{
public:
    void push(PageRoute route) override { pushed.append(route); }
    bool canPop() const override { return pushed.size() > pops; }
    void pop() override
    {
        ++pops;
        if (PageResult *result = pushed.at(pushed.size() - pops).result)
            result->close();
    }
    void popToFirst() override
    {
        while (canPop())
            pop();
    }

    // The title a pushed page will show: a placeholder's title property, or the component's own.
    QString lastTitle() const
    {
        const QVariant page = pushed.last().page;
        if (auto *component = qobject_cast<QQmlComponent *>(page.value<QObject *>())) {
            std::unique_ptr<QObject> object(component->create(component->creationContext()));
            return object ? object->property("title").toString() : QString();
        }
        return page.toMap().value(u"properties"_s).toMap().value(u"title"_s).toString();
    }
    QString lastSource() const
    {
        return pushed.last().page.toMap().value(u"source"_s).toString();
    }

    QList<PageRoute> pushed;
    int pops = 0;
};

} // namespace

class SettingsScreensTest : public ScreenTest
{
    Q_OBJECT

    ScreenHarness m_h;
    RecordingPageHost m_pages;

    // Scrolls the panel's list so that the item is in the window.
    void reveal(const QString &name)
    {
        QQuickItem *list = m_h.find(u"settings.list"_s);
        QQuickItem *item = m_h.find(name);
        if (!list || !item)
            return;
        const qreal y = item->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
        const qreal most = list->property("contentHeight").toReal() - list->height();
        list->setProperty("contentY", std::clamp(y - 40, 0.0, std::max(0.0, most)));
    }
    bool shown(const QString &name) const
    {
        QQuickItem *item = m_h.find(name);
        return item && item->isVisible();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ScreenTest::initTestCase();
        QVERIFY(m_h.start({.user = u"alice"_s, .service = &m_service, .root = false}));
        QTRY_COMPARE(m_h.state()->sessionState()->stage(), AppState::AuthStage::LoggedIn);
        m_h.state()->navigation()->setPageHost(&m_pages);
    }
    // One window signed in once for every case: the service is not reset between them.
    void init() {}

    void panelRows()
    {
        QVERIFY(m_h.showInline(panelQml, {{u"appState"_s, QVariant::fromValue(m_h.state())}}));
        QTRY_COMPARE(text(m_h, u"settings.profile.name"_s), u"Alice Archer"_s);
        QCOMPARE(text(m_h, u"settings.profile.handle"_s), u"@alice"_s);
        QVERIFY(shown(u"settings.profile.handle"_s));
        QCOMPARE(text(m_h, u"settings.profile.hint"_s), u"Edit profile, photo and about"_s);
        QVERIFY(!m_h.find(u"settings.profile.hint"_s)->property("truncated").toBool());
        QCOMPARE(text(m_h, u"settings.title.text"_s), u"Settings"_s);

        QCOMPARE(text(m_h, u"settings.about.value"_s), u"1.0.47"_s);
        QCOMPARE(text(m_h, u"settings.updates.subtitle"_s), u"Updates install automatically"_s);
        QCOMPARE(text(m_h, u"settings.quit.subtitle"_s), u"Closing the window keeps it running for messages and calls"_s);
        QCOMPARE(text(m_h, u"settings.website.title"_s), u"Open "_s + m_h.state()->webHost());
        QCOMPARE(m_h.find(u"settings.logout.title"_s)->property("color").value<QColor>(), QColor(0xFF, 0x3B, 0x30));
        QCOMPARE(m_h.find(u"settings.blocked.title"_s)->property("color").value<QColor>(), QColor(0x1C, 0x1C, 0x1E));

        // The local-network row shows the service's state and leads nowhere.
        const QString lan = m_h.state()->store()->lanRunning() ? u"%1 nearby"_s.arg(m_h.state()->store()->lanPeerCount()) : u"Off"_s;
        QCOMPARE(text(m_h, u"settings.lan.value"_s), lan);
        QVERIFY(!shown(u"settings.lan.chevron"_s));
        QVERIFY(shown(u"settings.whatsapp.chevron"_s));
        QVERIFY(shown(u"settings.blocked.chevron"_s));
        const auto before = m_pages.pushed.size();
        reveal(u"settings.lan"_s);
        QVERIFY(m_h.click(u"settings.lan"_s));
        QCOMPARE(m_pages.pushed.size(), before);

        // Dividers between neighbours only, starting where the titles start.
        QVERIFY(!shown(u"settings.editProfile.divider"_s));
        QVERIFY(shown(u"settings.starred.divider"_s));
        QCOMPARE(m_h.find(u"settings.starred.divider"_s)->x(), 58.0);
        QVERIFY(!shown(u"settings.blocked.divider"_s));
        QVERIFY(!shown(u"settings.logout.divider"_s));

        // The grouped-list background and the white cards on it.
        m_h.find(u"settings.list"_s)->setProperty("contentY", 0);
        const QImage image = m_h.grab();
        QCOMPARE(image.pixelColor(4, 4), QColor(0xF2, 0xF2, 0xF7));
        QQuickItem *card = m_h.find(u"settings.profile"_s);
        QCOMPARE(image.pixelColor(card->mapToScene({card->width() / 2, 6}).toPoint()), QColor(Qt::white));
        // The card's hint, too long for the panel's one line, breaks with no word alone on its second.
        QCOMPARE(unbalancedLines(image, m_h.find(u"settings.profile.hint"_s)), QString());

        QVERIFY(m_h.screenshot(u"settings"_s));
        m_h.resize(ScreenHarness::narrowWidth);
        QTest::qWait(200);
        QVERIFY(m_h.screenshot(u"settings"_s));
        m_h.resize(ScreenHarness::wideWidth);
    }

    void rowsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::newRow("card") << u"settings.profile"_s << u"Edit profile"_s;
        QTest::newRow("edit profile") << u"settings.editProfile"_s << u"Edit profile"_s;
        QTest::newRow("starred") << u"settings.starred"_s << u"Starred messages"_s;
        QTest::newRow("devices") << u"settings.devices"_s << u"Linked devices"_s;
        QTest::newRow("blocked") << u"settings.blocked"_s << u"Blocked"_s;
        QTest::newRow("about") << u"settings.about"_s << u"About"_s;
    }
    void rowsOpenTheirPages()
    {
        QFETCH(QString, row);
        QFETCH(QString, title);
        QVERIFY(m_h.showInline(panelQml, {{u"appState"_s, QVariant::fromValue(m_h.state())}}));
        const auto before = m_pages.pushed.size();
        reveal(row);
        QVERIFY(m_h.click(row));
        QTRY_COMPARE(m_pages.pushed.size(), before + 1);
        QCOMPARE(m_pages.lastTitle(), title);
    }

    // Rows that open another feature's page, known by its file.
    void rowsOpenOtherPages_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::newRow("my qr") << u"settings.myQr"_s << u"/Kestrivel/People/MyQrDialog.qml"_s;
        QTest::newRow("whatsapp") << u"settings.whatsapp"_s << u"/Kestrivel/WhatsApp/WaConnectPage.qml"_s;
    }
    void rowsOpenOtherPages()
    {
        QFETCH(QString, row);
        QFETCH(QString, page);
        QVERIFY(m_h.showInline(panelQml, {{u"appState"_s, QVariant::fromValue(m_h.state())}}));
        const auto before = m_pages.pushed.size();
        reveal(row);
        QVERIFY(m_h.click(row));
        QTRY_COMPARE(m_pages.pushed.size(), before + 1);
        QVERIFY2(m_pages.lastSource().endsWith(page), qPrintable(m_pages.lastSource()));
    }

    void signedOutCard()
    {
        // A state of its own without a stored user: the card still shows, and still opens the profile page.
        RecordingPageHost pages;
        AppState bare;
        bare.navigation()->setPageHost(&pages);
        QVERIFY(m_h.showInline(panelQml, {{u"appState"_s, QVariant::fromValue(&bare)}}));
        QCOMPARE(text(m_h, u"settings.profile.name"_s), QString());
        QVERIFY(!shown(u"settings.profile.handle"_s));
        QCOMPARE(m_h.find(u"settings.profile.avatar"_s)->property("name").toString(), u"Me"_s);
        QCOMPARE(text(m_h, u"settings.profile.hint"_s), u"Edit profile, photo and about"_s);
        // The link state is not known: no value, but the row still leads to the linking page.
        QCOMPARE(text(m_h, u"settings.whatsapp.value"_s), QString());
        QVERIFY(!shown(u"settings.whatsapp.value"_s));
        QVERIFY(shown(u"settings.whatsapp.chevron"_s));
        QVERIFY(m_h.click(u"settings.profile"_s));
        QTRY_COMPARE(pages.pushed.size(), 1);
        QCOMPARE(pages.lastTitle(), u"Edit profile"_s);
        QVERIFY(m_h.showInline(panelQml, {{u"appState"_s, QVariant::fromValue(m_h.state())}}));
    }

    void aboutPage()
    {
        QVERIFY(m_h.showInline(aboutQml, {{u"appState"_s, QVariant::fromValue(m_h.state())}}));
        QCOMPARE(text(m_h, u"about.title"_s), u"About"_s);
        QCOMPARE(text(m_h, u"about.name"_s), u"Kestrivel"_s);
        QCOMPARE(text(m_h, u"about.version"_s), u"Version 1.0.47 · Windows"_s);
        QCOMPARE(m_h.find(u"about.logo"_s)->width(), 84.0);
        QCOMPARE(text(m_h, u"about.website.value"_s), m_h.state()->webHost());
        QVERIFY(!m_h.find(u"about.action"_s)->property("item").value<QObject *>());
        // Centred and at most 620 wide, on the grouped-list background.
        QQuickItem *title = m_h.find(u"about.title"_s);
        const QRectF titleBox(title->mapToScene({0, 0}), title->size());
        QCOMPARE(titleBox.width(), 620.0 - 32);
        QCOMPARE(titleBox.left(), (ScreenHarness::wideWidth - 620) / 2 + 16.0);
        QCOMPARE(m_h.grab().pixelColor(10, 300), QColor(0xF2, 0xF2, 0xF7));
        QVERIFY(m_h.screenshot(u"about"_s));
        m_h.resize(ScreenHarness::narrowWidth);
        QTest::qWait(200);
        QVERIFY(m_h.screenshot(u"about"_s));
        m_h.resize(ScreenHarness::wideWidth);

        QString site = m_h.service().baseUrl().toString();
        while (site.endsWith(u'/'))
            site.chop(1);
        FakeUrlLauncher &browser = ScreenHarness::browser();
        browser.opened.clear();
        for (const char *row : {"about.website", "about.privacy", "about.terms", "about.contact"})
            QVERIFY(m_h.click(QString::fromLatin1(row)));
        QCOMPARE(browser.opened, (QList<QUrl>{QUrl(site), QUrl(site + u"/privacy.html"_s),
                                             QUrl(site + u"/terms.html"_s), QUrl(site + u"/contact.html"_s)}));

        // A browser that does not start changes nothing on the page.
        browser.result = false;
        QVERIFY(m_h.click(u"about.terms"_s));
        browser.result = true;
        QCOMPARE(browser.opened.size(), 5);

        // Back pops the page from the stack it is in, and does nothing when that stack has only its first page.
        m_pages.pushed = {PageRoute{}};
        m_pages.pops = 0;
        const int pops = 0;
        QVERIFY(m_h.click(u"about.back"_s));
        QCOMPARE(m_pages.pops, pops + 1);
        QVERIFY(m_h.click(u"about.back"_s));
        QCOMPARE(m_pages.pops, pops + 1);
    }

    void websiteRow()
    {
        QVERIFY(m_h.showInline(panelQml, {{u"appState"_s, QVariant::fromValue(m_h.state())}}));
        FakeUrlLauncher &browser = ScreenHarness::browser();
        browser.opened.clear();
        reveal(u"settings.website"_s);
        QVERIFY(m_h.click(u"settings.website"_s));
        QString site = m_h.service().baseUrl().toString();
        while (site.endsWith(u'/'))
            site.chop(1);
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(site)});
    }

    void updateCheck()
    {
        // The service has no update feed: the manual check ends in the error state and the row says so.
        QVERIFY(m_h.showInline(panelQml, {{u"appState"_s, QVariant::fromValue(m_h.state())}}));
        UpdateService *updates = UpdateService::instance();
        reveal(u"settings.updates"_s);
        QVERIFY(m_h.click(u"settings.updates"_s));
        QTRY_COMPARE_WITH_TIMEOUT(updates->state(), u"error"_s, 30000);
        const QString expected = updates->error().isEmpty() ? u"Could not check"_s : updates->error();
        QCOMPARE(text(m_h, u"settings.updates.subtitle"_s), expected);
    }

    void signOutThroughTheAlert()
    {
        QVERIFY(m_h.showInline(panelQml, {{u"appState"_s, QVariant::fromValue(m_h.state())}}));
        QVERIFY(!m_h.find(u"alert.box"_s));

        // The question as written, then Cancel: still signed in (a dismissed alert is the controller's table).
        reveal(u"settings.logout"_s);
        QVERIFY(m_h.click(u"settings.logout"_s));
        QTRY_VERIFY(m_h.find(u"alert.box"_s, true));
        QCOMPARE(text(m_h, u"alert.title"_s), u"Log out?"_s);
        QCOMPARE(text(m_h, u"alert.message"_s), u"You can log in again with your phone number, a QR or a link code."_s);
        QTest::qWait(800); // past the alert's fade-in
        QVERIFY(m_h.screenshot(u"settings-signout"_s));
        QVERIFY(m_h.click(u"alert.action0"_s));
        QTRY_VERIFY(!m_h.find(u"alert.box"_s, true));
        QTest::qWait(200);
        QCOMPARE(m_h.state()->sessionState()->stage(), AppState::AuthStage::LoggedIn);

        // The rows under the alert do not take taps while it is open.
        reveal(u"settings.logout"_s);
        QVERIFY(m_h.click(u"settings.logout"_s));
        QTRY_VERIFY(m_h.find(u"alert.box"_s, true));
        QTest::qWait(300);
        QVERIFY(m_h.click(u"settings.logout"_s));
        QTest::qWait(300);
        QCOMPARE(m_h.findAll(u"alert.box"_s).size(), 1);

        // Only the explicit yes signs out.
        QVERIFY(m_h.click(u"alert.action1"_s));
        QTRY_COMPARE(m_h.state()->sessionState()->stage(), AppState::AuthStage::LoggedOut);
        QTRY_VERIFY(!m_h.find(u"alert.box"_s, true));
    }

    void quitEndsTheWindow()
    {
        QVERIFY(m_h.showInline(panelQml, {{u"appState"_s, QVariant::fromValue(m_h.state())}}));
        FakeWindowControl &window = ScreenHarness::windowControl();
        QVERIFY(!window.destroyedState);
        reveal(u"settings.quit"_s);
        QVERIFY(m_h.click(u"settings.quit"_s));
        QTRY_VERIFY(window.destroyedState);
    }
};

QTEST_MAIN(SettingsScreensTest)
#include "tst_settings_screens.moc"
