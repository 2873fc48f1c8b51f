// AppState's lifecycle and sign-in operations against scripted service replies.
#include "support/app_state_fixture.h"
#include "core/lan/lan_service.h"
#include "support/scripted_http_server.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;
using Reply = ScriptedHttpServer::Reply;
using Request = ScriptedHttpServer::Request;
using Stage = AppState::AuthStage;

// Runs an AppState over HTTP against a local scripted server and checks the stage, token, stored
// entries and requests that result. Before each test row, init builds a server, a fixture on its
// origin and a state. The test then queues replies, calls a session operation and lets
// QCoro::waitFor or a QTRY macro spin the event loop until the outcome shows. Replies are queued
// before the request that needs them, and what the queue does not cover gets the fallback. The
// metatype declarations let these types serve as columns of the data tables.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ScriptedHttpServer::Reply)
Q_DECLARE_METATYPE(std::optional<LoginQr>)

namespace {

// JSON texts are written with single quotes to keep them readable.
QByteArray j(const char *text)
{
    // Each single quote becomes a double quote, so {'id':7} turns into {"id":7}. A text passed
    // here therefore cannot contain an apostrophe of its own, not even inside a value.
    return QByteArray(text).replace('\'', '"');
}

// Same conversion for places that hold text instead of bytes, such as the session store's entries.
QString js(const char *text)
{
    return QString::fromUtf8(j(text));
}

// These texts are compared in full with what the session state reports, so a change of wording
// there has to be made here too.
const QString noConnection = u"No connection. Check your internet and try again."_s;
const QString expiredLink = u"The login link expired. Start again."_s;
// The lifetime of 120 leaves room for many polls: the countdown under the test timings drops by 2
// per tick (see browserCountdown_data), so this start would take about 60 ticks to expire.
const QByteArray startOk = j("{'request_id':'r1','poll_token':'p1','verify_url':'http://127.0.0.1:9/approve?r=r1','expires_in':120}");
const QByteArray signedIn = j("{'status':'approved','token':'tok-1','user':{'id':7,'display_name':'Ann','username':'ann'}}");

// A reply whose head arrives and whose body never does: the connection is lost.
Reply cut()
{
    // The declared length is what makes this a failure. With no length given, HTTP lets the
    // closing of the connection mark the end of the body, and the client could take the reply as
    // complete but empty. Here 100 bytes are promised and none follow.
    Reply r;
    r.headers = {{"Content-Type", "application/json"}, {"Content-Length", "100"}};
    r.then = Reply::Then::Close;
    return r;
}

// The delay holds the answer back, which is how tests get a reply to land after a cancel, a
// dispose or a second request.
Reply json(int status, const QByteArray &body, std::chrono::milliseconds delay = {})
{
    Reply r = Reply::json(status, body);
    r.delay = delay;
    return r;
}

// A body that is not a JSON object yields an empty object, so a malformed request fails the
// comparison in the test and does not crash it.
QJsonObject bodyOf(const Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Full decoding gives back the text as it was before it was put into the address, so q%201%26x
// reads as "q 1&x". The split at the ampersands happens before the decoding, so an encoded one
// stays inside its value.
QString queryValue(const Request &request, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

// Qt Test calls init and cleanup around each row of a data table, not just around each function,
// so rows share no server, store or state. A slot named like a test with _data appended fills that
// test's table.
class AppStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<AppStateFixture> m_fx;
    // Not owned through this pointer. It is valid from init to cleanup, and qrPoll points it at a
    // second state with other timings.
    AppState *m_state = nullptr;

    // Callers pass a distinctive piece of the target, such as "desktop-login.php?action=poll", not
    // the full path with its parameters.
    QList<Request> requestsTo(const QByteArray &target) const { return m_server->requestsTo(target); }

    // Counts polls that reached the server, whether or not their answers have been sent yet. Tests
    // with slow replies depend on that.
    qsizetype pollCount() const { return requestsTo("desktop-login.php?action=poll").size(); }

    // Requests other than the realtime connections, which reconnect by themselves.
    qsizetype singleRequests() const
    {
        // Leaving the realtime connections in would make a before and after comparison depend on
        // when they happen to reconnect.
        return std::count_if(m_server->requests().cbegin(), m_server->requests().cend(), [](const Request &r) {
            return !r.target.contains("sse.php") && !r.target.startsWith("/realtime");
        });
    }

    // Starts a browser sign-in with `start` as the start reply and waits until it is waiting.
    bool startBrowser(const QByteArray &start = startOk)
    {
        // The start reply must be queued before the call. The returned task is dropped on purpose:
        // a QCoro task starts at once and goes on without its handle, while qWaitFor spins the
        // event loop. The result is false if the waiting stage is not reached within stateWaitMs,
        // so callers wrap this in QVERIFY.
        m_server->enqueue(json(200, start));
        m_state->sessionState()->startBrowserLogin();
        return QTest::qWaitFor([&] { return m_state->sessionState()->stage() == Stage::WaitingBrowser; }, stateWaitMs);
    }

    // Redeems a link code so that codePoll has a request to poll.
    bool redeem()
    {
        // codeRedeem returns an error text or nothing, so the negation means success. The second
        // condition makes sure that the ids L1 and LP1 were really kept for codePoll and
        // codeCancel.
        m_server->enqueue(json(200, j("{'request_id':'L1','poll_token':'LP1'}")));
        return !QCoro::waitFor(m_state->sessionState()->codeRedeem(u"ABCD-EFGH"_s)) && m_state->sessionState()->linkCodeRequest();
    }

    // Expects the scripted reply to have carried the token tok-1. A failing check leaves only this
    // helper, not the calling test, so the caller runs on after a failure and the test is still
    // reported as failed.
    void verifySignedInAs(int id)
    {
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        QVERIFY(m_state->sessionState()->me());
        QCOMPARE(m_state->sessionState()->me()->id, id);
        QCOMPARE(m_state->api()->token(), std::optional<QString>(u"tok-1"_s));
        QCOMPARE(m_fx->store.entries.value(QString(SessionStore::tokenKey)), u"tok-1"_s);
        // The network service may come up after the stage has changed, so this waits where the
        // checks above compare at once.
        QTRY_VERIFY(m_state->lan()->running()); // the app was entered
    }

private Q_SLOTS:
    // The server has to listen before its origin is handed to the fixture. The 500 fallback gives
    // a request that no test scripted a definite failure instead of leaving it without an answer.
    // The state is created but its own init is not called, so tests begin in the Starting stage.
    void init()
    {
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_server->setFallback(json(500, j("{'error':'unscripted'}")));
        m_fx = std::make_unique<AppStateFixture>(m_server->origin());
        m_state = m_fx->create();
    }

    // Takes things down in the reverse order of init, so the client side is gone before the server
    // it talks to. After this m_state must not be used until the next init has set it.
    void cleanup()
    {
        m_fx.reset();
        m_server.reset();
    }

    // The session is restored only when both entries can be read and the user entry parses as a
    // JSON object. Each other row ends signed out with id 0 as a filler, since the test does not
    // look at the id there.
    void initRestoresTheStoredSession_data()
    {
        QTest::addColumn<QVariant>("token"); // null: not stored
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<int>("meId");

        const QVariant none;
        const QString user = js("{'id':7,'display_name':'Ann','username':'ann','avatar':null}");
        QTest::newRow("token and user") << QVariant(u"tok-1"_s) << QVariant(user) << QString() << Stage::LoggedIn << 7;
        // The id arrives as the text '7' and must still become the number 7.
        QTest::newRow("sign-in reply shape") << QVariant(u"tok-1"_s) << QVariant(js("{'username':'ann','id':'7'}"))
                                             << QString() << Stage::LoggedIn << 7;
        QTest::newRow("token without user") << QVariant(u"tok-1"_s) << none << QString() << Stage::LoggedOut << 0;
        QTest::newRow("user without token") << none << QVariant(user) << QString() << Stage::LoggedOut << 0;
        QTest::newRow("nothing stored") << none << none << QString() << Stage::LoggedOut << 0;
        // Valid JSON is not enough: an array parses, but it holds no user.
        QTest::newRow("user is an array") << QVariant(u"tok-1"_s) << QVariant(u"[1,2]"_s) << QString() << Stage::LoggedOut << 0;
        QTest::newRow("user is not JSON") << QVariant(u"tok-1"_s) << QVariant(u"{oops"_s) << QString() << Stage::LoggedOut << 0;
        QTest::newRow("token read fails") << QVariant(u"tok-1"_s) << QVariant(user) << QString(SessionStore::tokenKey)
                                          << Stage::LoggedOut << 0;
        QTest::newRow("user read fails") << QVariant(u"tok-1"_s) << QVariant(user) << QString(SessionStore::userKey)
                                         << Stage::LoggedOut << 0;
    }

    void initRestoresTheStoredSession()
    {
        QFETCH(QVariant, token);
        QFETCH(QVariant, user);
        QFETCH(QString, failingKey);
        QFETCH(Stage, stage);
        QFETCH(int, meId);
        // The entries go in after the state was created but before its init runs, which is when
        // they are read. A null variant leaves the key out, which differs from storing an empty
        // text.
        if (!token.isNull())
            m_fx->store.entries.insert(QString(SessionStore::tokenKey), token.toString());
        if (!user.isNull())
            m_fx->store.entries.insert(QString(SessionStore::userKey), user.toString());
        if (!failingKey.isEmpty()) {
            // The entry exists but reading it fails, so these rows tell a locked store from an
            // empty one. Both must end signed out without the error getting any further.
            m_fx->store.failOn(u"read"_s, failingKey, u"keyring locked"_s);
            // Besides keeping the message out of the log, this makes the test fail if the message
            // is never printed, so the text is part of what is checked.
            QTest::ignoreMessage(QtDebugMsg, "[AUTH] stored sign-in unreadable: keyring locked");
        }
        // Creating the state must not read the store: even with a full session in it, the stage
        // stays Starting until init is called.
        QCOMPARE(m_state->sessionState()->stage(), Stage::Starting);
        QSignalSpy changed(m_state, &AppState::changed);
        QCoro::waitFor(m_state->init());
        QCOMPARE(m_state->sessionState()->stage(), stage);
        // The notification may arrive after the init task has finished, hence the wait. At least
        // one is asked for, not an exact number.
        QTRY_VERIFY(changed.size() >= 1);
        if (stage == Stage::LoggedIn) {
            QCOMPARE(m_state->sessionState()->me()->id, meId);
            QCOMPARE(m_state->api()->token(), std::optional<QString>(token.toString()));
            QTRY_VERIFY(m_state->lan()->running());
            // The network service must run under the restored user's id, not merely be started.
            QCOMPARE(m_state->lan()->myUid(), meId);
        } else {
            QVERIFY(!m_state->sessionState()->me());
            QCOMPARE(m_state->api()->token(), std::nullopt);
        }
        QVERIFY(requestsTo("auth.php").isEmpty()); // the stored token is taken as it is
    }

    // An empty result means that the code was sent, a text is the error to show. Success can be
    // told from success, sent or a dev_otp in the reply. Without any of them the reply's message
    // is used, or a general text when it has none.
    void sendOtp_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<std::optional<QString>>("result");
        const std::optional<QString> ok;
        QTest::newRow("success") << json(200, j("{'success':true}")) << ok;
        QTest::newRow("sent") << json(200, j("{'sent':true}")) << ok;
        // The text 'false' is not the boolean false, so this reply passes the client's check and
        // the dev_otp then counts as success. The row with a real boolean below ends the other
        // way.
        QTest::newRow("dev code, success not true") << json(200, j("{'success':'false','dev_otp':'123456'}")) << ok;
        QTest::newRow("empty reply") << json(200, "{}") << std::optional<QString>(u"Could not send the code"_s);
        QTest::newRow("sent false with message") << json(200, j("{'sent':false,'message':'Try SMS'}"))
                                                 << std::optional<QString>(u"Try SMS"_s);
        QTest::newRow("error status with error") << json(400, j("{'error':'Enter a valid phone number'}"))
                                                 << std::optional<QString>(u"Enter a valid phone number"_s);
        // The client's request fails on a boolean false before the dev code is looked at.
        QTest::newRow("success false, dev code") << json(200, j("{'success':false,'dev_otp':'1'}"))
                                                 << std::optional<QString>(u"Request failed (200)"_s);
        QTest::newRow("connection lost") << cut() << std::optional<QString>(noConnection);
    }

    void sendOtp()
    {
        QFETCH(Reply, reply);
        m_server->enqueue(reply);
        QTEST(QCoro::waitFor(m_state->sessionState()->sendOtp(u"+4915100000"_s, u"sms"_s)), "result");
        // QList::value returns a default request when none arrived, so a missing request shows up
        // as a failed comparison instead of an access out of range.
        const Request request = m_server->requests().value(0);
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.target, "/api/auth.php?action=send_otp");
        QCOMPARE(bodyOf(request), (QJsonObject{{u"phone"_s, u"+4915100000"_s}, {u"method"_s, u"sms"_s}}));
        // No one is signed in yet, so no token may be sent along.
        QVERIFY(!request.hasHeader("Authorization"));
        // Asking for a code is not a sign-in: even a successful send leaves the stage alone.
        QCOMPARE(m_state->sessionState()->stage(), Stage::Starting);
    }

    // A sign-in needs a non-empty token and a user that is an object. If either is lacking, the
    // reply's own error or message is shown, and "Invalid code" if it has neither, even though the
    // status was 200.
    void verifyOtp_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<std::optional<QString>>("result");
        const std::optional<QString> ok;
        // Here username comes before id and score is written as 1.0, so that the stored text shows
        // whether the user was kept as sent. Rebuilding it from a QJsonObject would sort the keys
        // and put id first.
        QTest::newRow("token and user")
                << json(200, j("{'success':true,'token':'tok-1','user':{'username':'ann','id':7,'score':1.0}}")) << ok;
        QTest::newRow("user is not an object") << json(200, j("{'token':'tok-1','user':[7]}"))
                                               << std::optional<QString>(u"Invalid code"_s);
        QTest::newRow("user is not an object, error text")
                << json(200, j("{'token':'tok-1','user':'ann','error':'Try again'}"))
                << std::optional<QString>(u"Try again"_s);
        QTest::newRow("empty token") << json(200, j("{'token':'','user':{'id':7}}"))
                                     << std::optional<QString>(u"Invalid code"_s);
        QTest::newRow("no token, message") << json(200, j("{'message':'Code expired'}"))
                                           << std::optional<QString>(u"Code expired"_s);
        QTest::newRow("error status") << json(400, j("{'success':false,'error':'Invalid code'}"))
                                      << std::optional<QString>(u"Invalid code"_s);
        // The body is not JSON, so there is no text to take from it and the message is built from
        // the status.
        QTest::newRow("html error page") << Reply::text(500, "text/html", "<h1>oops</h1>")
                                         << std::optional<QString>(u"Request failed (500)"_s);
        QTest::newRow("connection lost") << cut() << std::optional<QString>(noConnection);
    }

    void verifyOtp()
    {
        QFETCH(Reply, reply);
        QFETCH(std::optional<QString>, result);
        m_server->enqueue(reply);
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->verifyOtp(u"+4915100000"_s, u"123456"_s)), result);
        QCOMPARE(bodyOf(m_server->requests().value(0)),
                 (QJsonObject{{u"phone"_s, u"+4915100000"_s}, {u"otp"_s, u"123456"_s}}));
        // A refused code must leave no trace: the stage is unchanged and the store's log is empty,
        // so the store was not even touched.
        if (result) {
            QCOMPARE(m_state->sessionState()->stage(), Stage::Starting);
            QVERIFY(m_fx->store.log.isEmpty());
            return;
        }
        verifySignedInAs(7);
        // The user is stored exactly as the service sent it (key order and the real number kept).
        const QString asSent = js("{'username':'ann','id':7,'score':1.0}");
        QCOMPARE(m_fx->store.entries.value(QString(SessionStore::userKey)), asSent);
        // The reply has no display_name, so the user name takes its place.
        QCOMPARE(m_state->sessionState()->me()->displayName, u"ann"_s);
    }

    // Two answers to overlapping sign-ins (a double click): only the first to land signs in.
    void overlappingSignInsCompleteOnce()
    {
        // Different user ids make it visible which answer won. The token is the same in both, so
        // verifySignedInAs works for either.
        m_server->enqueue(json(200, j("{'token':'tok-1','user':{'id':7}}"), std::chrono::milliseconds(50)));
        m_server->enqueue(json(200, j("{'token':'tok-1','user':{'id':8}}"), std::chrono::milliseconds(80)));
        // Both tasks are started before either is awaited, so both requests are under way
        // together. Awaiting the first one straight away would turn this into two sign-ins in a
        // row.
        auto first = m_state->sessionState()->verifyOtp(u"+49151"_s, u"1"_s);
        auto second = m_state->sessionState()->verifyOtp(u"+49151"_s, u"1"_s);
        // Both calls report success, also the one whose answer was ignored, so a double click
        // shows no error.
        QCOMPARE(QCoro::waitFor(std::move(first)), std::nullopt);
        QCOMPARE(QCoro::waitFor(std::move(second)), std::nullopt);
        // Gives a second write to the store time to happen before the writes are counted.
        QTest::qWait(50);
        QCOMPARE(m_fx->tokenWrites(), 1);
        QVERIFY(m_state->sessionState()->me());
        // Which request the server sees first is not fixed, so either id is accepted. What counts
        // is that the session in memory and the stored user name the same one, with no mix of the
        // two answers.
        const int id = m_state->sessionState()->me()->id;
        QVERIFY(id == 7 || id == 8);
        QCOMPARE(m_fx->store.entries.value(QString(SessionStore::userKey)), js("{'id':%1}").arg(id));
        verifySignedInAs(id);
    }

    // Each tick takes 2 off the count. From 5 the view shows 5, 3 and 1, and the next tick would
    // fall below zero, so it ends the wait without polling. That makes two polls. A row that does
    // not expire lists just the first few values.
    void browserCountdown_data()
    {
        QTest::addColumn<QByteArray>("expiresIn"); // JSON member text, empty: none
        QTest::addColumn<int>("initial");
        QTest::addColumn<QList<int>>("secondsAtPolls");
        QTest::addColumn<bool>("expires");
        QTest::newRow("5 s") << QByteArray(j(",'expires_in':5")) << 5 << QList<int>{3, 1} << true;
        QTest::newRow("missing") << QByteArray() << 300 << QList<int>{298, 296, 294} << false;
        // 4.5 is not a whole number, so it is treated like a missing lifetime and the default of
        // 300 applies. It is not rounded to 4.
        QTest::newRow("real number") << QByteArray(j(",'expires_in':4.5")) << 300 << QList<int>{298} << false;
        // A whole number given as text is accepted: 3, then 1, then expiry, with a single poll.
        QTest::newRow("as text") << QByteArray(j(",'expires_in':'3'")) << 3 << QList<int>{1} << true;
    }

    void browserCountdown()
    {
        QFETCH(QByteArray, expiresIn);
        QFETCH(QList<int>, secondsAtPolls);
        QFETCH(bool, expires);
        m_server->setFallback(json(200, j("{'status':'pending'}")));
        // The countdown as the wait view sees it: the first value, then one per tick that polls.
        QList<int> shown;
        // Connected before the start so that the first value is not missed. The stage check keeps
        // out notifications from before and after the wait, such as the one for the expiry, when
        // the seconds left are 0.
        connect(m_state, &AppState::changed, this, [&] {
            if (m_state->sessionState()->stage() == Stage::WaitingBrowser)
                shown.append(m_state->sessionState()->loginSecondsLeft());
        });
        // expiresIn carries its own leading comma, so an empty value leaves the member out and the
        // JSON stays valid.
        const QByteArray start = j("{'request_id':'r1','poll_token':'p1','verify_url':'http://127.0.0.1:9/a'") + expiresIn + "}";
        QVERIFY(startBrowser(start));
        // The stage can be reached before the notification is delivered, so the first value has to
        // be waited for.
        QTRY_VERIFY(!shown.isEmpty());
        QTEST(shown.first(), "initial");
        if (expires) {
            QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
            QCOMPARE(m_state->sessionState()->authError(), std::optional<QString>(expiredLink));
            QCOMPARE(m_state->sessionState()->loginSecondsLeft(), 0);
            QVERIFY(!m_state->sessionState()->loginPolling());
            // Leaves time for a tick after the expiry. If the timer were still running, it would
            // show as an extra poll in the count below.
            QTest::qWait(100);
            QCOMPARE(shown.mid(1), secondsAtPolls);
            // One poll per tick that counted down, none on the expiring tick nor after it.
            QCOMPARE(pollCount(), secondsAtPolls.size());
        } else {
            // The list also holds the initial value, so it must be longer than the expected ticks
            // by at least one before they can be compared.
            QTRY_VERIFY(shown.size() > secondsAtPolls.size());
            QCOMPARE(shown.mid(1, secondsAtPolls.size()), secondsAtPolls);
            QTRY_VERIFY(pollCount() >= secondsAtPolls.size());
            QCOMPARE(m_state->sessionState()->stage(), Stage::WaitingBrowser);
        }
        const Request poll = requestsTo("desktop-login.php?action=poll").value(0);
        // The ids from the start reply travel in short form: request_id as r and poll_token as t.
        QCOMPARE(queryValue(poll, u"r"_s), u"r1"_s);
        QCOMPARE(queryValue(poll, u"t"_s), u"p1"_s);
        QVERIFY(!poll.hasHeader("Authorization"));
    }

    // Only cancelled, expired and delivered end the wait without a sign-in. A failed poll, an
    // unknown status or an approval without a usable token counts as not decided yet, so one bad
    // answer does not throw away a login that may still be approved.
    void browserPollStatuses_data()
    {
        QTest::addColumn<Reply>("poll");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<std::optional<QString>>("authError");
        const std::optional<QString> none;
        QTest::newRow("approved") << json(200, signedIn) << Stage::LoggedIn << none;
        QTest::newRow("approved, token null") << json(200, j("{'status':'approved','token':null,'user':{'id':7}}"))
                                              << Stage::WaitingBrowser << none;
        QTest::newRow("approved, no token") << json(200, j("{'status':'approved'}")) << Stage::WaitingBrowser << none;
        QTest::newRow("pending") << json(200, j("{'status':'pending'}")) << Stage::WaitingBrowser << none;
        QTest::newRow("unknown status") << json(200, j("{'status':'thinking'}")) << Stage::WaitingBrowser << none;
        QTest::newRow("poll fails") << json(500, j("{'error':'busy'}")) << Stage::WaitingBrowser << none;
        QTest::newRow("poll cut off") << cut() << Stage::WaitingBrowser << none;
        QTest::newRow("cancelled") << json(200, j("{'status':'cancelled'}")) << Stage::LoggedOut
                                   << std::optional<QString>(u"Login was cancelled."_s);
        QTest::newRow("expired") << json(200, j("{'status':'expired'}")) << Stage::LoggedOut
                                 << std::optional<QString>(expiredLink);
        QTest::newRow("delivered") << json(200, j("{'status':'delivered'}")) << Stage::LoggedOut
                                   << std::optional<QString>(expiredLink);
    }

    void browserPollStatuses()
    {
        QFETCH(Reply, poll);
        QFETCH(Stage, stage);
        QFETCH(std::optional<QString>, authError);
        m_server->enqueue(json(200, startOk));
        // Start and poll share this path and differ in the action only, so the start reply has to
        // be queued first.
        poll.path = "/api/desktop-login.php";
        m_server->enqueue(poll);
        // Later polls find the queue used up and get pending, so the row's answer is given once
        // and what follows is due to that answer alone.
        m_server->setFallback(json(200, j("{'status':'pending'}")));
        m_state->sessionState()->startBrowserLogin();
        if (stage == Stage::WaitingBrowser) {
            QTRY_VERIFY(pollCount() >= 3); // still polling after that answer
            QCOMPARE(m_state->sessionState()->stage(), Stage::WaitingBrowser);
            QVERIFY(m_state->sessionState()->loginPolling());
        } else {
            QTRY_COMPARE(m_state->sessionState()->stage(), stage);
        }
        QCOMPARE(m_state->sessionState()->authError(), authError);
        if (stage == Stage::LoggedIn) {
            verifySignedInAs(7);
            const QString asSent = js("{'id':7,'display_name':'Ann','username':'ann'}");
            QCOMPARE(m_fx->store.entries.value(QString(SessionStore::userKey)), asSent);
        }
        if (stage != Stage::WaitingBrowser) {
            // Polls sent before the answer may still land; none is sent after it.
            QVERIFY(!m_state->sessionState()->loginPolling());
            // The first wait lets polls already on their way reach the server. The count is taken
            // then, and it must not have grown 150 ms later, which is long enough for several
            // ticks.
            QTest::qWait(60);
            const qsizetype polls = pollCount();
            QTest::qWait(150);
            QCOMPARE(pollCount(), polls);
        }
    }

    // A 200 reply without a poll token or an address is as much a failure as an error status,
    // because the wait could neither poll nor send the user anywhere. The service's own text wins
    // over the general one when it is given.
    void browserStartFailures_data()
    {
        QTest::addColumn<Reply>("start");
        QTest::addColumn<QString>("authError");
        QTest::newRow("no poll token")
                << json(200, j("{'request_id':'r1','verify_url':'http://127.0.0.1/a'}")) << u"Could not start login"_s;
        QTest::newRow("no address") << json(200, j("{'request_id':'r1','poll_token':'p1'}")) << u"Could not start login"_s;
        QTest::newRow("service error") << json(503, j("{'error':'Sign-in is paused'}")) << u"Sign-in is paused"_s;
        QTest::newRow("connection lost") << cut() << noConnection;
    }

    void browserStartFailures()
    {
        QFETCH(Reply, start);
        QFETCH(QString, authError);
        m_server->enqueue(start);
        QCoro::waitFor(m_state->sessionState()->startBrowserLogin());
        // A failed start ends in LoggedOut with an error, not in Starting, so the user can try
        // again.
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        QCOMPARE(m_state->sessionState()->authError(), std::optional<QString>(authError));
        const Request request = m_server->requests().value(0);
        QCOMPARE(request.target, "/api/desktop-login.php?action=start");
        QCOMPARE(bodyOf(request), (QJsonObject{{u"device_name"_s, SessionState::deviceName()}}));
        QVERIFY(SessionState::deviceName().startsWith(u"Kestrivel Desktop ("_s));
        QVERIFY(!m_state->sessionState()->loginPolling());
        QVERIFY(m_fx->browser.opened.isEmpty());
    }

    // An address is opened only if its scheme is http or https and it names a host. The others
    // must not reach the system's handler, which might start a program or open a local file.
    void loginLinkOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << u"http://127.0.0.1:8787/desktop-login?r=1"_s << true;
        // Schemes do not depend on case, and QUrl turns them into lower case, so capitals must not
        // get an address refused.
        QTest::newRow("https") << u"HTTPS://login.example/approve"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        QTest::newRow("mail") << u"mailto:someone@example.com"_s << false;
        QTest::newRow("own scheme") << u"kestrivel://chat/1"_s << false;
        // The drive letter before the colon can be read as a scheme, so testing for the presence
        // of a scheme would not be enough.
        QTest::newRow("program") << u"C:\\Windows\\System32\\calc.exe"_s << false;
        QTest::newRow("no host") << u"http:///nowhere"_s << false;
    }

    void loginLinkOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        // Built with QJsonDocument and not with j(), because the backslashes of the program row
        // need escaping to be valid JSON.
        const QByteArray start = QJsonDocument(QJsonObject{{u"request_id"_s, u"r1"_s},
                                                           {u"poll_token"_s, u"p1"_s},
                                                           {u"verify_url"_s, address}})
                                         .toJson(QJsonDocument::Compact);
        m_server->setFallback(json(200, j("{'status':'pending'}")));
        // A refused address does not fail the sign-in: the wait begins all the same, and verifyUrl
        // still holds the address as it was sent.
        QVERIFY(startBrowser(start));
        QCOMPARE(m_fx->browser.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(m_fx->browser.opened.first(), QUrl(address));
        // Reopening from the wait view follows the same rule.
        QCoro::waitFor(m_state->sessionState()->openLoginLink());
        // The count is the total of both attempts: two for a web address, still none for the
        // others.
        QCOMPARE(m_fx->browser.opened.size(), opened ? 2 : 0);
        QCOMPARE(m_state->sessionState()->verifyUrl(), std::optional<QString>(address));
    }

    // Polls overlap when the service is slow; every one of them answers approved.
    void onlyTheFirstApprovalSignsIn()
    {
        QVERIFY(startBrowser());
        // Set after the start so that the start reply is not affected. Each poll now takes 150 ms
        // to answer, longer than the time between ticks, so a second poll is sent before the first
        // approval lands.
        m_server->setFallback(json(200, signedIn, std::chrono::milliseconds(150)));
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        // Confirms that polls really overlapped. With a single poll the test would pass without
        // having tried anything.
        QVERIFY(pollCount() >= 2);
        QTest::qWait(300); // the later approvals arrive
        verifySignedInAs(7);
        QCOMPARE(m_fx->tokenWrites(), 1);
        QVERIFY(!m_state->sessionState()->loginPolling());
    }

    void approvalAfterCancelChangesNothing()
    {
        QVERIFY(startBrowser());
        m_server->setFallback(json(200, signedIn, std::chrono::milliseconds(150)));
        // The cancel has to come while a poll is unanswered. Without this wait there might be no
        // approval on its way to ignore.
        QTRY_VERIFY(pollCount() >= 1);
        // Created after the wait has begun, so the one notification expected below is the cancel's
        // own, and a late approval must not add another.
        QSignalSpy changed(m_state, &AppState::changed);
        QCoro::waitFor(m_state->sessionState()->cancelBrowserLogin());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        // Cancelling here is the user's own act and leaves no error, unlike a cancelled status
        // from the service, which is shown as "Login was cancelled."
        QCOMPARE(m_state->sessionState()->authError(), std::nullopt);
        const Request cancel = requestsTo("desktop-login.php?action=cancel").value(0);
        QCOMPARE(bodyOf(cancel), (QJsonObject{{u"request_id"_s, u"r1"_s}, {u"poll_token"_s, u"p1"_s}}));
        // Twice the reply delay, so the approval has certainly had time to arrive before the stage
        // is checked again.
        QTest::qWait(300);
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        QCOMPARE(m_fx->tokenWrites(), 0);
        QCOMPARE(changed.size(), 1);
        // The values stay for a later look; only the wait ended.
        QCOMPARE(m_state->sessionState()->loginRequestId(), std::optional<QString>(u"r1"_s));
    }

    // With no request id there is nothing to withdraw, so the cancel is purely local. It still
    // moves the stage from Starting to LoggedOut.
    void cancelBeforeAnyStartSendsNothing()
    {
        QCoro::waitFor(m_state->sessionState()->cancelBrowserLogin());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        QTest::qWait(50);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void cancelWhileTheStartIsUnderwayWins()
    {
        m_server->enqueue(json(200, startOk, std::chrono::milliseconds(100)));
        // The task is kept so that it can be awaited after the cancel. Once it is finished, the
        // start reply has been dealt with, and no guessed waiting time is needed.
        auto start = m_state->sessionState()->startBrowserLogin();
        QCoro::waitFor(m_state->sessionState()->cancelBrowserLogin());
        QCoro::waitFor(std::move(start));
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        QVERIFY(!m_state->sessionState()->loginPolling());
        // The late reply is complete and valid, yet it must not open the browser or begin polling,
        // since the user has already left.
        QVERIFY(m_fx->browser.opened.isEmpty());
    }

    // No code without a `qr_value`; a lifetime that is no whole number is none (the screen's default).
    void qrGenerateReturnsTheReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<LoginQr>>("qr");
        // The members of LoginQr are, in this order, the value to draw, the token to poll with and
        // the lifetime.
        QTest::newRow("code") << 200 << j("{'token':'q1','qr_value':'kestrivel-link:q1','expires_in':60}")
                              << std::optional(LoginQr{u"kestrivel-link:q1"_s, u"q1"_s, 60});
        QTest::newRow("lifetime as text") << 200 << j("{'token':'q1','qr_value':'v','expires_in':'x'}")
                                          << std::optional(LoginQr{u"v"_s, u"q1"_s, std::nullopt});
        // A missing token gives an empty text while a missing lifetime gives no value. Neither
        // stops the code from being returned.
        QTest::newRow("no token") << 200 << j("{'qr_value':'v'}") << std::optional(LoginQr{u"v"_s, QString(), std::nullopt});
        QTest::newRow("no qr_value") << 200 << j("{'token':'q1','expires_in':60}") << std::optional<LoginQr>();
        QTest::newRow("null qr_value") << 200 << j("{'token':'q1','qr_value':null}") << std::optional<LoginQr>();
        // A failure of the service looks the same to the caller as a reply without a code: no
        // value in both cases.
        QTest::newRow("error") << 500 << QByteArray("{}") << std::optional<LoginQr>();
    }
    void qrGenerateReturnsTheReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->enqueue(json(status, body));
        QTEST(QCoro::waitFor(m_state->sessionState()->qrGenerate()), "qr");
    }

    // A scan counts only with a token and a user object. Status 404 and 410 say that the code is
    // gone for good, so the caller needs a new one. Other failures report pending, which lets the
    // caller go on polling the same code.
    void qrPoll_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("result");
        QTest::newRow("scanned") << json(200, j("{'status':'scanned','token':'tok-1','user':{'id':7}}")) << u"scanned"_s;
        QTest::newRow("scanned, token null") << json(200, j("{'status':'scanned','token':null,'user':{'id':7}}"))
                                             << u"pending"_s;
        QTest::newRow("scanned, user not an object") << json(200, j("{'status':'scanned','token':'tok-1','user':7}"))
                                                     << u"pending"_s;
        QTest::newRow("pending") << json(200, j("{'status':'pending'}")) << u"pending"_s;
        QTest::newRow("gone") << json(410, j("{'error':'This QR code has expired'}")) << u"expired"_s;
        QTest::newRow("unknown") << json(404, j("{'error':'Unknown QR code'}")) << u"expired"_s;
        QTest::newRow("server error") << json(500, "{}") << u"pending"_s;
        // The reply would sign in, but it takes 800 ms and the test allows 300, so the poll gives
        // up first and reports pending.
        QTest::newRow("time-out") << json(200, j("{'status':'scanned','token':'tok-1','user':{'id':7}}"),
                                          std::chrono::milliseconds(800))
                                  << u"pending"_s;
    }

    void qrPoll()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, result);
        AppState::Timings timings = fastTimings();
        timings.qrPollTimeout = std::chrono::milliseconds(300);
        // Replaces the state made by init, since the timings are passed at creation. Neither of
        // the two is initialised here, so the poll is the first request that the server sees.
        m_state = m_fx->create(timings);
        m_server->enqueue(reply);
        // The space and the ampersand check the encoding of the token. Put in raw, the ampersand
        // would end the value and the server would read "q 1".
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->qrPoll(u"q 1&x"_s)), result);
        QCOMPARE(queryValue(m_server->requests().value(0), u"token"_s), u"q 1&x"_s);
        QCOMPARE(m_state->sessionState()->stage(), result == u"scanned" ? Stage::LoggedIn : Stage::Starting);
        QTest::qWait(50);
        QCOMPARE(m_fx->tokenWrites(), result == u"scanned" ? 1 : 0);
    }

    // For 404 and 429 a fixed text replaces the service's own, while other errors pass the
    // service's text on. A 200 reply needs both ids to count as redeemed.
    void codeRedeem_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<std::optional<QString>>("result");
        const std::optional<QString> ok;
        QTest::newRow("redeemed") << json(200, j("{'request_id':'L1','poll_token':'LP1','expires_in':60}")) << ok;
        QTest::newRow("not found") << json(404, j("{'error':'No such code'}"))
                                   << std::optional<QString>(u"Invalid or expired code"_s);
        QTest::newRow("too many") << json(429, j("{'error':'Slow down'}"))
                                  << std::optional<QString>(u"Too many attempts. Please wait a moment."_s);
        QTest::newRow("other error") << json(400, j("{'error':'Code is for another platform'}"))
                                     << std::optional<QString>(u"Code is for another platform"_s);
        QTest::newRow("no poll token") << json(200, j("{'request_id':'L1'}"))
                                       << std::optional<QString>(u"Invalid or expired code"_s);
        QTest::newRow("no ids, message") << json(200, j("{'message':'Ask the phone again'}"))
                                         << std::optional<QString>(u"Ask the phone again"_s);
        QTest::newRow("connection lost") << cut() << std::optional<QString>(noConnection);
    }

    void codeRedeem()
    {
        QFETCH(Reply, reply);
        QFETCH(std::optional<QString>, result);
        m_server->enqueue(reply);
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->codeRedeem(u"ABCD-EFGH"_s)), result);
        QCOMPARE(bodyOf(m_server->requests().value(0)),
                 (QJsonObject{{u"code"_s, u"ABCD-EFGH"_s},
                              {u"device_name"_s, SessionState::deviceName()},
                              {u"platform"_s, u"desktop"_s}}));
        // After a failure no request may be left behind, or codePoll would ask for a code that was
        // never accepted.
        if (result)
            QCOMPARE(m_state->sessionState()->linkCodeRequest(), std::nullopt);
        else
            QCOMPARE(m_state->sessionState()->linkCodeRequest(), std::optional(SessionState::LinkCodeRequest{u"L1"_s, u"LP1"_s}));
    }

    // Answered locally: with no redeemed code there is nothing to ask the service, and the caller
    // learns that it has to start over.
    void codePollWithoutACodeIsExpired()
    {
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->codePoll()), u"expired"_s);
        QCOMPARE(m_server->requests().size(), 0);
    }

    // Only an approval that signs in uses up the request. After each other answer, even denied or
    // expired, the ids stay until codeCancel or an approval clears them.
    void codePoll_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("requestKept");
        QTest::newRow("approved") << json(200, j("{'status':'approved','token':'tok-1','user':{'id':7}}"))
                                  << u"approved"_s << false;
        // An approval without a usable token or user is reported as used and not as pending, so
        // the caller can tell it from a code that still awaits its answer.
        QTest::newRow("approved without token") << json(200, j("{'status':'approved','token':null}")) << u"used"_s << true;
        QTest::newRow("approved, user not an object") << json(200, j("{'status':'approved','token':'tok-1','user':[]}"))
                                                      << u"used"_s << true;
        QTest::newRow("denied") << json(200, j("{'status':'denied'}")) << u"denied"_s << true;
        QTest::newRow("expired") << json(200, j("{'status':'expired'}")) << u"expired"_s << true;
        QTest::newRow("pending") << json(200, j("{'status':'pending'}")) << u"pending"_s << true;
        QTest::newRow("unknown") << json(200, j("{'status':'cancelled'}")) << u"pending"_s << true;
        // Unlike in qrPoll, a 404 does not mean expired here. It is treated as any failed poll.
        QTest::newRow("failure") << json(404, j("{'error':'Unknown link request'}")) << u"pending"_s << true;
    }

    void codePoll()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, result);
        QFETCH(bool, requestKept);
        // The redeem reply must be used up before the poll's reply is queued, as replies are
        // handed out in order.
        QVERIFY(redeem());
        m_server->enqueue(reply);
        QCOMPARE(QCoro::waitFor(m_state->sessionState()->codePoll()), result);
        const Request poll = requestsTo("device_link_codes.php?action=poll").value(0);
        QCOMPARE(queryValue(poll, u"request_id"_s), u"L1"_s);
        QCOMPARE(queryValue(poll, u"poll_token"_s), u"LP1"_s);
        QCOMPARE(m_state->sessionState()->linkCodeRequest().has_value(), requestKept);
        if (result == u"approved")
            verifySignedInAs(7);
        else
            QCOMPARE(m_state->sessionState()->stage(), Stage::Starting);
        // A second poll shows what keeping the request means in practice: it goes out again with
        // the same L1. Once the request is dropped, the next call answers expired instead.
        if (requestKept) {
            m_server->enqueue(json(200, j("{'status':'pending'}")));
            QCOMPARE(QCoro::waitFor(m_state->sessionState()->codePoll()), u"pending"_s);
            QCOMPARE(queryValue(requestsTo("device_link_codes.php?action=poll").value(1), u"request_id"_s), u"L1"_s);
        } else {
            QCOMPARE(QCoro::waitFor(m_state->sessionState()->codePoll()), u"expired"_s);
        }
    }

    void codeCancelTwiceSendsOneRequest()
    {
        QVERIFY(redeem());
        m_server->setFallback(json(200, j("{'status':'cancelled'}")));
        // The first call forgets the request at once, before its own request is answered, so the
        // second finds nothing to cancel. The check below runs before the event loop does and so
        // proves that the clearing does not wait for the service.
        m_state->sessionState()->codeCancel();
        m_state->sessionState()->codeCancel();
        QCOMPARE(m_state->sessionState()->linkCodeRequest(), std::nullopt);
        QTRY_COMPARE(requestsTo("device_link_codes.php?action=cancel").size(), 1);
        // The wait above ends as soon as one request has arrived. This one gives a second request
        // the time to show itself.
        QTest::qWait(100);
        const auto cancels = requestsTo("device_link_codes.php?action=cancel");
        QCOMPARE(cancels.size(), 1);
        QCOMPARE(bodyOf(cancels.first()), (QJsonObject{{u"request_id"_s, u"L1"_s}, {u"poll_token"_s, u"LP1"_s}}));
    }

    // An approval that lands after the link page was cancelled does not sign in.
    void codeApprovalAfterCancelChangesNothing()
    {
        QVERIFY(redeem());
        m_server->enqueue(json(200, j("{'status':'approved','token':'tok-1','user':{'id':7}}"), std::chrono::milliseconds(100)));
        // The poll is under way when the cancel clears the request. On its return it must notice
        // that its request is no longer the current one and report pending, without storing the
        // token it received.
        auto poll = m_state->sessionState()->codePoll();
        m_state->sessionState()->codeCancel();
        QCOMPARE(QCoro::waitFor(std::move(poll)), u"pending"_s);
        QCOMPARE(m_state->sessionState()->stage(), Stage::Starting);
        QCOMPARE(m_fx->tokenWrites(), 0);
    }

    void logout_data()
    {
        QTest::addColumn<bool>("clearFails");
        QTest::newRow("store cleared") << false;
        QTest::newRow("store refuses") << true;
    }

    void logout()
    {
        QFETCH(bool, clearFails);
        m_fx->storeSession(u"tok-1"_s, js("{'id':7,'display_name':'Ann'}"));
        QCoro::waitFor(m_state->init());
        QTRY_VERIFY(m_state->lan()->running());
        // Entering the app sends requests of its own. They have to be out before the count is
        // taken, otherwise late ones would look like a request sent by the logout.
        QTRY_VERIFY(!requestsTo("conversations.php").isEmpty()); // the app was entered
        QTest::qWait(100);
        const qsizetype before = singleRequests();
        if (clearFails) {
            // The token is the entry that cannot be removed. The logout must still finish, clear
            // the token in memory and go on to the user entry.
            m_fx->store.failOn(u"remove"_s, QString(SessionStore::tokenKey), u"keyring locked"_s);
            QTest::ignoreMessage(QtDebugMsg, "[AUTH] stored sign-in not cleared: keyring locked");
        }
        QCoro::waitFor(m_state->logout());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        QCOMPARE(m_state->sessionState()->me(), std::nullopt);
        QCOMPARE(m_state->api()->token(), std::nullopt);
        // Checked without waiting, so the network service has to be stopped by the time the logout
        // task is done.
        QVERIFY(!m_state->lan()->running());
        // Every key is attempted, even after one failed.
        QVERIFY(m_fx->store.log.contains(u"remove:"_s + QString(SessionStore::userKey)));
        // The token stays in the store exactly when its removal was refused.
        QCOMPARE(m_fx->store.entries.contains(QString(SessionStore::tokenKey)), clearFails);
        QVERIFY(!m_fx->store.entries.contains(QString(SessionStore::userKey)));
        QTest::qWait(100);
        QCOMPARE(singleRequests(), before); // no sign-out request
    }

    // After dispose nothing notifies, and a sign-in reply still on its way changes nothing.
    void disposeEndsNotification()
    {
        m_server->enqueue(json(200, j("{'token':'tok-1','user':{'id':7}}"), std::chrono::milliseconds(100)));
        auto verify = m_state->sessionState()->verifyOtp(u"+49151"_s, u"1"_s);
        // The spy is set up before dispose, so a notification sent by dispose itself would be
        // counted as well.
        QSignalSpy changed(m_state, &AppState::changed);
        m_state->dispose();
        // The task must still run to its end after dispose. If it were left hanging, this wait
        // would not return.
        QCoro::waitFor(std::move(verify));
        QCoro::waitFor(m_state->sessionState()->cancelBrowserLogin()); // a screen going away with the view
        QTest::qWait(50);
        QCOMPARE(changed.size(), 0);
        // Any stage but LoggedIn will do, because the cancel above is free to change it.
        QVERIFY(m_state->sessionState()->stage() != Stage::LoggedIn);
        QCOMPARE(m_fx->tokenWrites(), 0);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included after the
// class, because a class with Q_OBJECT that is defined in a source file gets its meta-object code
// that way.
QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_app_state.moc"
