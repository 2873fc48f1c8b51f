#include "lan_fixture.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using namespace LanFixture;
using namespace std::chrono_literals;

namespace {

using Chunks = QList<QByteArray>;

// A message body of exactly `size` bytes.
QByteArray bodyOfSize(qsizetype size)
{
    const QByteArray empty = msgBody(2, QString());
    return msgBody(2, QString(size - empty.size(), u'x'));
}

} // namespace

// The frame reader of accepted connections, driven over raw sockets byte by byte.
class TestLanFrames : public QObject
{
    Q_OBJECT

private:
    Ports m_ports;

    std::unique_ptr<LanService> startService(std::chrono::milliseconds frameDeadline,
                                             std::chrono::milliseconds headerDeadline = 10s)
    {
        LanTimings timings = fastTimings();
        timings.frameDeadline = frameDeadline;
        timings.headerDeadline = headerDeadline;
        auto lan = std::make_unique<LanService>(LanNetwork::loopback(loopback(2), {}, m_ports.udp, m_ports.tcp),
                                                timings);
        QCoro::waitFor(lan->start(1, u"Me"_s));
        return lan;
    }

    // Silent connections, opened one after another from the given addresses (127.0.0.<n>).
    std::vector<std::unique_ptr<QTcpSocket>> openIdle(const QList<int> &from)
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int last : from) {
            idle.push_back(connectRaw(loopback(2), m_ports.tcp, loopback(last)));
            if (!idle.back())
                return {};
            QTest::qWait(3); // the service accepts them in this order
        }
        QTest::qWait(50);
        return idle;
    }

    // `count` addresses from 127.0.0.10 on, each `perAddress` times, address after address.
    static QList<int> addresses(int count, int perAddress)
    {
        QList<int> out;
        for (int a = 0; a < count; ++a)
            for (int i = 0; i < perAddress; ++i)
                out << 10 + a;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_ports = freePorts();
        QVERIFY2(m_ports.udp && m_ports.tcp, "no free loopback ports");
    }

    void frames_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<int>("headerMs");     // for the 4-byte length
        QTest::addColumn<int>("frameMs");      // for the whole frame
        QTest::addColumn<int>("closedAfterMs"); // the connection is not closed before this; 0: not checked
        QTest::addColumn<QStringList>("texts");

        const QByteArray hello = rawFrame(msgBody(2, "hello"));
        const Chunks split{hello.left(1), hello.mid(1, 2), hello.mid(3, 5), hello.mid(8, 10), hello.mid(18)};
        QTest::newRow("whole frame") << Chunks{hello} << 10000 << 10000 << 0 << QStringList{"hello"};
        QTest::newRow("length 0") << Chunks{lengthPrefix(0) + msgBody(2, "x")} << 10000 << 10000 << 0
                                  << QStringList{};
        QTest::newRow("length 5,000,000") << Chunks{lengthPrefix(5000000) + QByteArray(1000, 'x')} << 10000 << 10000
                                          << 0 << QStringList{};
        QTest::newRow("length 4 MiB + 1") << Chunks{lengthPrefix(4194305)} << 10000 << 10000 << 0 << QStringList{};
        const QByteArray largest = bodyOfSize(4194304);
        QTest::newRow("length 4 MiB") << Chunks{rawFrame(largest)} << 10000 << 10000 << 0
                                      << QStringList{QString(largest.size() - msgBody(2, "").size(), u'x')};
        QTest::newRow("split across chunks") << split << 10000 << 10000 << 0 << QStringList{"hello"};
        QTest::newRow("bytes after the frame ignored")
            << Chunks{hello + rawFrame(msgBody(2, "second")), QByteArray("trailing garbage")} << 10000 << 10000 << 0
            << QStringList{"hello"};
        QTest::newRow("frame deadline") << Chunks{hello.left(hello.size() - 1)} << 10000 << 400 << 400
                                        << QStringList{};
        QTest::newRow("header only, deadline") << Chunks{hello.left(4)} << 10000 << 400 << 400 << QStringList{};
        QTest::newRow("empty text") << Chunks{rawFrame(msgBody(2, ""))} << 10000 << 10000 << 0 << QStringList{};
        QTest::newRow("not JSON") << Chunks{rawFrame("{\"t\":\"msg\",")} << 10000 << 10000 << 0 << QStringList{};
        // A silent connection holds its place only briefly; one that has said how long it is gets the frame's time.
        QTest::newRow("silent past the header deadline") << Chunks{} << 300 << 10000 << 300 << QStringList{};
        QTest::newRow("3 bytes of the length past the header deadline")
            << Chunks{hello.left(3)} << 300 << 10000 << 300 << QStringList{};
        QTest::newRow("length in time: the frame deadline holds") << Chunks{hello.left(4)} << 200 << 900 << 900
                                                                  << QStringList{};
        QTest::newRow("slow frame with its length in time")
            << Chunks{hello.left(4), hello.mid(4, 3), hello.mid(7, 5), hello.mid(12)} << 60 << 10000 << 0
            << QStringList{"hello"};
    }

    void frames()
    {
        QFETCH(Chunks, chunks);
        QFETCH(int, headerMs);
        QFETCH(int, frameMs);
        QFETCH(int, closedAfterMs);
        QFETCH(QStringList, texts);

        auto lan = startService(std::chrono::milliseconds(frameMs), std::chrono::milliseconds(headerMs));
        QSignalSpy spy(lan.get(), &LanService::messageReceived);

        QElapsedTimer clock;
        clock.start();
        auto client = connectRaw(loopback(2), m_ports.tcp);
        QVERIFY(client);
        for (const QByteArray &chunk : chunks) {
            client->write(chunk);
            QTest::qWait(30);
        }
        // The service closes every connection itself: after the frame, at a bad length, at a deadline.
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, 8000);
        if (closedAfterMs > 0)
            QVERIFY2(clock.elapsed() >= closedAfterMs - 50, "closed before the deadline");

        QTest::qWait(50);
        QStringList got;
        for (const auto &args : spy)
            got << args.at(0).value<LanMessage>().text;
        QCOMPARE(got, texts);
    }

    void connectionBound_data()
    {
        QTest::addColumn<QList<int>>("idleFrom"); // silent connections, oldest first, by address
        QTest::addColumn<int>("clientFrom");       // the address of the connection with a text
        QTest::addColumn<QList<int>>("closed");    // which silent connections the service closes

        QTest::newRow("a fifth from one address closes its oldest") << QList<int>{10, 10, 10, 10} << 10 << QList<int>{0};
        QTest::newRow("other addresses keep theirs")
            << QList<int>{11, 10, 10, 10, 10} << 10 << QList<int>{1};
        QTest::newRow("four from another address") << QList<int>{10, 10, 10, 10} << 11 << QList<int>{};
        QTest::newRow("the 64th connection") << addresses(16, 4).mid(1) << 40 << QList<int>{};
        QTest::newRow("the 65th closes the oldest") << addresses(16, 4) << 40 << QList<int>{0};
        // Renewed silent connections from one host can no longer keep every text out.
        QList<int> first12;
        for (int i = 0; i < 12; ++i)
            first12 << i;
        QTest::newRow("sixteen silent from one address") << addresses(1, 16) << 11 << first12;
    }

    // Unfinished connections are bounded per address and overall; a new connection is always read, at the
    // cost of the oldest unfinished one.
    void connectionBound()
    {
        QFETCH(QList<int>, idleFrom);
        QFETCH(int, clientFrom);
        QFETCH(QList<int>, closed);

        auto lan = startService(10s);
        QSignalSpy spy(lan.get(), &LanService::messageReceived);
        auto idle = openIdle(idleFrom);
        QCOMPARE(int(idle.size()), int(idleFrom.size()));

        auto client = connectRaw(loopback(2), m_ports.tcp, loopback(clientFrom));
        QVERIFY(client);
        client->write(rawFrame(msgBody(2, "hello")));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<LanMessage>().text, u"hello"_s);
        QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);

        for (int i : closed)
            QTRY_COMPARE(idle.at(i)->state(), QAbstractSocket::UnconnectedState);
        QTest::qWait(50);
        for (int i = 0; i < int(idle.size()); ++i) {
            if (!closed.contains(i))
                QVERIFY2(idle.at(i)->state() == QAbstractSocket::ConnectedState, qPrintable(QString::number(i)));
        }
    }

    // A peer's burst (the candidates of a call) arrives on many connections at once: all of it is read, even
    // when the service only gets to accept them after every frame has arrived.
    void burstFromOneAddressIsReadWhole()
    {
        auto lan = startService(10s);
        QSignalSpy spy(lan.get(), &LanService::messageReceived);
        std::vector<std::unique_ptr<QTcpSocket>> burst;
        QStringList sent;
        for (int i = 0; i < 10; ++i) {
            burst.push_back(connectRaw(loopback(2), m_ports.tcp, loopback(10)));
            QVERIFY(burst.back());
            sent << u"candidate %1"_s.arg(i);
            burst.back()->write(rawFrame(msgBody(2, sent.last())));
            QVERIFY(burst.back()->waitForBytesWritten(1000));
        }
        QTRY_COMPARE(spy.count(), 10);
        QStringList got;
        for (const auto &args : spy)
            got << args.at(0).value<LanMessage>().text;
        got.sort();
        sent.sort();
        QCOMPARE(got, sent);
    }

    // A connection that ends before its frame is whole gives nothing and frees its place at once.
    void endedConnectionFreesItsPlace()
    {
        auto lan = startService(10s);
        QSignalSpy spy(lan.get(), &LanService::messageReceived);
        auto idle = openIdle(addresses(16, 4));
        QCOMPARE(int(idle.size()), 64);
        idle.front()->write(rawFrame(msgBody(2, "never finished")).left(10));
        QTest::qWait(30);
        idle.front()->disconnectFromHost();
        QTest::qWait(100);

        auto client = connectRaw(loopback(2), m_ports.tcp, loopback(40));
        QVERIFY(client);
        client->write(rawFrame(msgBody(2, "hello")));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<LanMessage>().text, u"hello"_s);
        QTest::qWait(50);
        for (int i = 1; i < int(idle.size()); ++i)
            QVERIFY2(idle.at(i)->state() == QAbstractSocket::ConnectedState, qPrintable(QString::number(i)));
    }
};

QTEST_GUILESS_MAIN(TestLanFrames)
#include "tst_lan_frames.moc"
