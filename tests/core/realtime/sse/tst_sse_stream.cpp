// The event-stream loop against a hand-driven HTTP server: chunking, UTF-8, limits, ids and reconnects.
#include "core/api/api_client.h"
#include "core/realtime/sse_stream.h"
#include "stream_server.h"
#include "support/state_wait.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Kind = RealtimeEventKind;

// Lets a list of integers be a column of a test's data table.
Q_DECLARE_METATYPE(QList<int>)

namespace {

SseTimings fastTimings()
{
    // The values fit together: the call window of 400 ms ends well before the idle limit of 1000
    // ms, so a test can send an event between the two, and a line limit of 256 bytes is passed
    // with a short padding.
    SseTimings t;
    t.headTimeout = 600ms;
    t.idleLimit = 1000ms;
    t.reconnectDelay = 50ms;
    t.coldCallWindow = 400ms;
    t.maxLineBytes = 256;
    return t;
}

} // namespace

class SseStreamTest : public QObject
{
    Q_OBJECT

    struct Received
    {
        Kind kind;
        QJsonObject event;
    };

    std::unique_ptr<StreamServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<SseStream> m_stream;
    QList<Received> m_events;
    int m_opened = 0;

    // Replaces the current stream, and with it the resume point it had gathered. Called before
    // start(), so the signal handlers see the first connection too.
    void makeStream(SseTimings timings = fastTimings())
    {
        m_stream = std::make_unique<SseStream>(m_api.get(), u"desktop_abc"_s, timings);
        connect(m_stream.get(), &SseStream::eventReceived, this,
                [this](Kind kind, const QJsonObject &event) { m_events.append({kind, event}); });
        connect(m_stream.get(), &SseStream::opened, this, [this] { ++m_opened; });
    }

    // Starts the loop and answers its first request with a 200 head.
    bool startAndAccept()
    {
        m_stream->start();
        if (!m_server->waitForCount(1))
            return false;
        m_server->sendHead(0);
        // The head has been sent but may not have been read yet. Waiting for the opened signal
        // means that whatever a test sends next reaches a stream that has accepted the reply.
        return QTest::qWaitFor([&] { return m_opened == 1; }, stateWaitMs);
    }

    // An event without a type, or with one that is not text, appears as an empty string, so the
    // list keeps one entry per event and the positions match m_events.
    QStringList types() const
    {
        QStringList out;
        for (const Received &r : m_events)
            out.append(r.event.value("type"_L1).toString());
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<StreamServer>();
        QVERIFY(m_server->listen());
        m_api = std::make_unique<ApiClient>(m_server->origin() + u"/api"_s, nullptr);
        // The characters +, /, = and & have a meaning in a query. A token pasted in without
        // escaping would be cut at & and give an extra item.
        m_api->setToken(u"t+k/1=&x"_s);
        m_events.clear();
        m_opened = 0;
        makeStream();
    }

    void cleanup()
    {
        m_stream.reset();
        m_api.reset();
        m_server.reset();
    }

    void requestNamesTokenResumePointAndClient()
    {
        m_stream->start();
        QVERIFY(m_server->waitForCount(1));
        const QByteArray target = m_server->at(0).target;
        QVERIFY2(target.startsWith("/api/sse.php?token="), target);
        const auto items = m_server->at(0).query().queryItems(QUrl::FullyDecoded);
        // Three items prove the escaping: an unescaped token would end at "t+k/1=" and leave "x"
        // as a fourth item.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0], std::pair(u"token"_s, u"t+k/1=&x"_s));
        QCOMPARE(items[1], std::pair(u"last_id"_s, u"0"_s));
        QCOMPARE(items[2], std::pair(u"client"_s, u"desktop_abc"_s));
        // No header of its own: only what the transport itself sends with every request.
        const QList<QByteArray> transport{"host", "connection", "accept-encoding", "accept-language", "user-agent"};
        // The names are those allowed, not those required. An extra one fails the test, for
        // example an Authorization header or a Last-Event-ID, since token and resume point travel
        // in the query.
        for (const QByteArray &name : m_server->at(0).headerNames)
            QVERIFY2(transport.contains(name), name.constData());
    }

    void chunksSplitAnywhere_data()
    {
        QTest::addColumn<QList<int>>("cuts"); // byte offsets where one write ends and the next begins
        const QByteArray body = body_();
        // The offsets point at the first byte of each sequence, so e + 1 falls between the two
        // bytes of the accented letter. The first line is "id: 41", which puts its CR at offset 6
        // and the cut between CR and LF at 7.
        const int e = int(body.indexOf("\xC3\xA9"));
        const int euro = int(body.indexOf("\xE2\x82\xAC"));
        const int crlf = int(body.indexOf("\r\n"));
        QTest::newRow("whole") << QList<int>{};
        QTest::newRow("inside a two-byte character") << QList<int>{e + 1};
        QTest::newRow("inside a three-byte character, twice") << QList<int>{euro + 1, euro + 2};
        QTest::newRow("between CR and LF") << QList<int>{crlf + 1};
        // Offset 2 cuts "id" from its colon. The first "data:" begins at offset 8, so the second
        // cut, at 11, leaves "dat" in one write and "a:" in the next.
        QTest::newRow("inside the field name") << QList<int>{2, int(body.indexOf("data:")) + 3};
        QList<int> every;
        for (int i = 1; i < body.size(); ++i)
            every.append(i);
        QTest::newRow("byte by byte") << every;
    }

    void chunksSplitAnywhere()
    {
        QFETCH(QList<int>, cuts);
        QVERIFY(startAndAccept());
        const QByteArray body = body_();
        int from = 0;
        for (const int cut : cuts) {
            m_server->send(0, body.mid(from, cut - from));
            // Runs the event loop between writes, so the stream has a chance to read each piece
            // separately and not the joined whole.
            QTest::qWait(2);
            from = cut;
        }
        m_server->send(0, body.mid(from));
        // Both events must survive all the cuts. The body also mixes CRLF with LF, holds a comment
        // line and has a data field with no space after the colon.
        QTRY_COMPARE(m_events.size(), 2);
        QCOMPARE(m_events[0].kind, Kind::Message);
        QCOMPARE(m_events[0].event.value("content"_L1).toString(), u"h\u00e9llo \u20ac"_s);
        QCOMPARE(m_events[1].kind, Kind::Other);
        QCOMPARE(m_stream->lastEventId(), 42);
        QTest::qWait(50);
        QCOMPARE(m_server->count(), 1); // nothing was taken for a fault
    }

    void malformedUtf8Reconnects_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("lone continuation byte") << "\x80"_ba;
        QTest::newRow("sequence cut short by the line end") << "\xE2\x82"_ba;
        QTest::newRow("overlong form") << "\xC0\xAF"_ba;
        QTest::newRow("byte never used") << "\xFF"_ba;
    }

    void malformedUtf8Reconnects()
    {
        QFETCH(QByteArray, bad);
        QVERIFY(startAndAccept());
        // Each data line is delivered when its line ends; no blank line is sent here. The first
        // event is thus out, and id 7 kept, before the broken line arrives.
        m_server->send(0, "id: 7\ndata: {\"type\":\"new_message\"}\n");
        m_server->send(0, "data: {\"type\":\"new_message\",\"content\":\"" + bad + "\"}\n");
        // These lines follow the broken one and must be dropped with the connection. Were they
        // read, the resume point would be 8 and the event between 7 and 8 would be lost for good.
        m_server->send(0, "id: 8\ndata: {\"type\":\"new_message\"}\n");
        QVERIFY(m_server->waitForCount(2));
        QCOMPARE(m_server->at(1).query().queryItemValue(u"last_id"_s), u"7"_s);
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(m_stream->lastEventId(), 7);
    }

    void overlongLineReconnects_data()
    {
        QTest::addColumn<QByteArray>("line");
        // The text around the padding takes 27 bytes, so this line has 327 against a limit of 256.
        // The next row has no line end at all: the limit has to hold for the bytes still being
        // gathered, or an endless line would grow without bound.
        QTest::newRow("complete line") << "data: {\"type\":\"x\",\"pad\":\"" + QByteArray(300, 'a') + "\"}\n";
        QTest::newRow("line still arriving") << "data: {\"type\":\"x\",\"pad\":\"" + QByteArray(300, 'a');
        // Five bytes of "data:" and 251 spaces make exactly 256. Counting the CR as part of the
        // line would make it 257 and break the connection.
        QTest::newRow("limit reached with CRLF counted out") << "data:" + QByteArray(251, ' ') + "\r\n";
    }

    void overlongLineReconnects()
    {
        QFETCH(QByteArray, line);
        QVERIFY(startAndAccept());
        // The id comes first, so that the new request can show that a resume point gathered before
        // the bad line is kept.
        m_server->send(0, "id: 3\n" + line);
        const bool atLimit = QByteArray(QTest::currentDataTag()).startsWith("limit");
        if (atLimit) {
            // 256 bytes before the CR: exactly the limit, which is allowed.
            QTest::qWait(100);
            QCOMPARE(m_server->count(), 1);
            return;
        }
        QVERIFY(m_server->waitForCount(2));
        QCOMPARE(m_server->at(1).query().queryItemValue(u"last_id"_s), u"3"_s);
        QVERIFY(m_events.isEmpty());
    }

    void lastIdOnlyGrows()
    {
        QVERIFY(startAndAccept());
        // Of these, 9 is taken, 3 is smaller and x is no number. The control event then raises the
        // value to 20 from text; 5, "abc" and the later id 19 leave it there.
        m_server->send(0, "id: 9\n\nid: 3\n\nid: x\n\n");
        m_server->send(0, "data: {\"type\":\"sse_reconnect\",\"last_id\":\"20\"}\n");
        m_server->send(0, "data: {\"type\":\"sse_reconnect\",\"last_id\":5}\n");
        m_server->send(0, "data: {\"type\":\"sse_reconnect\",\"last_id\":\"abc\"}\n");
        m_server->send(0, "id: 19\n");
        // Closing makes the stream connect again, which shows the resume point as the server sees
        // it.
        m_server->close(0);
        QVERIFY(m_server->waitForCount(2));
        QCOMPARE(m_stream->lastEventId(), 20);
        QCOMPARE(m_server->at(1).query().queryItemValue(u"last_id"_s), u"20"_s);
        QVERIFY(m_events.isEmpty()); // control events stay inside the stream
        // The resume point outlives the loop.
        m_stream->stop();
        m_stream->start();
        QVERIFY(m_server->waitForCount(3));
        QCOMPARE(m_server->at(2).query().queryItemValue(u"last_id"_s), u"20"_s);
    }

    void callEventsOfAColdConnection_data()
    {
        QTest::addColumn<bool>("idKnown");  // an event id was received before this connection
        QTest::addColumn<int>("delayMs");  // from the head to the call event
        QTest::addColumn<bool>("delivered");
        QTest::newRow("cold, at once") << false << 0 << false;
        // 700 ms lies past the call window of 400 ms and still inside the idle limit of 1000 ms,
        // so the same connection is in use when the call arrives.
        QTest::newRow("cold, after the window") << false << 700 << true;
        QTest::newRow("id known, at once") << true << 0 << true;
    }

    void callEventsOfAColdConnection()
    {
        QFETCH(bool, idKnown);
        QFETCH(int, delayMs);
        QFETCH(bool, delivered);
        QVERIFY(startAndAccept());
        qsizetype c = 0;
        // An id has to come from an earlier connection. The stream gets id 3 on connection 0,
        // loses it and opens connection 1, and the call event is sent on that one.
        if (idKnown) {
            m_server->send(0, "id: 3\n\n");
            QTRY_COMPARE(m_stream->lastEventId(), 3);
            m_server->close(0);
            QVERIFY(m_server->waitForCount(2));
            c = 1;
            m_server->sendHead(c);
            QTRY_COMPARE(m_opened, 2);
        }
        QTest::qWait(delayMs);
        m_server->send(c, "data: {\"type\":\"call_offer\",\"from_user_id\":4}\n");
        m_server->send(c, "data: {\"type\":\"new_message\"}\n");
        // The message is sent after the call, so once it has arrived the call has been either
        // delivered or dropped. That makes the absence of a call something to check without a
        // fixed wait.
        QTRY_VERIFY(!m_events.isEmpty() && m_events.last().kind == Kind::Message);
        const QStringList expected = delivered ? QStringList{u"call_offer"_s, u"new_message"_s} : QStringList{u"new_message"_s};
        QCOMPARE(types(), expected);
        if (delivered)
            QCOMPARE(m_events[0].kind, Kind::Call);
    }

    void eventsByType()
    {
        QVERIFY(startAndAccept());
        m_server->send(0,
                       "data: [1]\n"
                       "data: {\n"
                       "data:\n"
                       "data: {\"type\":\"ping\"}\n"
                       "data: {\"type\":\"sse_busy\"}\n"
                       "data: {\"type\":\"error\"}\n"
                       "event: message\n"
                       "data: {\"type\":\"typing\"}\n"
                       "data: {\"type\":\"message\"}\n"
                       "data: {\"type\":\"incoming_call\"}\n"
                       "data: {\"no_type\":1}\n"
                       "data: {\"type\":\"last\"}\n");
        // The event of type last marks the end of the batch. With no events yet the index is -1,
        // for which value() returns an empty string.
        QTRY_COMPARE(types().value(types().size() - 1), u"last"_s);
        // Data that is not a JSON object gives nothing, and ping, sse_busy and error stay inside
        // the stream. The incoming_call is missing because no id has been received and the call
        // window is still open. The empty string is the object without a type.
        QCOMPARE(types(), (QStringList{u"typing"_s, u"message"_s, QString(), u"last"_s}));
        QCOMPARE(m_events[0].kind, Kind::Other);
        QCOMPARE(m_events[1].kind, Kind::Message);
        QCOMPARE(m_events[2].kind, Kind::Other);
    }

    void idleConnectionReconnects()
    {
        QVERIFY(startAndAccept());
        QVERIFY(m_server->waitForCount(2, 3000));
        // The second request is left without a head, so the opened signal fires for the first
        // connection alone.
        QCOMPARE(m_opened, 1);
    }

    void linesKeepTheConnection()
    {
        QVERIFY(startAndAccept());
        for (int i = 0; i < 20; ++i) { // twice the idle limit
            // A comment gives no event but is still a received line, which is enough to start the
            // idle limit again.
            m_server->send(0, ": ping\n\n");
            QTest::qWait(100);
        }
        QCOMPARE(m_server->count(), 1);
    }

    void headTimeOutReconnects()
    {
        m_stream->start();
        QVERIFY(m_server->waitForCount(1));
        // Due after about 650 ms: the head timeout of 600 ms and the reconnect delay of 50 ms.
        QVERIFY(m_server->waitForCount(2, 3000));
        QCOMPARE(m_opened, 0);
    }

    void statusOtherThanOkIsNotRead()
    {
        m_stream->start();
        QVERIFY(m_server->waitForCount(1));
        // The reply looks like a proper stream apart from its status: the content type fits, the
        // body holds a valid event and its 33 bytes match the stated length. Nothing but the 401
        // can keep the event out.
        m_server->send(0, "HTTP/1.1 401 Unauthorized\r\nContent-Type: text/event-stream\r\nContent-Length: 33\r\n\r\n"
                          "data: {\"type\":\"new_message\"}\n\n\n\n\n");
        QVERIFY(m_server->waitForCount(2));
        QCOMPARE(m_opened, 0);
        QVERIFY(m_events.isEmpty());
        // A refused token does not end the loop; it goes on trying.
        QVERIFY(m_stream->running());
    }

    void stopEndsTheLoop()
    {
        QVERIFY(startAndAccept());
        QPointer<QTcpSocket> socket = m_server->at(0).socket;
        m_stream->stop();
        QVERIFY(!m_stream->running());
        QTRY_VERIFY(!socket || socket->state() != QAbstractSocket::ConnectedState);
        QTest::qWait(200);
        QCOMPARE(m_server->count(), 1);
    }

    void restartDuringTheWaitLeavesOneLoop()
    {
        SseTimings t = fastTimings();
        // Long enough to stop and start again before the old loop's wait is over.
        t.reconnectDelay = 300ms;
        makeStream(t);
        m_server->autoHead = true;
        m_stream->start();
        QVERIFY(m_server->waitForCount(1));
        QTRY_VERIFY(m_stream->connected());
        m_server->close(0);
        QTRY_VERIFY(!m_stream->connected());
        // Signed out and in again while the old loop waits to reconnect.
        m_stream->stop();
        m_stream->start();
        QVERIFY(m_server->waitForCount(2));
        QTest::qWait(500); // the old loop has woken by now
        // The first connection and the one of the restarted loop. The old loop, had it carried on
        // after 300 ms, would have added a third.
        QCOMPARE(m_server->count(), 2);
        QVERIFY(m_stream->running());
        QVERIFY(m_stream->connected());
    }

    void loopNeedsTokenAndGate_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("gate");
        QTest::newRow("no token") << false << true;
        QTest::newRow("gate closed") << true << false;
    }

    void loopNeedsTokenAndGate()
    {
        QFETCH(bool, token);
        QFETCH(bool, gate);
        if (!token)
            m_api->setToken(std::nullopt);
        // Each row takes away one condition and leaves the other in place, so a loop that checked
        // just one of them would fail a row.
        m_stream->setGate([gate] { return gate; });
        m_stream->start();
        QTRY_VERIFY(!m_stream->running());
        QTest::qWait(100);
        QCOMPARE(m_server->count(), 0);
    }

private:
    static QByteArray body_()
    {
        // The data table searches these same bytes for its cut offsets, so a change here moves the
        // cuts along. The first "data:" must stay the one of the message event.
        return "id: 41\r\n"
               "data: {\"type\":\"new_message\",\"content\":\"h\xC3\xA9llo \xE2\x82\xAC\"}\r\n"
               "\r\n"
               ": comment\n"
               "id: 42\n"
               "data:{\"type\":\"status_update\"}\n\n"_ba;
    }
};

QTEST_GUILESS_MAIN(SseStreamTest)
#include "tst_sse_stream.moc"
