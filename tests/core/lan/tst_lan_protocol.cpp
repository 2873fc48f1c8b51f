/*
 * Checks which hosts receive beacons under given settings and the exact bytes of outgoing frames.
 * The tests are data-driven: a `_data` slot fills rows, and the slot of the same name runs once
 * per row. The network test hands its settings over through the global EnvironmentConfig, so
 * `cleanup` reloads that after a row to keep the next one independent. The destination and frame
 * tests pass their input directly and open no sockets themselves.
 */
#include "config/environment_config.h"
#include "core/lan/lan_protocol.h"

#include <QTest>

using namespace LanProtocol;

namespace {

QNetworkAddressEntry entry(const QString &ip, const QString &broadcast)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(ip));
    e.setBroadcast(QHostAddress(broadcast));
    return e;
}

LanPeer peerAt(const QString &address)
{
    LanPeer peer;
    peer.uid = 9;
    peer.address = QHostAddress(address);
    return peer;
}

QList<QHostAddress> addresses(const QStringList &texts)
{
    QList<QHostAddress> out;
    for (const QString &t : texts)
        out.append(QHostAddress(t));
    return out;
}

// Keeps the order, so comparing the result also checks the sequence of destinations.
QStringList texts(const QList<QHostAddress> &list)
{
    QStringList out;
    for (const QHostAddress &a : list)
        out << a.toString();
    return out;
}

} // namespace

// Where beacons go and what the frames look like: the parts that keep traffic on this machine in
// development and that other copies must be able to read.
class TestLanProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each row, even when a failed check has left the test slot early.
    void cleanup() { EnvironmentConfig::reload(); }

    void networkFromEnvironment_data()
    {
        QTest::addColumn<QString>("serviceUrl");
        QTest::addColumn<QString>("bind");
        QTest::addColumn<QString>("expectedBind");
        QTest::addColumn<bool>("loopbackOnly");
        QTest::addColumn<QStringList>("targets");

        // A service URL means development: of the two configured peers, only the loopback one
        // stays a target.
        QTest::newRow("development, default bind") << "http://127.0.0.1:8787" << "" << "127.0.0.1" << true
                                                   << QStringList{"127.0.0.3"};
        QTest::newRow("development, own loopback bind") << "http://127.0.0.1:8787" << "127.0.0.2" << "127.0.0.2"
                                                        << true << QStringList{"127.0.0.3"};
        QTest::newRow("development, outside bind refused") << "http://127.0.0.1:8787" << "192.168.1.5"
                                                           << "127.0.0.1" << true << QStringList{"127.0.0.3"};
        QTest::newRow("production") << "" << "" << "0.0.0.0" << false
                                    << QStringList{"127.0.0.3", "192.168.1.9"};
        // A loopback bind is enough to restrict the network, even with no service URL set.
        QTest::newRow("production, loopback bind") << "" << "127.0.0.4" << "127.0.0.4" << true
                                                   << QStringList{"127.0.0.3"};
    }

    void networkFromEnvironment()
    {
        QFETCH(QString, serviceUrl);
        QFETCH(QString, bind);
        QFETCH(QString, expectedBind);
        QFETCH(bool, loopbackOnly);
        QFETCH(QStringList, targets);

        EnvironmentConfig::Settings settings;
        settings.serviceUrlOverride = serviceUrl;
        settings.lanBind = bind;
        settings.lanPeers = addresses({"127.0.0.3", "192.168.1.9"});
        settings.lanUdpPort = 40001;
        settings.lanTcpPort = 40002;
        EnvironmentConfig::setForTests(settings);
        // Has to be registered before `fromEnvironment` runs. An expected message that does not
        // appear fails the row, so this is limited to the refused bind.
        if (!serviceUrl.isEmpty() && bind == u"192.168.1.5")
            QTest::ignoreMessage(QtDebugMsg, "[LAN] development mode binds loopback only, not 192.168.1.5");

        const LanNetwork network = LanNetwork::fromEnvironment();
        QCOMPARE(network.bindAddress, QHostAddress(expectedBind));
        QCOMPARE(network.loopbackOnly, loopbackOnly);
        QCOMPARE(network.broadcast, !loopbackOnly);
        QCOMPARE(network.sweep, !loopbackOnly);
        QCOMPARE(texts(network.beaconTargets), targets);
        QCOMPARE(network.udpPort, quint16(40001));
        QCOMPARE(network.tcpPort, quint16(40002));
    }

    void beaconDestinations_data()
    {
        QTest::addColumn<bool>("loopbackOnly");
        QTest::addColumn<bool>("sweep");
        QTest::addColumn<QStringList>("expected"); // in order; "sweep" stands for the 254 subnet addresses

        QTest::newRow("ordinary beacon")
            << false << false
            << QStringList{"255.255.255.255", "127.0.0.3", "192.168.1.30", "192.168.1.255", "10.1.2.255",
                           "10.1.255.255"};
        QTest::newRow("sweep beacon") << false << true << QStringList{"sweep"};
        QTest::newRow("development, sweep beacon") << true << true << QStringList{"127.0.0.3"};
    }

    void beaconDestinations()
    {
        QFETCH(bool, loopbackOnly);
        QFETCH(bool, sweep);
        QFETCH(QStringList, expected);

        LanNetwork network;
        if (loopbackOnly)
            network = LanNetwork::loopback(QHostAddress("127.0.0.2"), {}, 1, 2);
        // Set after the branch because `loopback` replaces the whole network, targets included.
        network.beaconTargets = addresses({"127.0.0.3"});
        const QList<QNetworkAddressEntry> own{entry("192.168.1.20", "192.168.1.255"),
                                              entry("10.1.2.3", "10.1.255.255"),
                                              entry("169.254.7.7", "169.254.255.255")};
        const QStringList got
            = texts(LanProtocol::beaconDestinations(network, sweep, {peerAt("192.168.1.30")}, own));

        if (expected != QStringList{"sweep"}) {
            QCOMPARE(got, expected);
            return;
        }
        // Every a.b.c.1..254 of both addresses but the own ones, each once; link-local never.
        QVERIFY(!got.contains("192.168.1.20"));
        QVERIFY(!got.contains("10.1.2.3"));
        QVERIFY(!got.contains("169.254.7.1"));
        QVERIFY(got.contains("192.168.1.1") && got.contains("192.168.1.254") && got.contains("10.1.2.254"));
        // 6 ordinary destinations, plus 254 hosts less the own one for two subnets, minus the peer
        // counted twice: 6 + 506 - 1 = 511.
        QCOMPARE(got.size(), 6 + 2 * 253 - 1); // the peer's address is in the sweep too
        QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), got.size());
    }

    void wireForms_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");

        // The non-zero milliseconds show that the time is written with three decimals.
        const QDateTime at(QDate(2024, 5, 1), QTime(10, 20, 30, 456), Qt::UTC);
        QTest::newRow("message with conversation")
            << encodeMessage(1, "Ann", " hi ", at, 12)
            << QByteArray(R"({"t":"msg","uid":1,"name":"Ann","text":" hi ","at":"2024-05-01T10:20:30.456Z","cid":12})");
        // The local time must come out as the same UTC instant, and the negative conversation id
        // must leave `cid` out.
        QTest::newRow("message, local conversation") << encodeMessage(1, "Ann", "hi", at.toLocalTime(), -7)
                                                     << QByteArray(R"({"t":"msg","uid":1,"name":"Ann","text":"hi",)"
                                                                   R"("at":"2024-05-01T10:20:30.456Z"})");
        QTest::newRow("signal") << encodeSignal(1, "Ann", {{"type", "end"}})
                                << QByteArray(R"({"t":"signal","uid":1,"name":"Ann","data":{"type":"end"}})");
        // The byte array is embedded with its keys in the given order; a QJsonObject would sort
        // `call_id` to the front.
        QTest::newRow("signal written beforehand, carried as it stands")
            << encodeSignal(1, "Ann", QByteArray(R"({"type":"call_end","target_user_id":2,"call_id":"c"})"))
            << QByteArray(R"({"t":"signal","uid":1,"name":"Ann","data":{"type":"call_end","target_user_id":2,)"
                          R"("call_id":"c"}})");
        // The prefix is the body length as four big-endian bytes, 3 here. The explicit size of 7
        // is needed because the literal starts with zero bytes.
        QTest::newRow("frame prefix") << frame("abc") << QByteArray("\0\0\0\3abc", 7);
    }

    void wireForms()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        QCOMPARE(encoded, expected);
    }
};

QTEST_GUILESS_MAIN(TestLanProtocol)
#include "tst_lan_protocol.moc"
