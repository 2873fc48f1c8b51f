// Every way of signing in, end to end against the development service; then restart and sign-out.
#include "support/app_state_fixture.h"
#include "core/lan/lan_service.h"
#include "support/dev_service.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Stage = AppState::AuthStage;

// Signs an AppState in by one-time code, browser, QR code and link code against a service that is
// started once for the whole class. Before each test init() resets that service and builds a new
// fixture, whose latest state m_state points to. The sign-in helpers play both sides: they call
// the app's session state and, through the service's control requests, act as the phone, browser
// or other device. The main test then checks the signed-in state, creates a second AppState on the
// same store to stand for a restart, signs out, and creates a third one that must start signed
// out.
class AppStateDevServiceTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    std::unique_ptr<AppStateFixture> m_fx;
    AppState *m_state = nullptr;

    QString serviceUrl() const
    {
        QString url = m_service.baseUrl().toString();
        while (url.endsWith(u'/'))
            url.chop(1);
        return url;
    }

    // For steps where only success matters. Where a value or an error text of the reply is needed,
    // the tests call m_service.control() directly.
    bool control(const QString &path, const QJsonObject &body = {}) { return m_service.controlOk(path, body); }

    // Requests other than the realtime connections, which reconnect by themselves.
    qsizetype singleRequests()
    {
        // Counts over everything the service has logged, so only the difference between two calls
        // says something. Without the exclusions a reconnect between the two calls would look like
        // a request made by sign-out.
        const QJsonArray all = m_service.received();
        return std::count_if(all.begin(), all.end(), [](const QJsonValue &entry) {
            const QString path = entry[u"path"_s].toString();
            return entry[u"method"_s].toString() != u"WS" && !path.contains(u"sse.php"_s) && !path.contains(u"realtime"_s);
        });
    }

    // Waits for a QR poll while the phone scans the code.
    QString pollWhileScanning(const QString &token, const QString &user)
    {
        // The task begins to run at this call and is awaited only at the end, so the scan arrives
        // during the long poll and not before it.
        auto poll = m_state->sessionState()->qrPoll(token);
        m_service.control(u"qr/scan"_s, {{u"token"_s, token}, {u"user"_s, user}});
        return QCoro::waitFor(std::move(poll));
    }

    void signInByOneTimeCode()
    {
        const QString phone = u"+1 555 000 0001"_s;
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->sendOtp(phone, u"whatsapp"_s)), std::nullopt);
        const QString code = m_service.control(u"otp"_s, {{u"phone"_s, phone}}).value(u"code"_s).toString();
        QVERIFY(!code.isEmpty());
        // Must differ from the real code even if that happens to be 000000; then 111111 is taken.
        const QString wrong = code == u"000000"_s ? u"111111"_s : u"000000"_s;
        // The wrong code goes first, which also shows that a failed attempt does not use up the
        // right one.
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->verifyOtp(phone, wrong)), std::optional<QString>(u"Invalid code"_s));
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->verifyOtp(phone, code)), std::nullopt);
    }

    void signInByBrowser()
    {
        QCoro::waitFor(m_state->sessionState()->startBrowserLogin());
        QCOMPARE(m_state->sessionState()->stage(), Stage::WaitingBrowser);
        QCOMPARE(m_fx->browser.opened.size(), 1);
        QVERIFY(m_fx->browser.opened.first().toString().startsWith(serviceUrl() + u"/desktop-login?r="_s));
        // Approval waits until a poll has reached the service, so the sign-in has to come from the
        // running polling.
        QTRY_VERIFY(!m_service.received(u"desktop-login.php?action=poll"_s).isEmpty());
        QVERIFY(control(u"desktop-login/approve"_s, {{u"user"_s, u"alice"_s}}));
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
    }

    void signInByQrCode()
    {
        const auto generated = QCoro::waitFor(m_state->sessionState()->qrGenerate());
        QVERIFY(generated);
        const QString token = generated->token;
        QVERIFY(!token.isEmpty());
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->qrPoll(token)), u"pending"_s); // nobody scanned within the long poll
        // "scanned" already means signed in: the caller compares the stage straight afterwards,
        // without waiting.
        QCOMPARE(pollWhileScanning(token, u"alice"_s), u"scanned"_s);
    }

    void signInByLinkCode()
    {
        const QString code = m_service.control(u"link/generate"_s, {{u"user"_s, u"alice"_s}}).value(u"code"_s).toString();
        QVERIFY(!code.isEmpty());
        // No error means only that the code was accepted. The sign-in stays "pending" until the
        // other side responds.
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->codeRedeem(code)), std::nullopt);
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->codePoll()), u"pending"_s);
        QVERIFY(control(u"link/respond"_s, {{u"approve"_s, true}}));
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->codePoll()), u"approved"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
    }

    void init()
    {
        QVERIFY(control(u"reset"_s));
        // Keeps the poll that nobody answers short, yet leaves pollWhileScanning() time to post
        // its scan within it.
        QVERIFY(control(u"config"_s, {{u"qr_long_poll_seconds"_s, 0.3}}));
        m_fx = std::make_unique<AppStateFixture>(serviceUrl());
        AppState::Timings timings = fastTimings();
        // An approval or cancellation is noticed by the next poll, so a short interval keeps the
        // QTRY checks well inside their timeout.
        timings.loginPollInterval = std::chrono::milliseconds(100);
        m_state = m_fx->create(timings);
        QCoro::waitFor(m_state->init());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
    }

    void cleanup()
    {
        m_fx.reset();
    }

    void signInEachWayThenSignOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("one-time code") << u"code"_s;
        QTest::newRow("browser") << u"browser"_s;
        QTest::newRow("QR code") << u"qr"_s;
        QTest::newRow("link code") << u"link"_s;
    }

    void signInEachWayThenSignOut()
    {
        QFETCH(QString, way);
        // The last branch takes whatever is left, so a new row needs its own branch before it.
        if (way == u"code")
            signInByOneTimeCode();
        else if (way == u"browser")
            signInByBrowser();
        else if (way == u"qr")
            signInByQrCode();
        else
            signInByLinkCode();
        // A failed QCOMPARE or QVERIFY returns only from the helper it stands in. Without this
        // check the test would go on and dereference me() with nobody signed in.
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        // Holds for every row, so the phone number in signInByOneTimeCode() has to belong to Alice
        // on the service as well.
        QCOMPARE(m_state->sessionState()->me()->displayName, u"Alice Archer"_s);
        const QString token = m_fx->store.entries.value(QString(SessionStore::tokenKey));
        QVERIFY(!token.isEmpty());
        QCOMPARE(m_state->api()->token(), std::optional<QString>(token));
        QTRY_VERIFY(m_state->lan()->running());

        // The token works: the service knows who holds it.
        const ApiResult me = QCoro::waitFor(m_state->api()->request(u"auth.php?action=me"_s));
        QVERIFY2(me.ok(), qPrintable(me.exception().message));
        QCOMPARE(me.value().value(u"user"_s).toObject().value(u"id"_s).toInt(), m_state->sessionState()->me()->id);

        // A restart restores the sign-in from the store alone.
        const Me signedIn = *m_state->sessionState()->me();
        // The same fixture keeps the same store, which is what makes this a restart. The profile
        // was copied by value above, so the comparison below does not depend on the old state.
        m_state = m_fx->create(m_state->timings());
        QCoro::waitFor(m_state->init());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        QCOMPARE(*m_state->sessionState()->me(), signedIn);
        QCOMPARE(m_state->api()->token(), std::optional<QString>(token));
        QTRY_VERIFY(!m_service.received(u"conversations.php?action=list"_s).isEmpty()); // the app was entered
        // Lets the remaining loads of the entry finish; a late one would raise the count after
        // `before` was taken.
        QTest::qWait(200);
        const qsizetype before = singleRequests();

        // Sign-out deletes the stored sign-in and asks the service nothing.
        QCoro::waitFor(m_state->logout());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        // The whole store must be empty, not just the token entry.
        QVERIFY(m_fx->store.entries.isEmpty());
        // Gives a request sent by the sign-out time to show up in the log before the counts are
        // compared.
        QTest::qWait(100);
        QCOMPARE(singleRequests(), before);

        m_state = m_fx->create(m_state->timings());
        QCoro::waitFor(m_state->init());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
    }

    void browserSignInEndings_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("authError");
        QTest::newRow("cancelled in the browser") << u"desktop-login/cancel"_s << u"Login was cancelled."_s;
        QTest::newRow("expired") << u"desktop-login/expire"_s << u"The login link expired. Start again."_s;
        // A result already handed out elsewhere is told to the user in the same words as an
        // expiry.
        QTest::newRow("delivered elsewhere") << u"desktop-login/deliver"_s << u"The login link expired. Start again."_s;
    }

    void browserSignInEndings()
    {
        QFETCH(QString, control);
        QCoro::waitFor(m_state->sessionState()->startBrowserLogin());
        QCOMPARE(m_state->sessionState()->stage(), Stage::WaitingBrowser);
        // The fetched column hides the member function of the same name, hence the explicit this.
        QVERIFY(this->control(control));
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        // A missing error becomes an empty string, which matches no row and so fails the test.
        QTEST(m_state->sessionState()->authError().value_or(QString()), "authError");
        QVERIFY(m_fx->store.entries.isEmpty());
    }

    void browserCancelReachesTheService()
    {
        QCoro::waitFor(m_state->sessionState()->startBrowserLogin());
        QCoro::waitFor(m_state->sessionState()->cancelBrowserLogin());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        // Approving now is refused: the request is cancelled on the service too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"desktop-login/approve failed"_s));
        const QJsonObject reply = m_service.control(
                u"desktop-login/approve"_s, {{u"request_id"_s, m_state->sessionState()->loginRequestId().value_or(QString())}, {u"user"_s, u"alice"_s}});
        QCOMPARE(reply.value(u"error"_s).toString(), u"Login request is cancelled"_s);
    }

    void qrCodeUsedOrExpired()
    {
        const auto generated = QCoro::waitFor(m_state->sessionState()->qrGenerate());
        QVERIFY(generated);
        const QString token = generated->token;
        QVERIFY(control(u"qr/expire"_s, {{u"token"_s, token}}));
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->qrPoll(token)), u"expired"_s);
        // A code the service does not know gets the same answer as one that ran out.
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->qrPoll(u"no-such-code"_s)), u"expired"_s);
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
    }

    void linkCodeOutcomes()
    {
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->codeRedeem(u"ZZZZ-ZZZZ"_s)), std::optional<QString>(u"Invalid or expired code"_s));

        const QString code = m_service.control(u"link/generate"_s, {{u"user"_s, u"bob"_s}}).value(u"code"_s).toString();
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->codeRedeem(code)), std::nullopt);
        QVERIFY(control(u"link/respond"_s, {{u"approve"_s, false}}));
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->codePoll()), u"denied"_s);
        m_state->sessionState()->codeCancel();

        // Wrong codes one after another are held back.
        std::optional<QString> last;
        // Stops at the first refusal for too many attempts, so the exact limit is left open; it
        // only has to be reached within eight codes, WRONG-0 to WRONG-7.
        for (int i = 0; i < 8 && last != u"Too many attempts. Please wait a moment."_s; ++i)
            last = QCoro::waitFor(m_state->sessionState()->codeRedeem(u"WRONG-%1"_s.arg(i)));
        QCOMPARE(last, std::optional<QString>(u"Too many attempts. Please wait a moment."_s));
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
    }
};

QTEST_GUILESS_MAIN(AppStateDevServiceTest)
#include "tst_app_state_devservice.moc"
