/*
 * Tests how one running copy of the program takes links from later copies and from browsers over a
 * local TCP port. The parsing tests feed raw bytes to readRequest and check the link, the HTTP
 * reply and whether the window comes forward. The in-process test claims the port, then talks to
 * it through sockets and watches UrlRouter for pushed links. The last tests start the real
 * program, so they need KESTRIVEL_BUNDLE to name its folder, and they pass the port to it through
 * the environment. Settings and router are shared by the whole process, so the in-process test
 * sets the port and empties the router before it claims.
 */
#include "config/environment_config.h"
#include "core/system/single_instance.h"
#include "core/system/url_router.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

quint16 freePort()
{
    // Port 0 lets the system pick an unused port. The probe closes when it leaves scope, so the
    // caller can listen on that number afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void usePort(quint16 port)
{
    // Works on a copy of the current settings, so everything except the port keeps its value.
    auto settings = EnvironmentConfig::settings();
    settings.instancePort = port;
    EnvironmentConfig::setForTests(settings);
}

QString bundleProgram()
{
    return qEnvironmentVariable("KESTRIVEL_BUNDLE") + u"/Kestrivel"_s;
}

// Runs the real program as a second copy against `port` and returns its exit code.
int runSecondCopy(quint16 port, const QStringList &arguments)
{
    QProcess process;
    // Starts from the inherited environment so that the child still finds its libraries; the
    // changes reach the child only, not this process.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KESTRIVEL_INSTANCE_PORT"_s, QString::number(port));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(env);
    // The child's output goes straight to the test's own output, so no pipe has to be drained
    // while this function blocks.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(bundleProgram(), arguments);
    // This also returns false when the program could not be started, so -1 covers both that and a
    // run longer than 20 seconds. The wait after kill() lets the process end before its QProcess
    // is destroyed.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // A crash gives -2, because exitCode() means something only after a normal exit.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readRequest_data()
    {
        // An empty push stands for "no link expected"; the test maps a missing link to an empty
        // string before comparing.
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("push");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<bool>("front"); // the window is brought forward
        QTest::newRow("focus") << QByteArray("focus") << QString() << false << true;
        // Surrounding white space is trimmed, but the upper-case scheme is recognised and not
        // rewritten.
        QTest::newRow("deep link kept as sent") << QByteArray("  KESTRIVEL://chat/Bob \n") << "KESTRIVEL://chat/Bob" << false << true;
        QTest::newRow("other text") << QByteArray("hello") << QString() << false << true;
        // The value decodes to "bo b<x"; the space and the "<" are dropped, which leaves "bobx" to
        // follow the chat prefix.
        QTest::newRow("browser hand-off") << QByteArray("GET /open?u=bo%20b%3Cx HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                                          << "kestrivel://chat/bobx" << true << true;
        QTest::newRow("without u") << QByteArray("GET /open HTTP/1.1\r\n\r\n") << QString() << true << true;
        // An unescaped space ends the request target, so " cd" is not part of the name.
        QTest::newRow("space ends the target") << QByteArray("GET /?u=ab cd HTTP/1.1\r\n\r\n") << "kestrivel://chat/ab" << true << true;
        // Decodes to "<>" and a euro sign, none of which is kept. With no name left there is no
        // link, yet the browser still gets its page and the window still comes forward.
        QTest::newRow("nothing left after filtering") << QByteArray("GET /?u=%3C%3E%E2%82%AC HTTP/1.1\r\n\r\n") << QString() << true << true;
        QTest::newRow("dots, dashes, underscores") << QByteArray("GET /?u=a.b-c_d HTTP/1.1\r\n\r\n") << "kestrivel://chat/a.b-c_d" << true << true;
        QTest::newRow("lower-case method is not a hand-off") << QByteArray("get /?u=bob HTTP/1.1\r\n\r\n") << QString() << false << true;
        // Neither the HTTP version nor a line end is needed for the request to count.
        QTest::newRow("request line of one part") << QByteArray("GET /?u=bob") << "kestrivel://chat/bob" << true << true;
        // Each of the two invalid bytes becomes one U+FFFD.
        QTest::newRow("malformed UTF-8 is replaced") << QByteArray("kestrivel://chat/\xff\xfe") << u"kestrivel://chat/\uFFFD\uFFFD"_s << false << true;
        // What a web page fetches behind the user's back is not a hand-off; a page the user opens is.
        const auto withHeaders = [](const QByteArray &headers) {
            // The final line break closes the header block, so `headers` must end its own last
            // line with one. The name bob would give a link if the request were accepted, so an
            // empty push in the rows below shows a refusal.
            return QByteArray("GET /open?u=bob HTTP/1.1\r\nHost: 127.0.0.1:47790\r\n") + headers + "\r\n";
        };
        QTest::newRow("image of a web page")
            << withHeaders("Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: image\r\n")
            << QString() << true << false;
        QTest::newRow("fetch() of a web page")
            << withHeaders("Sec-Fetch-Mode: cors\r\nSec-Fetch-Dest: empty\r\n") << QString() << true << false;
        QTest::newRow("navigation inside a frame")
            << withHeaders("Sec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: iframe\r\n") << QString() << true << false;
        // The destination header is enough to refuse a request without any mode header, and header
        // names match in any case.
        QTest::newRow("script, lower-case names")
            << withHeaders("sec-fetch-dest: script\r\n") << QString() << true << false;
        QTest::newRow("page opened in a tab")
            << withHeaders("Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: document\r\n"
                           "Sec-Fetch-User: ?1\r\n")
            << "kestrivel://chat/bob" << true << true;
        // A value directly after the colon, without a space, is read as well.
        QTest::newRow("mode navigate alone") << withHeaders("Sec-Fetch-Mode:navigate\r\n") << "kestrivel://chat/bob"
                                             << true << true;
        QTest::newRow("dest document alone") << withHeaders("Sec-Fetch-Dest: document\r\n")
                                             << "kestrivel://chat/bob" << true << true;
    }

    void readRequest()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QString, push);
        QFETCH(bool, reply);
        QFETCH(bool, front);
        const auto request = SingleInstance::readRequest(chunk);
        QCOMPARE(request.push.value_or(QString()), push);
        QCOMPARE(request.bringToFront, front);
        QCOMPARE(!request.reply.isEmpty(), reply);
        if (!reply)
            return;
        // The blank line separates head from body; its four bytes are skipped to reach the body.
        const qsizetype split = request.reply.indexOf("\r\n\r\n");
        QVERIFY(split > 0);
        const QByteArray head = request.reply.left(split);
        const QByteArray body = request.reply.mid(split + 4);
        QCOMPARE(body, SingleInstance::handOffReplyBody());
        // The whole head is compared, so header order matters too. The length is computed from the
        // body actually received, in bytes.
        QCOMPARE(head, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                           + QByteArray::number(body.size()) + "\r\nConnection: close");
        QVERIFY(body.startsWith("<!doctype html><meta charset=\"utf-8\"><title>Kestrivel</title>"));
        QVERIFY(body.contains("<h2>Opened in Kestrivel</h2><p>You can close this tab.</p>"));
        QVERIFY(!body.endsWith('\n'));
    }

    void ownLinkIsTheFirstDeepLink()
    {
        // The option is skipped and the first of the two links wins; without any link the result
        // is empty.
        QCOMPARE(SingleInstance::ownLink({"--x", "kestrivel://chat/a", "KESTRIVEL://chat/b"}), u"kestrivel://chat/a"_s);
        QCOMPARE(SingleInstance::ownLink({"--x"}), QString());
    }

    void firstCopyServesConnections()
    {
        const quint16 port = freePort();
        // The port has to be in the settings before claim() runs, as claim() is given only the
        // arguments.
        usePort(port);
        SingleInstance::setTimings({std::chrono::milliseconds(500), std::chrono::milliseconds(300)});
        // Discards a link the router may still hold, so that the check after the claim sees only
        // this test's own.
        UrlRouter::instance()->take();
        QStringList args{u"kestrivel://chat/self"_s};
        bool claimed = false;
        bool done = false;
        // The captures live in the lambda object, not in the coroutine's frame, so the lambda is
        // kept in a named variable that outlives the suspended coroutine.
        auto task = [&]() -> QCoro::Task<void> {
            claimed = co_await SingleInstance::claim(args);
            done = true;
        };
        task();
        // The polling runs the event loop, which the coroutine needs in order to finish; `done`
        // tells a finished claim from one still waiting.
        QTRY_VERIFY(done);
        QVERIFY(claimed);
        // The first copy has nobody to hand its link to, so the link waits in its own router.
        QCOMPARE(UrlRouter::instance()->take().value_or(QString()), u"kestrivel://chat/self"_s);

        // A GET whose headers come in a second chunk: the first chunk is answered and the connection closed.
        QSignalSpy pushed(UrlRouter::instance(), &UrlRouter::linkPushed);
        QTcpSocket browser;
        browser.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(browser.waitForConnected(2000));
        browser.write("GET /?u=alice HTTP/1.1\r\n");
        browser.flush();
        // Waiting here keeps the two writes apart: the server has reacted to the request line
        // before the headers are sent.
        QTRY_VERIFY(browser.bytesAvailable() > 0 || browser.state() == QAbstractSocket::UnconnectedState);
        browser.write("Host: 127.0.0.1\r\n\r\n");
        QTRY_COMPARE(browser.state(), QAbstractSocket::UnconnectedState);
        // Bytes already received stay readable after the socket has disconnected.
        QVERIFY(browser.readAll().startsWith("HTTP/1.1 200 OK\r\n"));
        // Exactly one push shows that the late headers were not taken for a second request.
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(pushed.at(0).at(0).toString(), u"kestrivel://chat/alice"_s);

        // A silent connection does not stay open.
        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(idle.waitForConnected(2000));
        QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 3000);

        // A second claim in this process finds the port taken and hands off instead.
        bool second = true;
        done = false;
        auto again = [&]() -> QCoro::Task<void> {
            second = co_await SingleInstance::claim(args);
            done = true;
        };
        again();
        QTRY_VERIFY(done);
        QVERIFY(!second);
        // The handed-over link comes back to this same process through its own server, hence the
        // second push on the same spy.
        QTRY_COMPARE(pushed.count(), 2);
        QCOMPARE(pushed.at(1).at(0).toString(), u"kestrivel://chat/self"_s);
        SingleInstance::stopServerForTests();
    }

    void secondCopyHandsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no argument") << QStringList() << QByteArray("focus");
        QTest::newRow("upper-case scheme") << QStringList{"KESTRIVEL://chat/Bob"} << QByteArray("KESTRIVEL://chat/Bob");
        QTest::newRow("first deep link only") << QStringList{"--flag", "kestrivel://chat/a", "kestrivel://chat/b"}
                                              << QByteArray("kestrivel://chat/a");
        QTest::newRow("non-ASCII link") << QStringList{u"kestrivel://chat/J\u00f6rg"_s}
                                        << u"kestrivel://chat/J\u00f6rg"_s.toUtf8();
    }

    // The real program started as a second copy writes its message to whoever holds the port and exits with 0.
    void secondCopyHandsOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        QByteArray received;
        connect(&holder, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *s = holder.nextPendingConnection();
            // Appends on each signal because TCP may deliver one message in several pieces.
            connect(s, &QTcpSocket::readyRead, s, [&received, s] { received += s->readAll(); });
        });
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KESTRIVEL_INSTANCE_PORT"_s, QString::number(holder.serverPort()));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(bundleProgram(), arguments);
        // Polls instead of blocking as runSecondCopy() does: the holder lives in this thread and
        // needs the event loop to accept the connection and read from it.
        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 20000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The last bytes can still be in transit when the process has ended, so this comparison is
        // retried.
        QTRY_COMPARE(received, message);
    }

    // Two real copies: the second one hands over to the first and exits with 0; the first keeps running.
    void twoRealCopies()
    {
        const quint16 port = freePort();
        QProcess first;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KESTRIVEL_INSTANCE_PORT"_s, QString::number(port));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(bundleProgram(), {});
        QVERIFY(first.waitForStarted());
        // The lambda runs anew on each poll, with a fresh socket, until the first copy listens;
        // starting the second copy earlier could let it claim the port itself.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
        }(), 20000);
        // Blocking is fine here, since the port is served by the other process and not by this
        // thread.
        QCOMPARE(runSecondCopy(port, {u"KESTRIVEL://chat/Bob"_s}), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        first.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
