// The WebSocket relay loop against an in-process WebSocket server and a closed port.
#include "core/api/api_client.h"
#include "core/realtime/relay_socket.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Kind = RealtimeEventKind;

namespace {

RelayTimings fastTimings()
{
    // The numbers keep ratios the tests lean on: the idle limit of 800 ms spans eight app pings,
    // so a server that answers them stays well inside it, and the backoff limit of 300 ms is
    // passed after a few doublings of 20 ms. Tests that need a longer backoff change their own
    // copy.
    RelayTimings t;
    t.openTimeout = 1000ms;
    t.appPingInterval = 100ms;
    t.protocolPingInterval = 80ms;
    t.idleLimit = 800ms;
    t.firstBackoff = 20ms;
    t.maxBackoff = 300ms;
    t.closeTimeout = 500ms;
    return t;
}

QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The relay's side: every connection with the text frames it received.
class RelayServer : public QObject
{
public:
    struct Peer
    {
        QPointer<QWebSocket> socket;
        QStringList frames;
    };

    RelayServer()
        : m_server(u"relay"_s, QWebSocketServer::NonSecureMode)
    {
        // One newConnection signal may stand for several waiting sockets, so the loop takes them
        // until nextPendingConnection() returns null.
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                // The handler keeps the index and not a reference, because a later append can move
                // the list's storage. Entries are not removed when a socket closes, so an index
                // stays right for the life of the server.
                const qsizetype i = peers.size();
                peers.append(Peer{socket, {}});
                connect(socket, &QWebSocket::textMessageReceived, this, [this, i](const QString &text) {
                    peers[i].frames.append(text);
                    if (answerPings && parse(text).value("type"_L1) == "ping"_L1)
                        peers[i].socket->sendTextMessage(u"{\"type\":\"pong\"}"_s);
                });
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl url() const { return QUrl(u"ws://127.0.0.1:%1/realtime/"_s.arg(m_server.serverPort())); }
    // Counts connections that are open now, whereas peers.size() counts those ever accepted. Tests
    // use the first to wait for a working connection and the second to prove that no extra one was
    // made.
    qsizetype openCount() const
    {
        return std::count_if(peers.cbegin(), peers.cend(), [](const Peer &p) {
            return p.socket && p.socket->state() == QAbstractSocket::ConnectedState;
        });
    }

    QList<Peer> peers;
    bool answerPings = true; // as the relay does

private:
    QWebSocketServer m_server;
};

} // namespace

class RelaySocketTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RelayServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<RelaySocket> m_relay;
    QList<std::pair<Kind, QJsonObject>> m_events;
    QList<std::chrono::milliseconds> m_waits;
    int m_attempts = 0;

    // Replaces the relay that init() made. The tests that need other timings or another address
    // call this before start(), so the relay thrown away has not connected yet. The signals are
    // connected here, ahead of start(), so the first attempt is already counted.
    void makeRelay(const QUrl &url, RelayTimings timings = fastTimings())
    {
        m_relay = std::make_unique<RelaySocket>(m_api.get(), url, timings);
        connect(m_relay.get(), &RelaySocket::eventReceived, this,
                [this](Kind kind, const QJsonObject &event) { m_events.append({kind, event}); });
        connect(m_relay.get(), &RelaySocket::waiting, this, [this](std::chrono::milliseconds ms) { m_waits.append(ms); });
        connect(m_relay.get(), &RelaySocket::connecting, this, [this] { ++m_attempts; });
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<RelayServer>();
        QVERIFY(m_server->listen());
        // Nothing in these tests serves this address. The client is here for its token, which the
        // first frame of a connection has to carry.
        m_api = std::make_unique<ApiClient>(u"http://127.0.0.1:9/api"_s, nullptr);
        m_api->setToken(u"tok-1"_s);
        m_events.clear();
        m_waits.clear();
        m_attempts = 0;
        makeRelay(m_server->url());
    }

    void cleanup()
    {
        // The relay holds a plain pointer to the API client, so it has to go first. The server
        // goes last, when no client is left to talk to it.
        m_relay.reset();
        m_api.reset();
        m_server.reset();
    }

    void authFrameFirstThenPings()
    {
        QVERIFY(!m_relay->send({{"type"_L1, "call_offer"_L1}})); // before any connection
        m_relay->start();
        QTRY_VERIFY(m_relay->connected());
        QVERIFY(m_relay->send({{"type"_L1, "call_offer"_L1}, {"target_user_id"_L1, 5}}));
        // Four frames are the auth frame, the offer sent above and two app pings, so this takes
        // about two ping intervals of 100 ms. The protocol pings sent every 80 ms are control
        // frames and do not show up as text messages.
        QTRY_VERIFY(m_server->peers[0].frames.size() >= 4);
        const QStringList frames = m_server->peers[0].frames;
        QCOMPARE(parse(frames[0]), (QJsonObject{{"type"_L1, "auth"_L1}, {"token"_L1, "tok-1"_L1}}));
        QCOMPARE(parse(frames[1]).value("type"_L1).toString(), u"call_offer"_s);
        QCOMPARE(parse(frames[2]), (QJsonObject{{"type"_L1, "ping"_L1}}));
        QCOMPARE(parse(frames[3]), (QJsonObject{{"type"_L1, "ping"_L1}}));
    }

    // Four of the eight text frames become events: call_answer and incoming_call as calls,
    // new_message and message as messages. The typing frame, the stream's own sse_reconnect, the
    // array and the text that is not JSON give none, and the order of arrival is kept.
    void framesByType()
    {
        m_relay->start();
        QTRY_COMPARE(m_server->openCount(), 1);
        QWebSocket *peer = m_server->peers[0].socket;
        for (const char *frame : {R"({"type":"call_answer","x":1})", R"({"type":"new_message","conversation_id":3})",
                                  R"({"type":"typing"})", R"({"type":"sse_reconnect","last_id":9})", "[1]", "not json",
                                  R"({"type":"incoming_call"})", R"({"type":"message"})"})
            peer->sendTextMessage(QString::fromUtf8(frame));
        peer->sendBinaryMessage("{\"type\":\"new_message\"}");
        QTRY_COMPARE(m_events.size(), 4);
        QCOMPARE(m_events[0].first, Kind::Call);
        QCOMPARE(m_events[1].first, Kind::Message);
        QCOMPARE(m_events[1].second.value("conversation_id"_L1).toInt(), 3);
        QCOMPARE(m_events[2].first, Kind::Call);
        QCOMPARE(m_events[3].first, Kind::Message);
    }

    void backOffAgainstAClosedPort()
    {
        // Binding to port 0 and closing again yields a port number that nothing listens on, so
        // each connection attempt is refused quickly and the waits make up nearly all of the
        // running time.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        makeRelay(QUrl(u"ws://127.0.0.1:%1/realtime/"_s.arg(port)));
        m_relay->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_waits.size() >= 8, 5000);
        // The wait doubles while the last one was below the 300 ms limit: 160 is below it and
        // becomes 320, and from then on the limit itself is used. The eighth wait is announced
        // after the first seven have passed, 1220 ms in all, well inside the 5 s above.
        const QList<std::chrono::milliseconds> expected{20ms, 40ms, 80ms, 160ms, 320ms, 300ms, 300ms, 300ms};
        QCOMPARE(m_waits.mid(0, 8), expected);
        QVERIFY(m_attempts >= 8);
        QVERIFY(!m_relay->send({{"type"_L1, "x"_L1}})); // while reconnecting
    }

    void backOffStartsAgainAfterAnOpenConnection()
    {
        RelayTimings t = fastTimings();
        t.firstBackoff = 200ms;
        t.maxBackoff = 1000ms;
        makeRelay(m_server->url(), t);
        m_relay->start();
        QTRY_COMPARE(m_server->openCount(), 1);
        m_server->peers[0].socket->close();
        QTRY_COMPARE(m_server->openCount(), 1); // reconnected
        QCOMPARE(m_waits, QList<std::chrono::milliseconds>{200ms});
        m_server->peers[1].socket->close();
        QTRY_COMPARE(m_server->peers.size(), 3);
        // Without a reset the second wait would be 400 ms. The connection opened in between brings
        // it back to the first value, so two separate drops cost 200 ms each.
        QCOMPARE(m_waits, (QList<std::chrono::milliseconds>{200ms, 200ms}));
    }

    void silentConnectionFailsAfterTheIdleLimit()
    {
        // A QWebSocket answers protocol pings by itself, so the silence is one of text frames
        // alone. The client must still give the connection up, which means those automatic pongs
        // may not count as life.
        m_server->answerPings = false; // reads the client's pings and answers nothing
        m_relay->start();
        QTRY_COMPARE(m_server->peers.size(), 1);
        // The second connection is due after roughly 820 ms: the idle limit of 800 ms and a first
        // backoff of 20 ms.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->peers.size() >= 2, 3000);
        QVERIFY(m_server->peers[0].frames.size() >= 2); // the client kept pinging until then
    }

    void framesKeepTheConnection()
    {
        m_server->answerPings = false;
        m_relay->start();
        QTRY_COMPARE(m_server->openCount(), 1);
        for (int i = 0; i < 16; ++i) { // twice the idle limit
            // These pongs answer no particular ping. Each arrives long before 800 ms have passed
            // since the last, so any reconnect would show as a second peer.
            m_server->peers[0].socket->sendTextMessage(u"{\"type\":\"pong\"}"_s);
            QTest::qWait(100);
        }
        QCOMPARE(m_server->peers.size(), 1);
    }

    void restartDuringBackOffLeavesOneConnection()
    {
        RelayTimings t = fastTimings();
        // A wait of 400 ms leaves time to stop and start again before the old loop wakes.
        t.firstBackoff = 400ms;
        makeRelay(m_server->url(), t);
        m_relay->start();
        QTRY_COMPARE(m_server->openCount(), 1);
        m_server->peers[0].socket->close();
        QTRY_COMPARE(m_waits.size(), 1);
        // Signed out and in again while the old loop waits.
        QCoro::waitFor(m_relay->stop());
        m_relay->start();
        QTRY_COMPARE(m_server->openCount(), 1);
        QTest::qWait(800); // the old loop has woken by now
        // One peer is the closed connection and one belongs to the restarted loop. A third would
        // mean that the old loop went on after its wait.
        QCOMPARE(m_server->peers.size(), 2);
        QCOMPARE(m_server->openCount(), 1);
        QVERIFY(m_relay->running());
    }

    void stopClosesAndWaits()
    {
        m_relay->start();
        QTRY_COMPARE(m_server->openCount(), 1);
        QCoro::waitFor(m_relay->stop());
        QVERIFY(!m_relay->running());
        QVERIFY(!m_relay->connected());
        QTRY_COMPARE(m_server->openCount(), 0);
        // Ten times the first backoff, long enough for a loop that ignored stop() to have come
        // back.
        QTest::qWait(200);
        QCOMPARE(m_server->peers.size(), 1);
    }

    void loopNeedsTokenAndGate()
    {
        m_relay->setGate([] { return false; });
        m_relay->start();
        QTRY_VERIFY(!m_relay->running());
        // The gate is taken away before the token, so that the second half depends on the missing
        // token.
        m_relay->setGate({});
        m_api->setToken(std::nullopt);
        m_relay->start();
        QTRY_VERIFY(!m_relay->running());
        QTest::qWait(100);
        // Counting attempts is stricter than looking at running(): it shows that neither start()
        // got as far as connecting.
        QCOMPARE(m_attempts, 0);
    }
};

QTEST_GUILESS_MAIN(RelaySocketTest)
#include "tst_relay_socket.moc"
