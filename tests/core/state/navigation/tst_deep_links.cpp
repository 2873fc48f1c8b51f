// Opening chats from elsewhere against the development service: deep links, QR and pasted texts, a user id, a
// conversation id and the AI assistant.
#include "config/environment_config.h"
#include "support/app_state_fixture.h"
#include "core/state/ui_flags.h"
#include "core/system/url_router.h"
#include "navigation_fakes.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Lets the meta-type system carry this type, which test-data columns and QFETCH go through.
// openFromQr() returns it: empty when a chat was opened, otherwise a message.
Q_DECLARE_METATYPE(std::optional<QString>)

class DeepLinksTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    // Its state holds pointers to m_window and m_host, which are declared later and so destroyed
    // earlier. cleanup() therefore drops the session after each test, while both still exist.
    std::unique_ptr<SignedInFixture> m_session;
    RecordingWindow m_window;
    FakePageHost m_host;

    // Valid only while a session exists, so not between m_session.reset() and the next
    // signInAfresh().
    AppState *state() const { return m_session->state; }

    // The user names asked for through the by_username action. Tests compare the whole list, so it
    // shows a repeated or needless lookup as well as a missing one.
    QStringList lookups()
    {
        QStringList names;
        for (const QJsonValue r : m_session->received(u"users.php?action=by_username"_s))
            names.append(queryOf(r, u"username"_s));
        return names;
    }

    // Signs in, connects the fakes, and leaves both the window log and the service's record of
    // requests empty for the test. A failed check here returns from this helper only.
    void signIn()
    {
        QVERIFY(signInAfresh());
        state()->setWindow(&m_window);
        state()->navigation()->setPageHost(&m_host);
        m_window.log.clear();
        // The first list load of entering the app is not part of what the tests look at.
        QTRY_VERIFY(!m_session->received(u"conversations.php?action=list"_s).isEmpty());
        // Has to come after the wait above: cleared earlier, the record could still pick up the
        // first list request.
        m_service.control(u"received/clear"_s);
    }
    // Back to the seeded data, then a new client signed in as alice.
    bool signInAfresh()
    {
        // Destroys the old client before the data is reset. Assignment alone would keep it alive
        // until afterReset() had returned.
        m_session.reset();
        m_session = SignedInFixture::afterReset(m_service);
        return m_session && m_session->signIn();
    }

private Q_SLOTS:
    // If the service does not start, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(m_service.start()); }

    // Runs before each data row too. The host and the UiFlags singleton outlive a session, so
    // pages or an accent left by an earlier test must be cleared here.
    void init()
    {
        m_host.routes.clear();
        UiFlags::instance()->setWhatsAppAccent(false);
        signIn();
    }

    void cleanup() { m_session.reset(); }

    // front is true wherever a lookup is expected, even if no chat opens in the end; links that
    // are ignored leave the window alone.
    void handleUrl_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("lookups");
        QTest::addColumn<QString>("opens"); // whose direct chat gets selected; empty: none
        QTest::addColumn<bool>("front");

        QTest::newRow("chat") << u"kestrivel://chat/bob"_s << QStringList{u"bob"_s} << u"bob"_s << true;
        // The short "s" form works like "chat", and the name is looked up in lower case: "Bob" is
        // asked for as "bob".
        QTest::newRow("s") << u"kestrivel://s/Bob"_s << QStringList{u"bob"_s} << u"bob"_s << true;
        // With three slashes the host is empty and "chat" is part of the path; the link must still
        // give the same two parts.
        QTest::newRow("empty host") << u"kestrivel:///chat/bob"_s << QStringList{u"bob"_s} << u"bob"_s << true;
        QTest::newRow("upper-case scheme") << u"KESTRIVEL://chat/carol"_s << QStringList{u"carol"_s} << u"carol"_s
                                           << true;
        QTest::newRow("a new chat") << u"kestrivel://chat/dave"_s << QStringList{u"dave"_s} << u"dave"_s << true;
        // The name is decoded and then lower-cased: "Alice%20B" is looked up as "alice b". No such
        // user is found, so nothing is selected.
        QTest::newRow("encoded name") << u"kestrivel://chat/Alice%20B"_s << QStringList{u"alice b"_s} << QString()
                                      << true;
        QTest::newRow("unknown name") << u"kestrivel://chat/nobody"_s << QStringList{u"nobody"_s} << QString() << true;
        QTest::newRow("own name without a chat with oneself") << u"kestrivel://chat/alice"_s
                                                               << QStringList{u"alice"_s} << QString() << true;
        QTest::newRow("profile ignored") << u"kestrivel://profile/alice"_s << QStringList{} << QString() << false;
        QTest::newRow("fewer than two parts") << u"kestrivel://chat"_s << QStringList{} << QString() << false;
        QTest::newRow("other scheme") << u"https://example.com/chat/bob"_s << QStringList{} << QString() << false;
    }

    void handleUrl()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, lookups);
        QFETCH(QString, opens);
        QFETCH(bool, front);
        // Starts on another tab, so that the check for Chats at the end shows that handling the
        // link switched it.
        state()->navigation()->setTab(Navigation::Tab::Calls);
        QCoro::waitFor(state()->navigation()->handleUrl(link));
        // The fetched column hides the member function of the same name, hence this->.
        QCOMPARE(this->lookups(), lookups);
        // Asked only after the link was handled, because the chat with dave does not exist before
        // that. Zero stands for no selection on both sides of the comparison.
        const int expected = opens.isEmpty() ? 0 : m_session->directWith(opens);
        QCOMPARE(state()->navigation()->selectedId().value_or(0), expected);
        QCOMPARE(m_window.log.contains(u"front"_s), front);
        if (!lookups.isEmpty())
            QCOMPARE(state()->navigation()->tab(), Navigation::Tab::Chats);
    }

    void nameFoundBySearchWhenTheLookupFails()
    {
        // With the lookup answering 500, the name must go through the search action instead,
        // exactly once, and still end in bob's chat.
        m_service.control(u"fail"_s, {{u"path"_s, u"users.php?action=by_username"_s}, {u"status"_s, 500}});
        QCoro::waitFor(state()->navigation()->handleUrl(u"kestrivel://chat/bob"_s));
        const QJsonArray searches = m_session->received(u"users.php?action=search"_s);
        QCOMPARE(searches.size(), 1);
        QCOMPARE(queryOf(searches.first(), u"q"_s), u"bob"_s);
        QCOMPARE(state()->navigation()->selectedId(), std::optional<int>(m_session->directWith(u"bob"_s)));
    }

    void linksFromTheRouter()
    {
        // One pending before the app is entered, handled a moment after; one pushed while signed in.
        m_session.reset();
        // Pushed while there is no session, so the router has to keep the link until the next
        // client signs in.
        UrlRouter::instance()->push(u"kestrivel://chat/carol"_s);
        QVERIFY(signInAfresh());
        state()->setWindow(&m_window);
        // Retried, because the pending link is handled some time after sign-in, not within it.
        QTRY_COMPARE(lookups(), QStringList{u"carol"_s});
        UrlRouter::instance()->push(u"kestrivel://s/bob"_s);
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // comma inside the braces.
        QTRY_COMPARE(lookups(), (QStringList{u"carol"_s, u"bob"_s}));
        // The router is a singleton that outlives the session, so nothing may stay pending for the
        // next test's sign-in.
        UrlRouter::instance()->take();
    }

    void openFromQr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("result");
        QTest::addColumn<QString>("opens");
        const QString host = EnvironmentConfig::serviceHost();
        // Built from the configured host, so the row stays right when the configuration changes.
        QTest::newRow("profile link on the web host") << u"https://"_s + host + u"/bob"_s << std::optional<QString>()
                                                      << u"bob"_s;
        // The link is found inside surrounding white space, its host is not the service's own, and
        // the name ends before the query: "carol", not "carol?ref=qr".
        QTest::newRow("s link") << u"  see https://elsewhere.invalid/s/carol?ref=qr\n"_s << std::optional<QString>()
                                << u"carol"_s;
        QTest::newRow("chat link") << u"kestrivel://chat/bob"_s << std::optional<QString>() << u"bob"_s;
        QTest::newRow("bare name with @") << u"@bob"_s << std::optional<QString>() << u"bob"_s;
        QTest::newRow("bare name") << u" carol "_s << std::optional<QString>() << u"carol"_s;
        // Two characters are refused, while the three of "bob" above are accepted.
        QTest::newRow("too short") << u"ab"_s << std::optional<QString>(u"This is not a Kestrivel QR"_s) << QString();
        QTest::newRow("two words") << u"bob carol"_s << std::optional<QString>(u"This is not a Kestrivel QR"_s)
                                   << QString();
        // Three characters long like "bob", so it is the letter outside ASCII that gets it
        // refused, not the length.
        QTest::newRow("non-ASCII letters") << u"b\u00f6b"_s << std::optional<QString>(u"This is not a Kestrivel QR"_s)
                                           << QString();
        // A token in a link is taken as a device code whatever the host. The service does not know
        // this one, which gives the message about expiry rather than the one about a wrong QR.
        QTest::newRow("unknown device token") << u"https://x.invalid/link?token=abc123"_s
                                              << std::optional<QString>(u"This QR code has expired"_s) << QString();
    }

    void openFromQr()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, result);
        QFETCH(QString, opens);
        QCOMPARE(QCoro::waitFor(state()->navigation()->openFromQr(text)), result);
        const int expected = opens.isEmpty() ? 0 : m_session->directWith(opens);
        QCOMPARE(state()->navigation()->selectedId().value_or(0), expected);
    }

    void deviceTokenWinsOverAProfileLink()
    {
        // A second client, separate from the signed-in session, asks for the token, as a device
        // waiting to be linked would.
        ApiClient anonymous(m_service.baseUrl().toString() + u"/api"_s, nullptr);
        const ApiResult qr = QCoro::waitFor(anonymous.request(u"qr.php?action=generate"_s));
        const QString token = qr.value().value("token"_L1).toString();
        QVERIFY(!token.isEmpty());
        // One text with both a token link and a profile link that would open bob's chat on its
        // own. Only the token may be used: one scan, no lookup and no selection.
        const QString text = u"https://"_s + EnvironmentConfig::serviceHost() + u"/link?token="_s + token
                           + u" https://"_s + EnvironmentConfig::serviceHost() + u"/bob"_s;
        QCOMPARE(QCoro::waitFor(state()->navigation()->openFromQr(text)), std::optional<QString>(u"Device linked"_s));
        const QJsonArray scans = m_session->received(u"qr.php?action=scan"_s);
        QCOMPARE(scans.size(), 1);
        QCOMPARE(bodyOf(scans.first()).value("token"_L1).toString(), token);
        QVERIFY(lookups().isEmpty());
        QCOMPARE(state()->navigation()->selectedId(), std::nullopt);
    }

    void openDirect()
    {
        // Covers both paths in one session: bob already has a chat in the seeded data, dave does
        // not.
        const int bob = m_session->userId(u"bob"_s);
        const int dave = m_session->userId(u"dave"_s);
        state()->navigation()->setChannel(Navigation::Channel::WhatsApp);
        // Confirms that the accent is on first; otherwise the later check that openDirect() turned
        // it off would prove nothing.
        QVERIFY(UiFlags::instance()->whatsAppAccent());
        // An existing chat is selected without asking the service for one.
        QCOMPARE(QCoro::waitFor(state()->navigation()->openDirect(bob)), std::nullopt);
        QCOMPARE(state()->navigation()->channel(), Navigation::Channel::Kestrivel);
        QVERIFY(!UiFlags::instance()->whatsAppAccent());
        QCOMPARE(state()->navigation()->selectedId(), std::optional<int>(m_session->directWith(u"bob"_s)));
        QVERIFY(m_session->received(u"conversations.php?action=create_direct"_s).isEmpty());
        // A new one is made, the list reloaded and the chat selected.
        QCOMPARE(QCoro::waitFor(state()->navigation()->openDirect(dave)), std::nullopt);
        // Counts the requests of the whole test: none for bob, one for dave.
        QCOMPARE(m_session->received(u"conversations.php?action=create_direct"_s).size(), 1);
        QVERIFY(m_session->directWith(u"dave"_s) > 0);
        QCOMPARE(state()->navigation()->selectedId(), std::optional<int>(m_session->directWith(u"dave"_s)));
        QCOMPARE(state()->navigation()->tab(), Navigation::Tab::Chats);
    }

    // Each row is a fault for the create request and the message it must turn into: the service's
    // own error text, a general text when a successful answer has no id, or the connection text.
    void openDirectFailures_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("result");
        QTest::newRow("service error") << QJsonObject{{u"status"_s, 404}, {u"body"_s, QJsonObject{{u"error"_s, u"User not found"_s}}}}
                                       << u"User not found"_s;
        QTest::newRow("no conversation id") << QJsonObject{{u"status"_s, 200}, {u"body"_s, QJsonObject{{u"success"_s, true}}}}
                                            << u"Could not open this chat"_s;
        // Twice: the network stack sends a request again once when a kept-alive connection closes under it.
        QTest::newRow("connection dropped") << QJsonObject{{u"drop"_s, true}, {u"times"_s, 2}}
                                            << u"No connection. Check your internet."_s;
    }

    void openDirectFailures()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, result);
        // The path is the same for each row, so it is added here instead of in the data.
        fault.insert(u"path"_s, u"conversations.php?action=create_direct"_s);
        m_service.control(u"fail"_s, fault);
        // dave, because an existing chat such as bob's would be selected without the create
        // request, and the fault would never be met.
        const int dave = m_session->userId(u"dave"_s);
        QCOMPARE(QCoro::waitFor(state()->navigation()->openDirect(dave)), std::optional<QString>(result));
        QCOMPARE(state()->navigation()->selectedId(), std::nullopt);
    }

    void openAiBot()
    {
        // Puts a page above the first one, so that the empty stack at the end shows that opening
        // the bot closed it.
        m_host.routes.append(PageRoute{});
        QCOMPARE(QCoro::waitFor(state()->navigation()->openAiBot()), std::nullopt);
        QCOMPARE(m_session->received(u"ai.php?action=setup_bot"_s).size(), 1);
        QCOMPARE(state()->navigation()->selectedId(), std::optional<int>(m_session->directWith(u"kestrivel_ai"_s)));
        QVERIFY(m_host.routes.isEmpty());
    }

    void openAiBotFailure()
    {
        // Dropped twice for the same reason as in openDirectFailures_data(): a single drop could
        // be hidden by the network stack's own repeat.
        m_service.control(u"fail"_s, {{u"path"_s, u"ai.php?action=setup_bot"_s}, {u"drop"_s, true}, {u"times"_s, 2}});
        QCOMPARE(QCoro::waitFor(state()->navigation()->openAiBot()), std::optional<QString>(u"No connection. Check your internet."_s));
    }

    void openConversationPicksTheChannel()
    {
        // Asks the service directly for the WhatsApp chats, to find an id without relying on the
        // state under test.
        const QJsonObject wa = m_session->ask(u"conversations.php?action=list"_s, {{u"channel"_s, u"whatsapp"_s}});
        int waId = 0;
        for (const QJsonValue v : wa.value("conversations"_L1).toArray()) {
            // Skips groups; if several chats remain, the last one is used.
            if (v.toObject().value("type"_L1).toString() != u"group")
                waId = v.toObject().value("id"_L1).toInt();
        }
        QVERIFY(waId > 0);
        // The lists must know the WhatsApp chat before it can be told apart.
        state()->navigation()->setChannel(Navigation::Channel::WhatsApp);
        // Switching the channel does not fill the list at once, so this waits until the store
        // holds the chat.
        QTRY_VERIFY(std::any_of(state()->store()->waChats().cbegin(), state()->store()->waChats().cend(),
                                [waId](const Conv &c) { return c.id == waId; }));
        // Back to the other channel, so that openConversation() has to make the switch to WhatsApp
        // itself.
        state()->navigation()->setChannel(Navigation::Channel::Kestrivel);
        m_host.routes.append(PageRoute{});
        QCoro::waitFor(state()->navigation()->openConversation(waId));
        QCOMPARE(state()->navigation()->channel(), Navigation::Channel::WhatsApp);
        QVERIFY(UiFlags::instance()->whatsAppAccent());
        QCOMPARE(state()->navigation()->selectedId(), std::optional<int>(waId));
        QVERIFY(m_host.routes.isEmpty());
        // The opposite direction: an ordinary chat must bring back the Kestrivel channel and turn
        // the accent off again.
        const int bobChat = m_session->directWith(u"bob"_s);
        QCoro::waitFor(state()->navigation()->openConversation(bobChat));
        QCOMPARE(state()->navigation()->channel(), Navigation::Channel::Kestrivel);
        QVERIFY(!UiFlags::instance()->whatsAppAccent());
        QCOMPARE(state()->navigation()->selectedId(), std::optional<int>(bobChat));
    }
};

// No display is needed, but a QCoreApplication is: the waits and network requests above depend on
// its event loop.
QTEST_GUILESS_MAIN(DeepLinksTest)
#include "tst_deep_links.moc"
