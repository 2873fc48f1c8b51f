#include "lan_fixture.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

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

    std::unique_ptr<LanService> startService(std::chrono::milliseconds deadline)
    {
        LanTimings timings = fastTimings();
        timings.frameDeadline = deadline;
        auto lan = std::make_unique<LanService>(LanNetwork::loopback(loopback(2), {}, m_ports.udp, m_ports.tcp),
                                                timings);
        QCoro::waitFor(lan->start(1, QStringLiteral("Me")));
        return lan;
    }

    std::vector<std::unique_ptr<QTcpSocket>> openIdle(int count)
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < count; ++i) {
            idle.push_back(connectRaw(loopback(2), m_ports.tcp));
            if (!idle.back())
                return {};
        }
        QTest::qWait(50); // the service accepts them in order
        return idle;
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
        QTest::addColumn<int>("idleBefore"); // connections already open and silent
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<QStringList>("texts");

        const QByteArray hello = rawFrame(msgBody(2, "hello"));
        QTest::newRow("whole frame") << Chunks{hello} << 0 << 10000 << QStringList{"hello"};
        QTest::newRow("length 0") << Chunks{lengthPrefix(0) + msgBody(2, "x")} << 0 << 10000 << QStringList{};
        QTest::newRow("length 5,000,000") << Chunks{lengthPrefix(5000000) + QByteArray(1000, 'x')} << 0 << 10000
                                          << QStringList{};
        QTest::newRow("length 4 MiB + 1") << Chunks{lengthPrefix(4194305)} << 0 << 10000 << QStringList{};
        const QByteArray largest = bodyOfSize(4194304);
        QTest::newRow("length 4 MiB") << Chunks{rawFrame(largest)} << 0 << 10000
                                      << QStringList{QString(largest.size() - msgBody(2, "").size(), u'x')};
        QTest::newRow("split across chunks")
            << Chunks{hello.left(1), hello.mid(1, 2), hello.mid(3, 5), hello.mid(8, 10), hello.mid(18)} << 0
            << 10000 << QStringList{"hello"};
        QTest::newRow("bytes after the frame ignored")
            << Chunks{hello + rawFrame(msgBody(2, "second")), QByteArray("trailing garbage")} << 0 << 10000
            << QStringList{"hello"};
        QTest::newRow("frame deadline") << Chunks{hello.left(hello.size() - 1)} << 0 << 400 << QStringList{};
        QTest::newRow("header only, deadline") << Chunks{hello.left(4)} << 0 << 400 << QStringList{};
        QTest::newRow("empty text") << Chunks{rawFrame(msgBody(2, ""))} << 0 << 10000 << QStringList{};
        QTest::newRow("not JSON") << Chunks{rawFrame("{\"t\":\"msg\",")} << 0 << 10000 << QStringList{};
        QTest::newRow("16th connection served") << Chunks{hello} << 15 << 10000 << QStringList{"hello"};
        QTest::newRow("17th connection closed") << Chunks{hello} << 16 << 10000 << QStringList{};
    }

    void frames()
    {
        QFETCH(Chunks, chunks);
        QFETCH(int, idleBefore);
        QFETCH(int, deadlineMs);
        QFETCH(QStringList, texts);

        auto lan = startService(std::chrono::milliseconds(deadlineMs));
        QSignalSpy spy(lan.get(), &LanService::messageReceived);
        auto idle = openIdle(idleBefore);
        QCOMPARE(int(idle.size()), idleBefore);

        QElapsedTimer clock;
        clock.start();
        auto client = connectRaw(loopback(2), m_ports.tcp);
        QVERIFY(client);
        for (const QByteArray &chunk : chunks) {
            client->write(chunk);
            QTest::qWait(30);
        }
        // The service closes every connection itself: after the frame, at a bad length, at the deadline.
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, 8000);
        if (deadlineMs < 1000)
            QVERIFY2(clock.elapsed() >= deadlineMs - 50, "closed before the deadline");

        QTest::qWait(50);
        QStringList got;
        for (const auto &args : spy)
            got << args.at(0).value<LanMessage>().text;
        QCOMPARE(got, texts);
        for (const auto &socket : idle)
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    }

    // A connection that ends before its frame is whole gives nothing and frees its place at once.
    void endedConnectionFreesItsPlace()
    {
        auto lan = startService(10s);
        QSignalSpy spy(lan.get(), &LanService::messageReceived);
        auto idle = openIdle(16);
        QCOMPARE(int(idle.size()), 16);
        idle.front()->write(rawFrame(msgBody(2, "never finished")).left(10));
        QTest::qWait(30);
        idle.front()->disconnectFromHost();
        QTest::qWait(100);

        auto client = connectRaw(loopback(2), m_ports.tcp);
        QVERIFY(client);
        client->write(rawFrame(msgBody(2, "hello")));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<LanMessage>().text, QStringLiteral("hello"));
    }
};

QTEST_GUILESS_MAIN(TestLanFrames)
#include "tst_lan_frames.moc"
