// Selection and navigation of AppState: tab, channel, filter, information panel, the page stack, the Escape key,
// and the pure rules of deep links and the WhatsApp caller lookup.
#include "core/calls/call_controller.h"
#include "support/app_state_fixture.h"
#include "core/system/update_service.h"
#include "core/state/ui_flags.h"
#include "core/state/wa_peer.h"
#include "navigation_fakes.h"
#include "support/scripted_http_server.h"

#include <QCoroTask>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

// Drives an AppState through tab, channel, page, Escape and deep-link steps and checks the
// signals, page routes and HTTP requests that follow. init() wires a new state to a scripted local
// server, a fake page stack and a recording window; tests that need an account then call signIn().
// Navigation's own signals are checked right after a call, while AppState::changed arrives later
// and has to be waited for. UiFlags and UpdateService are process-wide, so what one test leaves in
// them reaches the next unless it is reset. Name and number rules run from data tables, one with a
// std::optional<QString> column, hence the metatype.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A window that counts the Escape presses that reach it, i.e. that the application's handler left alone. With
// `claims` set, its focused element accepts the key's ShortcutOverride, as an open menu or dialog does.
class KeyWindow : public QWindow
{
public:
    // Counts presses only: a release is dispatched to keyReleaseEvent, so one that reaches the
    // window leaves this at 0.
    int escapes = 0;
    bool claims = false;

protected:
    bool event(QEvent *event) override
    {
        // QWindow has no separate handler for ShortcutOverride, so it is caught in event().
        // sendEscape() sends none itself, so `claims` matters only when the application's handler
        // asks the window with one.
        if (event->type() == QEvent::ShortcutOverride && claims
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // The accepted flag is the answer that the sender of the override reads back.
            event->accept();
            return true;
        }
        return QWindow::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
    }
};

// Sends one Escape key event through the application, as the platform delivers it to the window.
void sendEscape(QWindow &window, QEvent::Type type = QEvent::KeyPress, bool autoRepeat = false)
{
    QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, QString(), autoRepeat);
    // sendEvent() is synchronous and runs the application's event filters before the window gets
    // the key, so a test can check the effect on its next line.
    QCoreApplication::sendEvent(&window, &event);
}

Conv conv(int id, const QString &title, const QString &phone, const QString &username = {},
          const QString &type = u"direct"_s)
{
    Conv c;
    c.id = id;
    c.title = title;
    c.phone = phone;
    c.username = username;
    c.type = type;
    // The id makes each avatar distinct, e.g. id 12 ends in a12.png. It is set for every entry, so
    // waPeer() can expect an avatar whenever a name is found.
    c.avatar = u"https://host.invalid/a"_s + QString::number(id) + u".png"_s;
    return c;
}

// A window that notes, when the hooks are installed, what entering the app had already done.
class HookOrderWindow : public RecordingWindow
{
public:
    std::function<void()> onHooked;
    void setOnBlur(std::function<void()> callback) override
    {
        // The base class stores the callback first, because the test checks window.onBlur after
        // signing in.
        RecordingWindow::setOnBlur(std::move(callback));
        if (onHooked)
            onHooked();
    }
};

} // namespace

// Qt Test runs init() and cleanup() around every row of a data-driven test too, so each row starts
// with its own server, state, window and page stack.
class NavigationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<AppStateFixture> m_fx;
    // Comes from m_fx->create() and is not deleted here; init() replaces it, and it must not be
    // used once cleanup() has reset the fixture.
    AppState *m_state = nullptr;
    std::unique_ptr<RecordingWindow> m_window;
    std::unique_ptr<FakePageHost> m_host;

    // Counts everything received since init(), including what signing in asked for. A test
    // interested in one step takes the count before it and compares the difference.
    qsizetype requestsTo(const QByteArray &target) const { return m_server->requestsTo(target).size(); }

    // Signed in as user 7, with the page stack and the recording window in place.
    void signIn()
    {
        // Has to be stored before init() of the state, which picks the session up from there. The
        // id 7 is relied on by hooksFollowTheCallControllers() and the deep-link test.
        m_fx->storeSession(u"tok-1"_s, u"{\"id\":7,\"display_name\":\"Ann\",\"username\":\"ann\"}"_s);
        QCoro::waitFor(m_state->init());
        QCOMPARE(m_state->sessionState()->stage(), AppState::AuthStage::LoggedIn);
        // The Escape handler may go in after init() has completed. Without this wait an Escape
        // test could send its key before anything listens for it.
        QTRY_VERIFY(m_state->escHooked());
    }

    // Starts a page that is not awaited; it stays pushed until the test closes it.
    void pushPage() { m_state->navigation()->openPage(QVariant(u"page"_s)); }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<ScriptedHttpServer>();
        // The server must be listening before its origin is handed to the fixture on the way to
        // creating the state.
        QVERIFY(m_server->listen());
        // Requests a test does not script get an immediate error reply, so background loading ends
        // quickly and cannot pass for a successful answer.
        m_server->setFallback(ScriptedHttpServer::Reply::json(500, "{\"error\":\"unscripted\"}"));
        m_fx = std::make_unique<AppStateFixture>(m_server->origin());
        m_state = m_fx->create();
        m_window = std::make_unique<RecordingWindow>();
        m_host = std::make_unique<FakePageHost>();
        // Set before any sign-in, because entering the app installs its hooks on the window that
        // is current at that moment.
        m_state->setWindow(m_window.get());
        m_state->navigation()->setPageHost(m_host.get());
        // The photo viewer row of escapeIsLeftAlone() leaves this flag on. If it stayed on, the
        // rows after it would pass for the wrong reason and the tests that expect Escape to work
        // would fail.
        UiFlags::instance()->setImageViewerOpen(false);
        UiFlags::instance()->setWhatsAppAccent(false);
    }

    void cleanup()
    {
        // The fixture goes first, while the page host, window and server that the state was
        // pointed at still exist.
        m_fx.reset();
        m_host.reset();
        m_window.reset();
        m_server.reset();
    }

    void setTabClosesPagesAndNotifiesOnlyOnChange()
    {
        pushPage();
        pushPage();
        QSignalSpy changed(m_state, &AppState::changed);
        QSignalSpy tabs(m_state->navigation(), &Navigation::tabChanged);
        // Chats is already the current tab, so this is no change and gives no signal, yet both
        // pages are closed.
        m_state->navigation()->setTab(Navigation::Tab::Chats);
        QVERIFY(m_host->routes.isEmpty());
        // `changed` is delivered through the event loop, so its absence means something only after
        // the loop has had time to run.
        QTest::qWait(20);
        QCOMPARE(tabs.size(), 0);
        QCOMPARE(changed.size(), 0);
        pushPage();
        m_state->navigation()->setTab(Navigation::Tab::Calls);
        QVERIFY(m_host->routes.isEmpty());
        QCOMPARE(m_state->navigation()->tab(), Navigation::Tab::Calls);
        QCOMPARE(tabs.size(), 1);
        QTRY_COMPARE(changed.size(), 1);
    }

    void setFilterShowsTheChatsAndKeepsPages()
    {
        // Must precede pushPage(), since setTab() closes pages; the other way round no route would
        // be left for the check below.
        m_state->navigation()->setTab(Navigation::Tab::Settings);
        pushPage();
        QSignalSpy changed(m_state, &AppState::changed);
        m_state->navigation()->setFilter(Navigation::Filter::Unread);
        QCOMPARE(m_state->navigation()->filter(), Navigation::Filter::Unread);
        QCOMPARE(m_state->navigation()->tab(), Navigation::Tab::Chats);
        QCOMPARE(m_host->routes.size(), 1);
        // setTab() and setFilter() ran without returning to the event loop, so their deferred
        // notices arrive as one.
        QTRY_COMPARE(changed.size(), 1);
    }

    void setChannelSetsTheAccentInTheSameStep()
    {
        signIn();
        // The server has no conversation 5 to offer; the id is selected all the same, which is
        // enough to see whether a channel switch clears it.
        QCoro::waitFor(m_state->store()->select(5));
        QSignalSpy channels(m_state->navigation(), &Navigation::channelChanged);
        // Choosing the current channel again does nothing: no signal, and the selection stays.
        m_state->navigation()->setChannel(Navigation::Channel::Kestrivel);
        QCOMPARE(channels.size(), 0);
        QCOMPARE(m_state->navigation()->selectedId(), std::optional<int>(5));

        bool accentWhenNotified = false;
        // The accent is read inside the signal, which proves that it was set before listeners were
        // told. The lambda refers to a local variable, so the single-shot connection keeps a later
        // channelChanged from writing to it after the test has returned.
        connect(m_state->navigation(), &Navigation::channelChanged, this,
                [&] { accentWhenNotified = UiFlags::instance()->whatsAppAccent(); }, Qt::SingleShotConnection);
        // Taken after signing in, so that only the request caused by the switch is counted.
        const qsizetype statusBefore = requestsTo("whatsapp-connection.php?action=status");
        m_state->navigation()->setChannel(Navigation::Channel::WhatsApp);
        QCOMPARE(m_state->navigation()->channel(), Navigation::Channel::WhatsApp);
        QVERIFY(accentWhenNotified);
        QCOMPARE(m_state->navigation()->selectedId(), std::nullopt);
        // The WhatsApp list and the link status are asked for without waiting.
        QTRY_COMPARE(requestsTo("whatsapp-connection.php?action=status"), statusBefore + 1);
        // The query is parsed instead of compared as text, so the position of the channel
        // parameter does not matter. The search is repeated until such a request has arrived.
        QTRY_VERIFY(std::any_of(m_server->requests().cbegin(), m_server->requests().cend(), [](const auto &r) {
            return r.path() == "/api/conversations.php"
                && QUrlQuery(QString::fromUtf8(r.query())).queryItemValue(u"channel"_s) == u"whatsapp";
        }));

        m_state->navigation()->setChannel(Navigation::Channel::Kestrivel);
        QVERIFY(!UiFlags::instance()->whatsAppAccent());
    }

    void signOutTurnsTheAccentOff()
    {
        signIn();
        m_state->navigation()->setChannel(Navigation::Channel::WhatsApp);
        QVERIFY(UiFlags::instance()->whatsAppAccent());
        QCoro::waitFor(m_state->logout());
        // Signing out also returns to the default channel, so the accent and the channel stay in
        // step.
        QCOMPARE(m_state->navigation()->channel(), Navigation::Channel::Kestrivel);
        QVERIFY(!UiFlags::instance()->whatsAppAccent());
    }

    void infoPanel()
    {
        QSignalSpy changed(m_state, &AppState::changed);
        QSignalSpy panel(m_state->navigation(), &Navigation::infoOpenChanged);
        // Closing a panel that is already closed must be silent; the wait below gives a deferred
        // notice the chance to show up.
        m_state->navigation()->closeInfo();
        QTest::qWait(20);
        QCOMPARE(panel.size(), 0);
        QCOMPARE(changed.size(), 0);
        m_state->navigation()->toggleInfo();
        QVERIFY(m_state->navigation()->infoOpen());
        m_state->navigation()->closeInfo();
        QVERIFY(!m_state->navigation()->infoOpen());
        // One signal for opening and one for closing, both emitted directly, unlike the merged
        // `changed` below.
        QCOMPARE(panel.size(), 2);
        QTRY_COMPARE(changed.size(), 1); // both in one turn
    }

    void openPageGivesThePagesResult()
    {
        auto task = m_state->navigation()->openPageAs<int>(QVariant(u"composer"_s));
        // The task starts running when it is called, so the route is already pushed although
        // nothing has awaited it yet.
        QCOMPARE(m_host->routes.size(), 1);
        const PageRoute route = m_host->routes.first();
        QCOMPARE(route.page, QVariant(u"composer"_s));
        // The call passed no colour, so this is the default background. rgba() puts alpha first:
        // FF is opaque, then F2, F3 and F7 for red, green and blue.
        QCOMPARE(route.background.rgba(), 0xFFF2F3F7u);
        QCOMPARE(route.forward, std::chrono::milliseconds(340));
        QCOMPARE(route.reverse, std::chrono::milliseconds(240));
        m_host->finish(42);
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<int>(42));
    }

    void openPageWithoutAValue_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("back") << u"pop"_s;
        QTest::newRow("closePages") << u"closePages"_s;
        QTest::newRow("stack goes away") << u"destroy"_s;
        QTest::newRow("no stack") << u"none"_s;
    }

    void openPageWithoutAValue()
    {
        QFETCH(QString, how);
        // The host is removed before the page is opened, so in this row there is nothing to push
        // to and the task has to end by itself.
        if (how == u"none")
            m_state->navigation()->setPageHost(nullptr);
        auto task = m_state->navigation()->openPage(QVariant(u"page"_s), QColor(Qt::black));
        if (how == u"pop")
            m_host->pop();
        else if (how == u"closePages")
            m_state->navigation()->closePages();
        else if (how == u"destroy")
            m_host.reset();
        // Every way of losing the page must complete the task. One left pending would block here
        // instead of failing the comparison.
        QCOMPARE(QCoro::waitFor(std::move(task)), std::nullopt);
    }

    void clearSelectionClosesOneThingAtATime()
    {
        signIn();
        QCoro::waitFor(m_state->store()->select(5));
        m_state->navigation()->toggleInfo();
        pushPage();
        QSignalSpy panel(m_state->navigation(), &Navigation::infoOpenChanged);
        QSignalSpy selection(m_state->navigation(), &Navigation::selectedIdChanged);
        // Three calls are needed to undo the three things set up above: the page first, then the
        // panel, then the selection.
        m_state->navigation()->clearSelection();
        QVERIFY(m_host->routes.isEmpty());
        QCOMPARE(panel.size() + selection.size(), 0); // closing a page changes neither
        m_state->navigation()->clearSelection();
        QVERIFY(!m_state->navigation()->infoOpen());
        QCOMPARE(m_state->navigation()->selectedId(), std::optional<int>(5));
        QCOMPARE(panel.size(), 1);
        m_state->navigation()->clearSelection();
        QCOMPARE(m_state->navigation()->selectedId(), std::nullopt);
        QCOMPARE(selection.size(), 1);
        // Still 1 from the second call: clearing the selection does not report the already closed
        // panel again.
        QCOMPARE(panel.size(), 1);
    }

    void escapeClosesPageThenPanelThenSelection()
    {
        signIn();
        QCoro::waitFor(m_state->store()->select(5));
        m_state->navigation()->toggleInfo();
        pushPage();
        // This is not the window given to setWindow(). Escape works on it all the same, because
        // the handler acts on keys of the whole application.
        KeyWindow window;
        sendEscape(window);
        QVERIFY(m_host->routes.isEmpty());
        QVERIFY(m_state->navigation()->infoOpen());
        sendEscape(window);
        QVERIFY(!m_state->navigation()->infoOpen());
        QCOMPARE(m_state->navigation()->selectedId(), std::optional<int>(5));
        sendEscape(window);
        QCOMPARE(m_state->navigation()->selectedId(), std::nullopt);
        // The three presses that closed something were consumed; none reached the window.
        QCOMPARE(window.escapes, 0);
        sendEscape(window); // nothing left: the key goes on to the window
        QCOMPARE(window.escapes, 1);
    }

    void escapeIsLeftAlone_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("compact call window") << u"callMode"_s;
        QTest::newRow("photo viewer open") << u"viewer"_s;
        QTest::newRow("signed out") << u"signedOut"_s;
        QTest::newRow("key repeat") << u"repeat"_s;
        QTest::newRow("key release") << u"release"_s;
        QTest::newRow("claimed by the focused element") << u"claimed"_s;
    }

    void escapeIsLeftAlone()
    {
        QFETCH(QString, when);
        signIn();
        pushPage();
        KeyWindow window;
        QEvent::Type type = QEvent::KeyPress;
        bool repeat = false;
        // Each row puts one obstacle in the way. The final branch serves "release", the only row
        // not named in the chain.
        if (when == u"callMode")
            m_window->callMode = true;
        else if (when == u"viewer")
            UiFlags::instance()->setImageViewerOpen(true);
        else if (when == u"signedOut")
            QCoro::waitFor(m_state->logout());
        else if (when == u"repeat")
            repeat = true;
        else if (when == u"claimed")
            window.claims = true;
        else
            type = QEvent::KeyRelease;
        sendEscape(window, type, repeat);
        // The page survives in every row, including the signed-out one, so logout() itself must
        // not close pages.
        QCOMPARE(m_host->routes.size(), 1);
        // A press that is left alone arrives at the window and counts 1. A release arrives too,
        // but KeyWindow does not count it, so 0 is expected.
        QCOMPARE(window.escapes, type == QEvent::KeyPress ? 1 : 0);
    }

    void escapeHandlerIsInstalledOnce()
    {
        signIn();
        QCoro::waitFor(m_state->logout());
        signIn();
        // Two pages make a double reaction visible: one press leaves 1 page, whereas a press
        // handled twice would leave 0.
        pushPage();
        pushPage();
        KeyWindow window;
        sendEscape(window);
        QCOMPARE(m_host->routes.size(), 1);
    }

    void windowHooksAreInstalled()
    {
        signIn();
        QVERIFY(m_window->onChanged);
        QVERIFY(m_window->onBlur);
        QSignalSpy changed(m_state, &AppState::changed);
        // Called by hand, as the window would do when its own state changes; the state must pass
        // it on as `changed`.
        m_window->onChanged();
        QTRY_COMPARE(changed.size(), 1);
        m_window->onBlur(); // no call: the window stays as it is
        QCOMPARE(m_window->log, QStringList{});
    }

    // Entering the app configures the call controllers and gives the update service its gate before the window
    // hooks go in, so the first blur or Escape already finds them in place.
    void hooksFollowTheCallControllers()
    {
        HookOrderWindow window;
        // -1 is no user id, so it shows that the hook did not run at all.
        int callsConfiguredAs = -1;
        bool updateGateSet = false;
        // The service outlives single tests, so a gate set by an earlier sign-in would make
        // updateGateSet true without proving any order.
        UpdateService::instance()->canInstall = nullptr;
        window.onHooked = [&] {
            callsConfiguredAs = m_state->calls()->myId();
            updateGateSet = bool(UpdateService::instance()->canInstall);
        };
        // Replaces the window from init() before signing in, since the hooks go to whichever
        // window is set then.
        m_state->setWindow(&window);
        signIn();
        QVERIFY(window.onBlur);
        QCOMPARE(callsConfiguredAs, 7);
        QVERIFY(updateGateSet);
        // `window` is a local and ends before cleanup() resets the state, so the state is pointed
        // back at the member window first.
        m_state->setWindow(m_window.get());
    }

    void deepLinkToOwnNameSelectsTheChatWithOneself()
    {
        auto reply = [](const QByteArray &path, const char *body) {
            // Single quotes become double quotes to keep the JSON below readable; the bodies
            // therefore cannot contain an apostrophe.
            ScriptedHttpServer::Reply r = ScriptedHttpServer::Reply::json(200, QByteArray(body).replace('\'', '"'));
            r.path = path;
            return r;
        };
        // Queued before signIn(), which triggers the loading of the list. Chat 4 is with user 3;
        // chat 9 is with user 7, the signed-in user, and is the one the link must find.
        m_server->enqueue(reply("/api/conversations.php",
                                "{'conversations':[{'id':4,'type':'direct','other_user':{'id':3,'username':'cy'}},"
                                "{'id':9,'type':'direct','other_user':{'id':7,'username':'ann'}}]}"));
        m_server->enqueue(reply("/api/users.php", "{'user':{'id':7,'username':'ann'}}"));
        signIn();
        // Without both chats loaded, the link would be handled against an incomplete list and
        // could not find chat 9.
        QTRY_COMPARE(m_state->store()->chats().size(), 2);
        QCoro::waitFor(m_state->navigation()->handleUrl(u"kestrivel://chat/Ann"_s));
        QCOMPARE(m_state->navigation()->selectedId(), std::optional<int>(9));
        QCOMPARE(m_window->log, QStringList{u"front"_s});
        // The existing chat was used, so no new one was requested.
        QCOMPARE(requestsTo("conversations.php?action=create_direct"), 0);
    }

    void deepLinkName_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<std::optional<QString>>("name");
        // An empty optional means that the link is not for a chat and is ignored, which differs
        // from a link with an empty name.
        const std::optional<QString> ignored;
        QTest::newRow("chat") << u"kestrivel://chat/Bob"_s << std::optional<QString>(u"bob"_s);
        QTest::newRow("s") << u"kestrivel://s/bob"_s << std::optional<QString>(u"bob"_s);
        // With no host, both parts come from the path: "chat", then "bob".
        QTest::newRow("empty host") << u"kestrivel:///chat/bob"_s << std::optional<QString>(u"bob"_s);
        QTest::newRow("upper-case scheme") << u"KESTRIVEL://chat/bob"_s << std::optional<QString>(u"bob"_s);
        QTest::newRow("upper-case host") << u"kestrivel://CHAT/bob"_s << std::optional<QString>(u"bob"_s);
        // Decoding comes with lower-casing: "Alice%20B" gives "alice b".
        QTest::newRow("percent-encoded") << u"kestrivel://chat/Alice%20B"_s << std::optional<QString>(u"alice b"_s);
        QTest::newRow("extra parts") << u"kestrivel://chat/bob/more"_s << std::optional<QString>(u"bob"_s);
        QTest::newRow("empty segments left out") << u"kestrivel:///chat//bob"_s << std::optional<QString>(u"bob"_s);
        QTest::newRow("profile") << u"kestrivel://profile/alice"_s << ignored;
        // Upper case is accepted in the host, as in the row with CHAT, because URL hosts ignore
        // case. A path keeps its case, so "Chat" is not recognised here.
        QTest::newRow("upper-case path word") << u"kestrivel:///Chat/bob"_s << ignored;
        QTest::newRow("one part") << u"kestrivel://chat"_s << ignored;
        QTest::newRow("one part, slash") << u"kestrivel://chat/"_s << ignored;
        QTest::newRow("other scheme") << u"https://kestrivel.net/chat/bob"_s << ignored;
        QTest::newRow("no scheme") << u"chat/bob"_s << ignored;
    }

    void deepLinkName()
    {
        QFETCH(QString, link);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(Navigation::deepLinkName(link), name);
    }

    void waPhoneOf_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("digits");
        // Marks and spaces are dropped, leaving 12 digits.
        QTest::newRow("phone with marks") << u"+92 300-1234567"_s << QString() << u"923001234567"_s;
        // Three digits are too few for a number, so the digits in the user name are used instead.
        QTest::newRow("short phone, shadow name") << u"123"_s << u"wa_923001234567"_s << u"923001234567"_s;
        QTest::newRow("shadow name without underscore") << QString() << u"wa15557770001"_s << u"15557770001"_s;
        // 7 digits are refused here and 16 in the next row, so a name has to hold a number of
        // plausible length between the two.
        QTest::newRow("shadow name too short") << QString() << u"wa_1234567"_s << QString();
        QTest::newRow("shadow name too long") << QString() << u"wa_1234567890123456"_s << QString();
        QTest::newRow("shadow name with a suffix") << QString() << u"wa_923001234567x"_s << QString();
        // Guards the end of the match: in a regular expression, "$" would also match before a
        // final line end.
        QTest::newRow("shadow name with a line end") << QString() << u"wa_923001234567\n"_s << QString();
        // Nine digits would be enough by count, but only ASCII digits qualify; QChar::isDigit()
        // would accept these as well.
        QTest::newRow("non-ASCII digits") << u"\u0669\u0662\u0663\u0660\u0660\u0661\u0662\u0663\u0664"_s
                                          << u"wa_\u0669\u0662\u0663\u0660\u0660\u0661\u0662\u0663\u0664"_s << QString();
        QTest::newRow("ordinary name") << QString() << u"alice"_s << QString();
    }

    void waPhoneOf()
    {
        QFETCH(QString, phone);
        QFETCH(QString, username);
        QFETCH(QString, digits);
        // The leading :: is needed because the test slot of the same name hides the free function.
        QCOMPARE(::waPhoneOf(conv(1, u"x"_s, phone, username)), digits);
    }

    void waPeer_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        // 923001234567 and the stored 03001234567 differ at the front but share their last ten
        // digits, 3001234567, so country code and leading zero do not prevent the match.
        QTest::newRow("full number, national phone") << u"+92 300 1234567"_s << u"Zara"_s;
        QTest::newRow("8 digits match the end of a longer phone") << u"01234567"_s << u"Zara"_s;
        QTest::newRow("WhatsApp list before the own list") << u"15557770001"_s << u"Omar (WhatsApp)"_s;
        // These digits do end Zara's phone, but seven are too few to identify anyone.
        QTest::newRow("fewer than 8 digits") << u"1234567"_s << QString();
        QTest::newRow("groups left out") << u"+44 7700 900123"_s << QString();
        // Equal to the phone of contact 3 digit for digit, and still no match: the stored phone
        // must be longer than 8 digits.
        QTest::newRow("phone of 8 digits is too short to match") << u"8888 7777"_s << QString();
        QTest::newRow("shadow user name") << u"+49 151 2345 6789"_s << u"Lena"_s;
        QTest::newRow("unknown") << u"+33 6 12 34 56 78"_s << QString();
    }

    void waPeer()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        // The phone of "Family" is the very number looked up in the groups row, so only its type
        // keeps it out. 15557770001 is in both lists under different names, which shows which list
        // is searched first.
        const QList<Conv> wa{conv(11, u"Family"_s, u"447700900123"_s, {}, u"group"_s),
                             conv(12, u"Omar (WhatsApp)"_s, u"15557770001"_s),
                             conv(13, u"Lena"_s, QString(), u"wa_4915123456789"_s)};
        const QList<Conv> own{conv(1, u"Zara"_s, u"0300 1234567"_s), conv(2, u"Omar"_s, u"15557770001"_s),
                              conv(3, u"Eight"_s, u"88887777"_s)};
        const auto [found, avatar] = waPeerIn(wa, own, number);
        QCOMPARE(found, name);
        // Name and avatar come together: a miss gives an empty name and no avatar.
        QCOMPARE(avatar.has_value(), !name.isEmpty());
    }
};

// The tests create QWindow objects, which need a GUI application, so the GUI-less main would not
// do here.
QTEST_MAIN(NavigationTest)
#include "tst_navigation.moc"
