/*
 * Runs real LanService objects over UDP and TCP on loopback and checks discovery, delivery of
 * texts and signals, taken ports, restart and disposal. The simulated hosts share one port pair
 * and differ in the last number of their loopback address. A beacon heard over UDP enters a peer
 * in the service's table, and sending to a user or accepting that user's signals depends on this
 * entry, so tests let a peer be heard first. Raw sockets play the other copy where input must be
 * malformed or come from a chosen address. Delivery is asynchronous, so results are polled for,
 * and a missing effect is checked after something else has shown that the input was handled.
 */
#include "lan_fixture.h"

#include "core/lan/lan_protocol.h"

#include <QCoro/QCoroTask>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using namespace LanFixture;
using namespace std::chrono_literals;

namespace {

// A beacon as another copy would send it, from a loopback address of our choosing.
class RawBeacons
{
public:
    // Port 0 lets the system pick a free source port. The address is what counts, since the
    // service records it as the peer's address while the peer's TCP port comes from the beacon.
    explicit RawBeacons(const QHostAddress &from) { m_socket.bind(from, 0); }
    void send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
    {
        m_socket.writeDatagram(datagram, to, port);
    }

private:
    QUdpSocket m_socket;
};

// The parameters are JSON values so that rows can pass wrong types, such as a uid as text or a
// name as a number. An undefined port leaves `p` out altogether, which is a different case from an
// invalid one.
QByteArray beacon(const QJsonValue &uid, const QJsonValue &name, const QJsonValue &port = QJsonValue::Undefined)
{
    QJsonObject o{{"t", "lan"}, {"uid", uid}, {"name", name}, {"v", 1}};
    if (!port.isUndefined())
        o.insert("p", port);
    return json(o);
}

} // namespace

class TestLanService : public QObject
{
    Q_OBJECT

private:
    // Chosen once and used by every test. Tests bind the same address and ports again, so a
    // service has to be gone before the next test starts; the unique_ptr sees to that at the end
    // of its scope.
    Ports m_ports;

    // Returns a service that is not started yet. `last` picks its loopback address and `peers` are
    // its beacon targets; with an empty list it can still hear others.
    std::unique_ptr<LanService> service(int last, QList<QHostAddress> peers, LanTimings timings = fastTimings())
    {
        return std::make_unique<LanService>(LanNetwork::loopback(loopback(last), peers, m_ports.udp, m_ports.tcp),
                                            timings);
    }

    // Starts a service on 127.0.0.<last> and waits until it has heard `peerUid` from 127.0.0.<peerLast>.
    void hearPeer(LanService &lan, int peerUid, const QString &name, int peerLast)
    {
        // The service must be running already, or nothing receives the beacon. The beacon
        // advertises the shared TCP port, so later sends to this user go to that port on
        // 127.0.0.<peerLast>, whether or not anything listens there.
        RawBeacons raw(loopback(peerLast));
        raw.send(beacon(peerUid, name, m_ports.tcp), lan.network().bindAddress, m_ports.udp);
        QTRY_VERIFY(lan.isReachable(peerUid));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_ports = freePorts();
        // A failure in initTestCase keeps the other tests from running, so they can rely on both
        // ports being non-zero.
        QVERIFY2(m_ports.udp && m_ports.tcp, "no free loopback ports");
    }

    // Two copies on 127.0.0.2 and 127.0.0.3 find each other, exchange texts and signals, and forget each
    // other once one of them goes quiet.
    void twoServicesTalk()
    {
        // Each copy names the other as a target because a loopback network does not broadcast.
        auto alice = service(2, {loopback(3)});
        auto bob = service(3, {loopback(2)});
        QSignalSpy aliceChanged(alice.get(), &LanService::peersChanged);
        QSignalSpy bobTexts(bob.get(), &LanService::messageReceived);
        QSignalSpy aliceTexts(alice.get(), &LanService::messageReceived);
        QSignalSpy bobSignals(bob.get(), &LanService::signalReceived);

        // At 70 characters the name exceeds the 64 that a beacon carries, so the checks below can
        // tell a name taken from a beacon from one taken from a message frame.
        const QString longName = QString(70, u'A');
        QCoro::waitFor(alice->start(1, longName));
        QCoro::waitFor(bob->start(2, u"Bob"_s));
        QVERIFY(alice->running());
        // Alice starts first, so her first beacon can go out before Bob is bound. Polling gives a
        // later one time to arrive.
        QTRY_VERIFY(alice->isReachable(2) && bob->isReachable(1));

        const LanPeer heardBob = alice->peers().value(0);
        QCOMPARE(heardBob.uid, 2);
        QCOMPARE(heardBob.name, u"Bob"_s);
        QCOMPARE(heardBob.address, loopback(3));
        QCOMPARE(heardBob.port, int(m_ports.tcp));
        QVERIFY(aliceChanged.count() >= 2); // after start, then when Bob appeared
        // Beacons carry the first 64 code units of the name.
        QCOMPARE(bob->peers().value(0).name, QString(64, u'A'));

        // Texts both ways; the text goes untrimmed and the frame carries the whole name.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(QCoro::waitFor(alice->sendText(2, u"  hello Bob  "_s, 77)));
        QTRY_COMPARE(bobTexts.count(), 1);
        const auto got = bobTexts.at(0).at(0).value<LanMessage>();
        QCOMPARE(got.uid, 1);
        QCOMPARE(got.name, longName);
        QCOMPARE(got.text, u"  hello Bob  "_s);
        // Checked as a range with a second of slack on both sides, because the sender takes the
        // time itself.
        QVERIFY(got.at >= before && got.at <= QDateTime::currentDateTime().addSecs(1));
        // The frame carries UTC, and the receiver converts it before emitting the message.
        QCOMPARE(got.at.timeSpec(), Qt::LocalTime);

        QVERIFY(QCoro::waitFor(bob->sendText(1, u"hi Alice"_s)));
        QTRY_COMPARE(aliceTexts.count(), 1);
        QCOMPARE(aliceTexts.at(0).at(0).value<LanMessage>().name, u"Bob"_s);

        // Texts of spaces only and unknown users fail without a connection.
        QVERIFY(!QCoro::waitFor(alice->sendText(2, u"   "_s)));
        QVERIFY(!QCoro::waitFor(alice->sendText(99, u"hello"_s)));

        QVERIFY(QCoro::waitFor(alice->sendSignal(2, {{"type", "offer"}, {"sdp", "v=0"}})));
        QVERIFY(QCoro::waitFor(alice->sendSignal(2, {{"type", "end"}, {"from_user_id", 42}})));
        // Waits for both signals, since the checks below pick them by index in the order they were
        // sent.
        QTRY_COMPARE(bobSignals.count(), 2);
        QVariantMap offer = bobSignals.at(0).at(0).toMap();
        QCOMPARE(offer.value("type").toString(), u"offer"_s);
        QCOMPARE(offer.value("sdp").toString(), u"v=0"_s);
        // This key was not in the data that was sent; the receiver adds it from the uid of the
        // frame, along with the `lan` mark.
        QCOMPARE(offer.value("from_user_id").toInt(), 1);
        QCOMPARE(offer.value("lan"), QVariant(true));
        // The frame's sender speaks for itself only: a sender id written into the data is not believed.
        QCOMPARE(bobSignals.at(1).at(0).toMap().value("from_user_id").toInt(), 1);

        // Bob goes quiet: Alice drops him between the time-out and the next check, then cannot send.
        aliceChanged.clear();
        // The spy has just been cleared, so the one change counted below is Bob's removal.
        // Repeated beacons with unchanged content do not notify.
        QCoro::waitFor(bob->stop());
        QVERIFY(!bob->running());
        QVERIFY(bob->peers().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!alice->isReachable(2), 3000);
        QCOMPARE(aliceChanged.count(), 1);
        QVERIFY(!QCoro::waitFor(alice->sendText(2, u"still there?"_s)));
    }

    // A connection that fails or is refused gives false, promptly rather than at the time-out.
    void sendToDeadPeerFails()
    {
        LanTimings timings = fastTimings();
        // Longer than the 4000 ms allowed below, so an attempt that sat out the time-out could not
        // pass.
        timings.connectTimeout = 5s;
        auto alice = service(2, {}, timings);
        QCoro::waitFor(alice->start(1, u"Alice"_s));
        hearPeer(*alice, 2, u"Bob"_s, 3); // nobody listens on 127.0.0.3
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!QCoro::waitFor(alice->sendText(2, u"hello"_s)));
        QVERIFY2(timer.elapsed() < 4000, "a refused connection waited for the time-out");
    }

    void beaconTable_data()
    {
        // A uid of 0 marks a datagram that must not create a peer; the name and port of such a row
        // are not looked at.
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("uid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("port");

        QTest::newRow("uid as text") << beacon("42", "Dana", 50000) << 42 << "Dana" << 50000;
        QTest::newRow("port as text") << beacon(42, "Dana", "50001") << 42 << "Dana" << 50001;
        // A missing port falls back to 47779 and the peer is still accepted, and so does one that
        // cannot be read as a number.
        QTest::newRow("no port") << beacon(42, "Dana") << 42 << "Dana" << 47779;
        QTest::newRow("port not a number") << beacon(42, "Dana", "high") << 42 << "Dana" << 47779;
        QTest::newRow("name trimmed") << beacon(42, "  Dana \n", 50000) << 42 << "Dana" << 50000;
        QTest::newRow("name a number") << beacon(42, 7, 50000) << 42 << "7" << 50000;
        // Written by hand because the JSON classes would produce valid UTF-8. The literal is split
        // after `\xff` since the following `a` would otherwise be read as part of the hex escape.
        // The bad byte turns into U+FFFD instead of costing the whole beacon.
        QTest::newRow("name malformed UTF-8")
            << QByteArray("{\"t\":\"lan\",\"uid\":42,\"name\":\"D\xff" "a\"}") << 42 << u"D\uFFFDa"_s
            << 47779;
        QTest::newRow("uid zero") << beacon(0, "Dana") << 0 << "" << 0;
        QTest::newRow("uid negative") << beacon(-3, "Dana") << 0 << "" << 0;
        QTest::newRow("uid missing") << json({{"t", "lan"}, {"name", "Dana"}}) << 0 << "" << 0;
        // A fractional uid is refused, not cut down to 4.
        QTest::newRow("uid real") << beacon(4.5, "Dana") << 0 << "" << 0;
        // The service under test runs as user 1, so this is its own beacon coming back.
        QTest::newRow("uid own") << beacon(1, "Me") << 0 << "" << 0;
        // Unlike a port that cannot be read, a number outside 1024 to 65535 discards the beacon
        // and gets no default.
        QTest::newRow("port below 1024") << beacon(42, "Dana", 80) << 0 << "" << 0;
        QTest::newRow("port zero") << beacon(42, "Dana", 0) << 0 << "" << 0;
        QTest::newRow("port beyond 65535") << beacon(42, "Dana", 70000) << 0 << "" << 0;
        QTest::newRow("other type") << json({{"t", "x"}, {"uid", 42}}) << 0 << "" << 0;
        QTest::newRow("not an object") << QByteArray("[1,2]") << 0 << "" << 0;
        QTest::newRow("not JSON") << QByteArray("lan 42") << 0 << "" << 0;
    }

    // Beacons from another copy: lenient numbers, and everything that must not create a peer.
    void beaconTable()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, uid);
        QFETCH(QString, name);
        QFETCH(int, port);

        auto lan = service(2, {});
        QCoro::waitFor(lan->start(1, u"Me"_s));
        RawBeacons raw(loopback(4));
        raw.send(datagram, loopback(2), m_ports.udp);
        // A valid beacon sent right after shows that the one under test has been handled.
        raw.send(beacon(500, "Marker", 50000), loopback(2), m_ports.udp);
        QTRY_VERIFY(lan->isReachable(500));

        if (uid == 0) {
            // The one entry is the marker, so the datagram under test left nothing behind.
            QCOMPARE(lan->peersByUid().size(), 1);
            return;
        }
        QVERIFY(lan->isReachable(uid));
        const LanPeer peer = lan->peersByUid().value(uid);
        QCOMPARE(peer.name, name);
        QCOMPARE(peer.port, port);
        // The address comes from the datagram's source, as the beacon itself carries none.
        QCOMPARE(peer.address, loopback(4));
    }

    // What a repeated beacon changes, and when that is worth a notification.
    void beaconUpdates()
    {
        auto lan = service(2, {});
        QCoro::waitFor(lan->start(1, u"Me"_s));
        QSignalSpy changed(lan.get(), &LanService::peersChanged);
        RawBeacons raw(loopback(4));
        const auto sendAndSettle = [&](const QByteArray &datagram) {
            raw.send(datagram, loopback(2), m_ports.udp);
            // A fixed wait, because one of the steps expects no notification and so offers nothing
            // to poll for.
            QTest::qWait(60);
        };

        // A blank name from a new user gives the placeholder name, and the new peer counts as the
        // first change.
        sendAndSettle(beacon(42, "   ", 50000));
        QCOMPARE(lan->peersByUid().value(42).name, u"Kestrivel user"_s);
        QCOMPARE(changed.count(), 1);

        sendAndSettle(beacon(42, "Carol", 50000));
        QCOMPARE(lan->peersByUid().value(42).name, u"Carol"_s);
        QCOMPARE(changed.count(), 2);

        const QDateTime seen = lan->peersByUid().value(42).lastSeen;
        // Makes sure the clock has moved on, so that the later `lastSeen` is strictly greater.
        QTest::qWait(20);
        // An empty name does not overwrite a known one. The beacon still renews `lastSeen`, which
        // keeps the peer from expiring, but listeners are not told.
        sendAndSettle(beacon(42, "", 50000));
        QCOMPARE(lan->peersByUid().value(42).name, u"Carol"_s);
        QVERIFY(lan->peersByUid().value(42).lastSeen > seen);
        QCOMPARE(changed.count(), 2);

        sendAndSettle(beacon(42, "Carol", 50002));
        QCOMPARE(lan->peersByUid().value(42).port, 50002);
        QCOMPARE(changed.count(), 3);

        // The same user from another address updates the existing entry and notifies, just as the
        // new port did.
        RawBeacons moved(loopback(5));
        moved.send(beacon(42, "Carol", 50002), loopback(2), m_ports.udp);
        QTRY_COMPARE(lan->peersByUid().value(42).address, loopback(5));
        QCOMPARE(changed.count(), 4);
    }

    // The beacon as it goes out, a second start with the same user, and a fresh start.
    void beaconsSentAndRestart()
    {
        QUdpSocket listener;
        // Bound before the service starts, since the first beacon goes out during `start`.
        QVERIFY(listener.bind(loopback(4), m_ports.udp));
        LanTimings timings = fastTimings();
        // Leaves enough time to see a count of exactly 1 before the second beacon is due.
        timings.beaconInterval = 200ms;
        auto lan = service(2, {loopback(4)}, timings);
        QSignalSpy changed(lan.get(), &LanService::peersChanged);

        // The emoji takes two UTF-16 code units, the 64th and 65th of this name. A cut at 64 would
        // split the pair, so the expected beacon stops after the 63 letters.
        const QString name = QString(63, u'b') + u"\U0001F600"_s + u"tail"_s;
        QCoro::waitFor(lan->start(1, name));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(lan->beaconCount(), 1);
        QTRY_VERIFY(listener.hasPendingDatagrams());
        // Compares raw bytes, which fixes the key order as well: t, uid, name, p, v.
        QCOMPARE(listener.receiveDatagram().data(),
                 QByteArray("{\"t\":\"lan\",\"uid\":1,\"name\":\"") + QByteArray(63, 'b')
                     + QByteArray("\",\"p\":") + QByteArray::number(m_ports.tcp) + QByteArray(",\"v\":1}"));

        // Same user again: only the name changes, without a restart or a notification.
        QTRY_VERIFY(lan->beaconCount() >= 2);
        // At least two beacons have gone out by now, so a restart would show as a count that fell
        // back to 1.
        QCoro::waitFor(lan->start(1, u"Renamed"_s));
        QCOMPARE(changed.count(), 1);
        QVERIFY(lan->beaconCount() >= 2);
        // Throws away beacons that still carry the old name, so that the next one read was sent
        // after the renaming.
        while (listener.hasPendingDatagrams())
            listener.receiveDatagram();
        QTRY_VERIFY(listener.hasPendingDatagrams());
        const auto parsed = LanProtocol::parseBeacon(listener.receiveDatagram().data());
        QVERIFY(parsed);
        QCOMPARE(parsed->name, u"Renamed"_s);

        // Another user restarts: the count begins again, so the first beacon sweeps again.
        QCoro::waitFor(lan->start(7, u"Other"_s));
        QCOMPARE(lan->beaconCount(), 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(lan->myUid(), 7);
    }

    void signalFrames_data()
    {
        // `fromLast` is the last number of the address that the frame is sent from; Bob's beacon
        // comes from 3. `logged` tells whether a debug line is expected.
        QTest::addColumn<int>("fromLast");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<int>("fromUserId");
        QTest::addColumn<bool>("logged");

        const QJsonObject offer{{"type", "offer"}};
        // Takes `data` as any JSON value so that a row can send something other than an object.
        const auto frame = [](const QJsonValue &uid, const QJsonValue &data) {
            return json({{"t", "signal"}, {"uid", uid}, {"name", "Bob"}, {"data", data}});
        };
        QTest::newRow("from the beacon address") << 3 << frame(2, offer) << true << 2 << false;
        QTest::newRow("uid as text") << 3 << frame("2", offer) << true << 2 << false;
        // Any host that beacons once could otherwise end or answer another peer's call in that peer's name.
        QTest::newRow("from_user_id of another user replaced")
            << 3 << frame(2, QJsonObject{{"type", "offer"}, {"from_user_id", 9}}) << true << 2 << false;
        QTest::newRow("answerer_id of another user replaced")
            << 3 << frame(2, QJsonObject{{"type", "offer"}, {"answerer_id", 9}}) << true << 2 << false;
        // The id is replaced whether it is written as text or as a number.
        QTest::newRow("caller_id of another user replaced")
            << 3 << frame(2, QJsonObject{{"type", "offer"}, {"caller_id", "9"}, {"from_user_id", 9}}) << true << 2
            << false;
        // A key that is present but null is filled in like any other.
        QTest::newRow("null from_user_id replaced")
            << 3 << frame(2, QJsonObject{{"type", "offer"}, {"from_user_id", QJsonValue::Null}}) << true << 2
            << false;
        QTest::newRow("from another address") << 5 << frame(2, offer) << false << 0 << true;
        QTest::newRow("user never heard") << 3 << frame(8, offer) << false << 0 << true;
        // The service's own user id and malformed data are dropped without a debug line, unlike a
        // sender whose address does not match.
        QTest::newRow("own user id") << 3 << frame(1, offer) << false << 0 << false;
        QTest::newRow("data not an object") << 3 << frame(2, "offer") << false << 0 << false;
    }

    // Call signals are taken only from where that user's beacons come from.
    void signalFrames()
    {
        QFETCH(int, fromLast);
        QFETCH(QByteArray, body);
        QFETCH(bool, emitted);
        QFETCH(int, fromUserId);
        QFETCH(bool, logged);

        auto lan = service(2, {});
        QCoro::waitFor(lan->start(1, u"Me"_s));
        hearPeer(*lan, 2, u"Bob"_s, 3);
        QSignalSpy signalSpy(lan.get(), &LanService::signalReceived);
        QSignalSpy textSpy(lan.get(), &LanService::messageReceived);

        // Registered before the frame is written, because the line is logged while the frame is
        // being handled.
        if (logged)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[LAN\\] signal dropped: user \\d+ sent from "
                                                                "127\\.0\\.0\\.\\d"));
        auto raw = connectRaw(loopback(2), m_ports.tcp, loopback(fromLast));
        QVERIFY(raw);
        raw->write(rawFrame(body));
        // The service closes the connection once it has handled the frame.
        QTRY_COMPARE(raw->state(), QAbstractSocket::UnconnectedState);

        QCOMPARE(textSpy.count(), 0);
        QCOMPARE(signalSpy.count(), emitted ? 1 : 0);
        if (emitted) {
            const QVariantMap data = signalSpy.at(0).at(0).toMap();
            QCOMPARE(data.value("type").toString(), u"offer"_s);
            QCOMPARE(data.value("from_user_id").toInt(), fromUserId);
            // The ids are checked only if present, since a missing key would read as 0. A value of
            // 9, even as text, would show up here as different from 2.
            for (const char *key : {"answerer_id", "caller_id"}) {
                if (data.contains(key))
                    QCOMPARE(data.value(key).toInt(), fromUserId);
            }
            QCOMPARE(data.value("lan"), QVariant(true));
        }
    }

    void messageFrames_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<int>("uid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("at"); // invalid: the time of arrival

        const QDateTime sent(QDate(2024, 5, 1), QTime(10, 20, 30, 456), Qt::UTC);
        QTest::newRow("whole message")
            << json({{"t", "msg"}, {"uid", 2}, {"name", "Bobby"}, {"text", "hi"},
                     {"at", "2024-05-01T10:20:30.456Z"}, {"cid", 5}})
            << true << 2 << "Bobby" << "hi" << sent.toLocalTime();
        // `sendText` refuses such a text, but one that arrives is passed on unchanged.
        QTest::newRow("spaces only are a text") << msgBody(2, "   ") << true << 2 << "Mallory" << "   " << QDateTime();
        // Without a name in the frame, the one heard in the sender's beacon is used.
        QTest::newRow("no name: the peer's") << json({{"t", "msg"}, {"uid", 2}, {"text", "hi"}}) << true << 2 << "Bob"
                                             << "hi" << QDateTime();
        // User 30 has sent no beacon, so there is no peer to take a name from and the placeholder
        // is used.
        QTest::newRow("no name, unknown sender")
            << json({{"t", "msg"}, {"uid", 30}, {"text", "hi"}}) << true << 30 << "Kestrivel user" << "hi"
            << QDateTime();
        // An empty name counts as given; only a missing one is looked up.
        QTest::newRow("empty name kept") << msgBody(2, "hi", "") << true << 2 << "" << "hi" << QDateTime();
        QTest::newRow("unparsable at")
            << json({{"t", "msg"}, {"uid", 2}, {"name", "B"}, {"text", "hi"}, {"at", "yesterday"}}) << true << 2
            << "B" << "hi" << QDateTime();
        QTest::newRow("uid as text") << json({{"t", "msg"}, {"uid", "31"}, {"name", "C"}, {"text", "hi"}}) << true
                                     << 31 << "C" << "hi" << QDateTime();
        QTest::newRow("text a number") << json({{"t", "msg"}, {"uid", 2}, {"name", "B"}, {"text", 12}}) << true << 2
                                       << "B" << "12" << QDateTime();
        // Empty and missing texts are both dropped, whereas spaces are not.
        QTest::newRow("empty text") << msgBody(2, "") << false << 0 << "" << "" << QDateTime();
        QTest::newRow("no text") << json({{"t", "msg"}, {"uid", 2}}) << false << 0 << "" << "" << QDateTime();
        QTest::newRow("own uid") << msgBody(1, "hi") << false << 0 << "" << "" << QDateTime();
        QTest::newRow("uid zero") << msgBody(0, "hi") << false << 0 << "" << "" << QDateTime();
        QTest::newRow("other type") << json({{"t", "typing"}, {"uid", 2}, {"text", "hi"}}) << false << 0 << "" << ""
                                    << QDateTime();
    }

    // Texts are taken from any sender; the name and time fall back as documented.
    void messageFrames()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, emitted);
        QFETCH(int, uid);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QDateTime, at);

        auto lan = service(2, {});
        QCoro::waitFor(lan->start(1, u"Me"_s));
        hearPeer(*lan, 2, u"Bob"_s, 3);
        QSignalSpy spy(lan.get(), &LanService::messageReceived);

        const QDateTime before = QDateTime::currentDateTime();
        // Connects from 4 although Bob was heard at 3. A signal sent this way would be dropped,
        // but a text goes through.
        auto raw = connectRaw(loopback(2), m_ports.tcp, loopback(4));
        QVERIFY(raw);
        raw->write(rawFrame(body));
        QTRY_COMPARE(raw->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(spy.count(), emitted ? 1 : 0);
        if (!emitted)
            return;
        const auto message = spy.at(0).at(0).value<LanMessage>();
        QCOMPARE(message.uid, uid);
        QCOMPARE(message.name, name);
        QCOMPARE(message.text, text);
        // Rows without a usable time expect the time of arrival, which must lie between shortly
        // before the connection and now.
        if (at.isValid())
            QCOMPARE(message.at, at);
        else
            QVERIFY(message.at >= before.addMSecs(-5) && message.at <= QDateTime::currentDateTime());
    }

    void peersSortedByLowerCaseName()
    {
        auto lan = service(2, {});
        QCoro::waitFor(lan->start(1, u"Me"_s));
        RawBeacons raw(loopback(4));
        const QStringList names{"bob", "Alice", "carol", "Bea"};
        // Each name gets its own uid from 10 to 13; with a shared one, the beacons would update a
        // single peer.
        for (int i = 0; i < names.size(); ++i)
            raw.send(beacon(10 + i, names.at(i)), loopback(2), m_ports.udp);
        QTRY_COMPARE(lan->peers().size(), 4);
        QStringList order;
        for (const LanPeer &peer : lan->peers())
            order << peer.name;
        // Sorted by alice, bea, bob, carol. The beacons go out in another order, so the order of
        // arrival could not give this result.
        QCOMPARE(order, QStringList({"Alice", "Bea", "bob", "carol"}));
    }

    void bindFailure_data()
    {
        QTest::addColumn<bool>("udpTaken");
        QTest::addColumn<bool>("tcpTaken");
        QTest::newRow("udp taken") << true << false;
        QTest::newRow("tcp taken") << false << true;
        QTest::newRow("both taken") << true << true;
    }

    // A port that is taken: one debug line each, and the service goes on with the socket that did bind.
    void bindFailure()
    {
        QFETCH(bool, udpTaken);
        QFETCH(bool, tcpTaken);
        QUdpSocket udpSquatter;
        QTcpServer tcpSquatter;
        if (udpTaken) {
            // Without DontShareAddress the system could let a second socket bind the same port,
            // and the failure would not happen.
            QVERIFY(udpSquatter.bind(loopback(2), m_ports.udp, QAbstractSocket::DontShareAddress));
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[LAN\\] udp bind failed: .+"));
        }
        if (tcpTaken) {
            QVERIFY(tcpSquatter.listen(loopback(2), m_ports.tcp));
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[LAN\\] tcp bind failed: .+"));
        }
        auto lan = service(2, {});
        QCoro::waitFor(lan->start(1, u"Me"_s));
        // One bound socket is enough to count as running; the service is down only if both failed.
        QCOMPARE(lan->running(), !(udpTaken && tcpTaken));
        // Hearing peers needs just the UDP socket, so this also has to work while the TCP port is
        // taken.
        if (!udpTaken)
            hearPeer(*lan, 2, u"Bob"_s, 3);
        // Without a listener sending still works.
        if (tcpTaken && !udpTaken) {
            // Bob listens where the beacon from `hearPeer` said he would, at 3 on the shared TCP
            // port. He has no targets himself, so the service knows him from that beacon alone.
            auto bob = service(3, {});
            QSignalSpy texts(bob.get(), &LanService::messageReceived);
            QCoro::waitFor(bob->start(2, u"Bob"_s));
            QVERIFY(QCoro::waitFor(lan->sendText(2, u"from a deaf copy"_s)));
            QTRY_COMPARE(texts.count(), 1);
        }
    }

    void disposeEndsEverything()
    {
        auto lan = service(2, {});
        QSignalSpy changed(lan.get(), &LanService::peersChanged);
        QSignalSpy texts(lan.get(), &LanService::messageReceived);
        QCoro::waitFor(lan->start(1, u"Me"_s));
        QCOMPARE(changed.count(), 1);
        lan->dispose();
        QVERIFY(!lan->running());
        QTRY_VERIFY(!connectRaw(loopback(2), m_ports.tcp)); // the listener is gone
        RawBeacons raw(loopback(4));
        raw.send(beacon(42, "Dana"), loopback(2), m_ports.udp);
        // Disposal is final: this call still completes, but the service does not come back to
        // life.
        QCoro::waitFor(lan->start(1, u"Me"_s));
        // Gives the beacon sent above and any leftover timer a chance to act before the counts are
        // checked.
        QTest::qWait(100);
        QVERIFY(!lan->running());
        // Still the one change from the first start, so neither the disposal nor the second start
        // notified.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(texts.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLanService)
#include "tst_lan_service.moc"
