/*
 * Sends real HTTP requests through ApiClient to a scripted server and checks both the ApiResult
 * that comes back and what the server received. A test queues its replies first, because run()
 * blocks until the result is in; lastRequest() then gives the request as the server saw it. init()
 * and cleanup() run around every data row, so queued replies, recorded requests and the token do
 * not carry over from one row to the next. The slots ending in _data fill the tables that the
 * slots of the same name read with QFETCH or QTEST.
 */
#include "core/api/api_client.h"
#include "support/scripted_http_server.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Reply = ScriptedHttpServer::Reply;
using Query = QList<std::pair<QString, QString>>;

class ApiClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedHttpServer> m_server;
    // Declared after m_server, so that it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<ApiClient> m_client;

    // The wait runs an event loop, so the timers and sockets of this thread go on working until
    // the coroutine has finished.
    ApiResult run(const QString &path, ApiClient::Options options = {})
    {
        return QCoro::waitFor(m_client->request(path, std::move(options)));
    }

    // Call it after a request has come back. It ends the program when there is none: QVERIFY
    // cannot be used here, since it returns without a value on failure and this method has to
    // return one.
    ScriptedHttpServer::Request lastRequest() const
    {
        const auto r = m_server->lastRequest();
        if (!r)
            qFatal("the server received no request");
        return *r;
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<ScriptedHttpServer>();
        // Listening comes before the client is made, because the client's base URL is built from
        // the server's origin.
        QVERIFY(m_server->listen());
        // The base ends in /api, so a path such as x.php reaches the server as /api/x.php. The
        // query() rows rely on this.
        m_client = std::make_unique<ApiClient>(m_server->origin() + u"/api"_s, nullptr);
    }

    void cleanup()
    {
        // The client goes first, so that it does not outlive the server it talks to.
        // connectionFailures() has already reset the server by now; a second reset does nothing.
        m_client.reset();
        m_server.reset();
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");   // of the ApiException
        // Left empty in the failing rows, where replies() does not compare it; the successful rows
        // leave the message null in the same way.
        QTest::addColumn<QByteArray>("result"); // the reply map, as compact JSON
        const QByteArray json = "application/json";
        // QJsonObject keeps its keys sorted, so the expected text has "n" before "success"
        // although the body has them the other way round.
        QTest::newRow("success") << 200 << json << R"({"success":true,"n":1})"_ba << true << QString() << R"({"n":1,"success":true})"_ba;
        QTest::newRow("no success key") << 201 << json << R"({"n":1})"_ba << true << QString() << R"({"n":1})"_ba;
        QTest::newRow("success false with error") << 200 << json << R"({"success":false,"error":"Code expired"})"_ba
                                                  << false << u"Code expired"_s << QByteArray();
        // With neither "error" nor "message" to show, the text is made from the status, even when
        // that status is 200.
        QTest::newRow("success false alone") << 200 << json << R"({"success":false})"_ba << false << u"Request failed (200)"_s << QByteArray();
        // On a 2xx status only the JSON boolean false is a refusal. The text "false" here and the
        // number 0 in the next row both count as success.
        QTest::newRow("success text false") << 200 << json << R"({"success":"false"})"_ba << true << QString() << R"({"success":"false"})"_ba;
        QTest::newRow("success 0") << 200 << json << R"({"success":0})"_ba << true << QString() << R"({"success":0})"_ba;
        QTest::newRow("500 with HTML") << 500 << "text/html"_ba << "<html><body>Oops</body></html>"_ba
                                       << false << u"Request failed (500)"_s << QByteArray();
        QTest::newRow("error before message") << 401 << json << R"({"error":"Unauthorized","message":"other"})"_ba
                                              << false << u"Unauthorized"_s << QByteArray();
        // A null "error" must not hide the "message" beside it. In the row before, where both are
        // texts, "error" wins.
        QTest::newRow("null error reads as missing") << 400 << json << R"({"error":null,"message":"Bad phone"})"_ba
                                                     << false << u"Bad phone"_s << QByteArray();
        // A value that is not text is still shown: the number 12 becomes "12".
        QTest::newRow("error in text form") << 429 << json << R"({"error":12})"_ba << false << u"12"_s << QByteArray();
        QTest::newRow("error without text") << 404 << json << R"({"message":null})"_ba << false << u"Request failed (404)"_s << QByteArray();
        // With a 2xx status, a body that is no JSON object still gives a success, with an empty
        // map. The same holds for the next three rows. ApiResult::confirmed() is the stricter
        // reading, which sendConfirmed() checks.
        QTest::newRow("array") << 200 << json << "[1,2]"_ba << true << QString() << "{}"_ba;
        QTest::newRow("number") << 200 << json << "5"_ba << true << QString() << "{}"_ba;
        QTest::newRow("not JSON") << 200 << "text/plain"_ba << "hello"_ba << true << QString() << "{}"_ba;
        QTest::newRow("empty body") << 200 << json << QByteArray() << true << QString() << "{}"_ba;
        // Where a one-pass reader of the bytes could see "success" otherwise than the reply map does.
        QTest::newRow("success false written last") << 200 << json << R"({"success":true,"success":false})"_ba
                                                    << false << u"Request failed (200)"_s << QByteArray();
        // Of two equal keys the last one counts: false and then true reads as a success, and the
        // map keeps a single "success". The row before has the reverse order and is a refusal.
        QTest::newRow("success false written first") << 200 << json << R"({"success":false,"success":true})"_ba
                                                     << true << QString() << R"({"success":true})"_ba;
        QTest::newRow("escaped key") << 200 << json << R"({"succ\u0065ss":false,"error":"E"})"_ba << false << u"E"_s << QByteArray();
        // Only a "success" at the top level decides. The false values inside "d" and "l" leave the
        // reply a success.
        QTest::newRow("false deeper down") << 200 << json << R"({"d":{"success":false},"l":[false]})"_ba
                                           << true << QString() << R"({"d":{"success":false},"l":[false]})"_ba;
        // The three bytes of a UTF-8 mark come before the brace. They must be skipped, or the body
        // would read as no JSON at all and the refusal would pass for a success.
        QTest::newRow("byte-order mark") << 200 << json << "\xEF\xBB\xBF{\"success\":false,\"error\":\"E\"}"_ba
                                         << false << u"E"_s << QByteArray();
        // Anything but blanks after the object makes the whole text invalid JSON. The map is then
        // empty, no false is found in it, and the 200 makes it a success. The missing brace in the
        // next row has the same effect.
        QTest::newRow("text after the object") << 200 << json << R"({"success":false} {})"_ba << true << QString() << "{}"_ba;
        QTest::newRow("cut short") << 200 << json << R"({"success":false,"error":"E")"_ba << true << QString() << "{}"_ba;
        // An ordinary literal, not a raw one, so that the body holds a real tab character. Strict
        // JSON forbids that inside a string, yet the refusal and its text must still be read.
        QTest::newRow("raw tab in a text") << 200 << json << "{\"success\":false,\"error\":\"a\tb\"}"_ba
                                           << false << u"a\tb"_s << QByteArray();
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QByteArray, result);
        m_server->enqueue(Reply::text(status, contentType, body));
        const ApiResult r = run(u"auth.php?action=me"_s);
        QCOMPARE(r.ok(), ok);
        if (ok) {
            QCOMPARE(QJsonDocument(r.value()).toJson(QJsonDocument::Compact), result);
            // The raw body is kept as received even where the map came out empty, as for "[1,2]".
            QCOMPARE(r.rawBody(), body);
        } else {
            QVERIFY(r.isApiError());
            QCOMPARE(r.exception().message, message);
            // The exception carries the HTTP status as it came, so a refusal inside a 200 reply
            // has statusCode 200.
            QCOMPARE(r.exception().statusCode, status);
        }
    }

    // A reply given as known is taken as it is only when its bytes and a 2xx status come again.
    void knownReply_data()
    {
        QTest::addColumn<QByteArray>("known");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // none for a success
        // The blank after the comma makes this text 29 bytes long, just like the body of the "same
        // length, success false" row, so comparing lengths alone would confuse the two. The
        // "error" beside a true "success" gives the 503 row a text to report.
        const QByteArray known = R"({"success":true, "error":"E"})";
        QTest::newRow("same bytes") << known << 200 << known << QString();
        QTest::newRow("same bytes, error status") << known << 503 << known << u"E"_s;
        QTest::newRow("same length, success false") << known << 200 << R"({"success":false,"error":"E"})"_ba << u"E"_s;
        // An empty known reply must not keep the body from being read: the refusal in it is still
        // found.
        QTest::newRow("known empty") << ""_ba << 200 << R"({"success":false})"_ba << u"Request failed (200)"_s;
    }

    void knownReply()
    {
        QFETCH(QByteArray, known);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_server->enqueue(Reply::json(status, body));
        ApiClient::Options options;
        options.knownReply = known;
        const ApiResult r = run(u"messages.php?action=list"_s, options);
        // A null message marks a row that expects success; the failing rows have a text that is
        // not null.
        QCOMPARE(r.ok(), message.isNull());
        if (r.ok()) {
            QCOMPARE(r.rawBody(), body);
            // Whether or not the reply matched the known one, value() must equal a full parse of
            // the body.
            QCOMPARE(r.value(), QJsonDocument::fromJson(body).object());
        } else {
            QCOMPARE(r.exception().message, message);
        }
    }

    void query_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Query>("query");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("path parameters first") << u"conversations.php?action=list"_s << Query{{u"channel"_s, u"whatsapp"_s}}
                                               << "/api/conversations.php?action=list&channel=whatsapp"_ba;
        // The plus must go out as %2B, because servers commonly read a bare + in a query as a
        // blank. The blank itself becomes %20.
        QTest::newRow("plus and blank encoded") << u"users.php?action=search"_s << Query{{u"q"_s, u"+44 20"_s}}
                                                << "/api/users.php?action=search&q=%2B44%2020"_ba;
        // Given c=3 and a=9 for a path with a=1&b=2, "a" keeps its place with the new value and
        // "c" goes to the end: a=9&b=2&c=3.
        QTest::newRow("known key replaced in place") << u"x.php?a=1&b=2"_s << Query{{u"c"_s, u"3"_s}, {u"a"_s, u"9"_s}}
                                                     << "/api/x.php?a=9&b=2&c=3"_ba;
        // Keys are encoded like values, or the & in "n&m" would split the parameter in two.
        // Non-ASCII text is encoded from its UTF-8 bytes, so ë gives %C3%AB.
        QTest::newRow("reserved and non-ASCII") << u"x.php"_s << Query{{u"n&m"_s, u"Zo\u00eb=1/2?#"_s}}
                                                << "/api/x.php?n%26m=Zo%C3%AB%3D1%2F2%3F%23"_ba;
        QTest::newRow("unreserved kept") << u"x.php"_s << Query{{u"k"_s, u"a-b_c.d~e"_s}} << "/api/x.php?k=a-b_c.d~e"_ba;
        QTest::newRow("no query") << u"auth.php?action=me"_s << Query{} << "/api/auth.php?action=me"_ba;
        QTest::newRow("no parameters") << u"turn-config.php"_s << Query{} << "/api/turn-config.php"_ba;
    }

    void query()
    {
        QFETCH(QString, path);
        QFETCH(Query, query);
        m_server->enqueue(Reply::json(200, "{}"));
        QVERIFY(run(path, {.query = query}).ok());
        QTEST(lastRequest().target, "target");
    }

    void headers_data()
    {
        QTest::addColumn<bool>("auth");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QByteArray>("authorization"); // empty: no header at all
        QTest::newRow("auth and token") << true << std::optional(u"tok-1"_s) << "Bearer tok-1"_ba;
        QTest::newRow("no auth, token set") << false << std::optional(u"tok-1"_s) << QByteArray();
        QTest::newRow("auth, no token") << true << std::optional<QString>() << QByteArray();
    }

    void headers()
    {
        QFETCH(bool, auth);
        QFETCH(std::optional<QString>, token);
        QFETCH(QByteArray, authorization);
        m_client->setToken(token);
        m_server->enqueue(Reply::json(200, "{}"));
        QVERIFY(run(u"auth.php?action=me"_s, {.auth = auth}).ok());
        const auto request = lastRequest();
        QCOMPARE(request.header("Accept"), "application/json"_ba);
        QCOMPARE(request.header("Content-Type"), "application/json"_ba);
        // Presence is checked apart from the value, since a header sent with an empty value would
        // pass the comparison below.
        QCOMPARE(request.hasHeader("Authorization"), !authorization.isEmpty());
        QCOMPARE(request.header("Authorization"), authorization);
    }

    void methods_data()
    {
        QTest::addColumn<ApiClient::Method>("method");
        QTest::addColumn<std::optional<QJsonObject>>("body");
        QTest::addColumn<QByteArray>("sentMethod");
        QTest::addColumn<QByteArray>("sentBody");
        // The body given with a GET is dropped without an error.
        QTest::newRow("GET given a body sends none") << ApiClient::Method::Get << std::optional(QJsonObject{{u"a"_s, 1}})
                                                     << "GET"_ba << QByteArray();
        // A POST without a body still carries an empty JSON object, so the server has valid JSON
        // to parse.
        QTest::newRow("POST without body sends {}") << ApiClient::Method::Post << std::optional<QJsonObject>()
                                                    << "POST"_ba << "{}"_ba;
        QTest::newRow("POST with body") << ApiClient::Method::Post << std::optional(QJsonObject{{u"phone"_s, u"+1 2"_s}})
                                        << "POST"_ba << R"({"phone":"+1 2"})"_ba;
    }

    void methods()
    {
        QFETCH(ApiClient::Method, method);
        QFETCH(std::optional<QJsonObject>, body);
        m_server->enqueue(Reply::json(200, "{}"));
        QVERIFY(run(u"auth.php?action=x"_s, {.method = method, .body = body}).ok());
        const auto request = lastRequest();
        QTEST(request.method, "sentMethod");
        QTEST(request.body, "sentBody");
        // A request without a body may leave out Content-Length or give it as 0; both are
        // accepted.
        if (request.method == "GET")
            QVERIFY(request.header("Content-Length").isEmpty() || request.header("Content-Length") == "0");
    }

    // The time-out bounds the whole exchange, not just the silences in it.
    void timeout_data()
    {
        QTest::addColumn<Reply>("reply");
        Reply stalled = Reply::json(200, R"({"success":true,"padding":"0123456789"})");
        // The head arrives at once and the body does not, so a limit that stopped counting at the
        // head would miss this row.
        stalled.bodyBytesSent = 0;
        QTest::newRow("head, then the body stalls") << stalled;
        Reply late = Reply::json(200, "{}");
        late.delay = 3s;
        QTest::newRow("no head in time") << late;
        Reply trickle = Reply::json(200, R"({"success":true,"padding":"0123456789abcdefghij"})");
        // The pauses of 60 ms are far shorter than the 500 ms limit in timeout(). A limit that
        // started again with each arrival of data would not run out here.
        trickle.trickle = 60ms;
        QTest::newRow("body trickles past the limit") << trickle;
    }

    void timeout()
    {
        QFETCH(Reply, reply);
        m_server->enqueue(reply);
        const ApiResult r = run(u"auth.php?action=me"_s, {.timeout = 500ms});
        QVERIFY(r.isTimeout());
        // A time-out is a kind of its own, apart from the refusals that carry a status and a text.
        QVERIFY(!r.isApiError());
    }

    void connectionFailures()
    {
        // A reply cut short after its head is a lost connection, not an empty success.
        Reply cut = Reply::json(200, R"({"success":true,"conversations":[1,2,3]})");
        // Ten bytes reach just past the "success" key, so the client holds part of a body when the
        // connection closes.
        cut.bodyBytesSent = 10;
        cut.then = Reply::Then::Close;
        m_server->enqueue(cut);
        QVERIFY(run(u"conversations.php?action=list"_s).isConnectionError());

        // The port is read before the server goes away. Afterwards nothing listens there, so the
        // new client's attempt to connect is refused.
        const quint16 port = m_server->port();
        m_server.reset();
        ApiClient refused(u"http://127.0.0.1:%1/api"_s.arg(port), nullptr);
        const ApiResult r = QCoro::waitFor(refused.request(u"auth.php?action=me"_s));
        QVERIFY(r.isConnectionError());
    }

    // A send counts only when its reply is a JSON object that says so; a refusal keeps its own text.
    void sendConfirmed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // sent, unreadable, or the refusal's text
        QTest::newRow("success true") << 200 << R"({"success":true,"message":{"id":4}})"_ba << "sent";
        // The number 1 confirms a send, but a text does not, as the "success text true" row shows.
        QTest::newRow("success 1") << 200 << R"({"success":1})"_ba << "sent";
        // Here the two readings differ: replies() takes a 2xx reply without the key as a success,
        // while a send needs the confirmation in writing.
        QTest::newRow("no success key") << 200 << R"({"message_id":4})"_ba << "unreadable";
        QTest::newRow("portal page") << 200 << "<html><body>Sign in to the hotel Wi-Fi</body></html>"_ba << "unreadable";
        QTest::newRow("cut short") << 200 << R"({"success": tr)"_ba << "unreadable";
        QTest::newRow("array") << 200 << R"([{"success":true}])"_ba << "unreadable";
        QTest::newRow("success text true") << 200 << R"({"success":"yes"})"_ba << "unreadable";
        QTest::newRow("refused") << 200 << R"({"success":false,"error":"Blocked"})"_ba << "Blocked";
        QTest::newRow("error status") << 503 << "<html>busy</html>"_ba << "Request failed (503)";
    }

    void sendConfirmed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        // Sent as text/html even when the body is JSON, so the outcome has to come from the body
        // and not from the content type.
        m_server->enqueue(Reply::text(status, "text/html", body));
        const ApiResult r = ApiResult::confirmed(run(u"messages.php?action=send"_s, {.method = ApiClient::Method::Post}));
        if (outcome == u"sent") {
            QVERIFY(r.ok());
        } else if (outcome == u"unreadable") {
            QVERIFY(r.isConnectionError());
            // An unreadable reply has no text of its own to show, so the caller's fallback is
            // used.
            QCOMPARE(r.messageOr(u"fallback"_s), u"fallback"_s);
        } else {
            QVERIFY(r.isApiError());
            QCOMPARE(r.exception().message, outcome);
        }
    }

    // A POST sent once carries its body as any other; when the connection drops before the reply, the
    // network stack must not send it a second time.
    void postOnce_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("answered") << false;
        QTest::newRow("dropped after the request") << true;
    }

    void postOnce()
    {
        QFETCH(bool, dropped);
        Reply reply = Reply::json(200, R"({"success":true})");
        if (dropped)
            reply.then = Reply::Then::DropUnanswered;
        m_server->enqueue(reply);
        // A repeated request would find the queue empty and get this success. In the dropped row
        // ok() would then be true and the server would count two requests, so a resend fails the
        // test.
        m_server->setFallback(Reply::json(200, R"({"success":true,"again":true})"));
        const QJsonObject body{{u"conversation_id"_s, 3}, {u"content"_s, u"once"_s}};
        const ApiResult r = run(u"messages.php?action=send"_s, {.method = ApiClient::Method::Post, .body = body, .once = true});
        QCOMPARE(r.ok(), !dropped);
        QCOMPARE(r.isConnectionError(), dropped);
        QCOMPARE(m_server->requests().size(), 1);
        // The keys come out sorted, "content" before "conversation_id", whatever their order in
        // the initialiser.
        QCOMPARE(lastRequest().body, R"({"content":"once","conversation_id":3})"_ba);
    }

    // Each request keeps its own time limit while others run beside it.
    void overlappingRequests()
    {
        Reply stalled = Reply::json(200, R"({"n":1})");
        // The path ties a scripted reply to its request, so the two answers cannot be swapped if
        // the requests arrive in another order.
        stalled.path = "/api/a.php";
        stalled.bodyBytesSent = 0;
        Reply quick = Reply::json(200, R"({"n":2})");
        quick.path = "/api/b.php";
        // 700 ms lies between the two limits, 300 ms for a.php and 5 s for b.php. If the first
        // limit also applied to the second request, b would time out.
        quick.delay = 700ms;
        m_server->enqueue(stalled);
        m_server->enqueue(quick);
        // Both requests are under way before the first wait. Waiting for one after the other at
        // the call would hide any effect they have on each other.
        auto first = m_client->request(u"a.php"_s, {.timeout = 300ms});
        auto second = m_client->request(u"b.php"_s, {.timeout = 5s});
        const ApiResult a = QCoro::waitFor(first);
        const ApiResult b = QCoro::waitFor(second);
        QVERIFY(a.isTimeout());
        QVERIFY(b.ok());
        QCOMPARE(b.value().value(u"n").toInt(), 2);
    }
};

// Supplies a main() with a QCoreApplication, whose event loop the network code needs, and no GUI.
// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
