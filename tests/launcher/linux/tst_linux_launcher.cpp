/*
 * Runs the built launcher as a separate process and checks its exit code, the JSON log written by
 * the application and what it sends to a copy that is already running. Each test goes through
 * launch(), which sets the log path and the hand-off port in the environment, waits for the
 * process to end and returns a Run. For the hand-off test the test itself plays the running copy
 * by listening on the port. KV_TEST_BUNDLE must name the folder that holds the launcher.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An exit code of -1 means the process didn't finish in time and -2 that it crashed. The log is
// empty when the application wrote none.
struct Run
{
    int exitCode = -1;
    QJsonObject log;
};

// Listening on port 0 lets the system pick an unused port. The probe closes on return, which
// leaves nobody listening there.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Starts the launcher through the shell so that arguments can carry bytes that are not UTF-8. The hand-off port
// is one nobody listens on, unless given.
Run launch(const QString &program, const QString &shellArguments, const QString &workingDir, quint16 handOffPort = 0)
{
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(u"app.json"_s);
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KV_TEST_APP_LOG"_s, logPath);
    // The variable is set on every launch, so a port inherited from the environment can't send a
    // test's launch to some other running copy.
    env.insert(u"KESTRIVEL_INSTANCE_PORT"_s, QString::number(handOffPort ? handOffPort : freePort()));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(u"/bin/sh"_s, {u"-c"_s, u'"' + program + u"\" "_s + shellArguments});
    Run run;
    // A launch that hangs is killed after 30 seconds, and the second wait reaps it before the
    // QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    QFile file(logPath);
    if (file.open(QIODevice::ReadOnly))
        run.log = QJsonDocument::fromJson(file.readAll()).object();
    return run;
}

QString program()
{
    return qEnvironmentVariable("KV_TEST_BUNDLE") + u"/Kestrivel"_s;
}

} // namespace

class LinuxLauncherTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsHiddenShowsAfterFirstFrameAndExitsOnDestroy()
    {
        // From another working directory, with a deep link, non-ASCII text and an argument that is not UTF-8.
        const Run run = launch(program(), u"'kestrivel://chat/J\u00f6rg' \"$(printf 'a\\377b')\" last"_s,
                               QDir::tempPath());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject &log = run.log;
        // The shell's printf produces the bytes a, 0xFF, b, which are not valid UTF-8. The
        // argument becomes an empty string but keeps its position.
        QCOMPARE(log.value(u"arguments").toArray(),
                 (QJsonArray{u"kestrivel://chat/J\u00f6rg"_s, QString(), u"last"_s}));
        QCOMPARE(log.value(u"title").toString(), u"Kestrivel"_s);
        QCOMPARE(log.value(u"geometry").toArray(), (QJsonArray{10, 10, 1240, 780}));
        QCOMPARE(log.value(u"visibleAtEntry").toBool(true), false);
        QCOMPARE(log.value(u"visibleBeforeRoot").toBool(true), false);
        QCOMPARE(log.value(u"events").toArray(),
                 (QJsonArray{u"entry"_s, u"root"_s, u"visible"_s, u"destroy"_s}));
        const QStringList expected = QStringLiteral(KV_EXPECTED_PLUGINS).split(u',', Qt::SkipEmptyParts);
        QCOMPARE(log.value(u"plugins").toVariant().toStringList(), expected);
        // Both lists are sorted because the order of destruction isn't part of the check. A plugin
        // that is never destroyed, or is reported twice, still fails it.
        QStringList destroyed = log.value(u"destroyedPlugins").toVariant().toStringList();
        destroyed.sort();
        QStringList all = expected;
        all.sort();
        QCOMPARE(destroyed, all);
    }

    // With a copy already listening on the hand-off port, the launch hands its link (or "focus") over and ends
    // before it loads the application or makes a window.
    void handsOverToTheRunningCopyFirst_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QByteArray>("message");
        // Three rules in one row: arguments that aren't links are skipped, the scheme matches in
        // any case, and only the first link is sent, with its spelling unchanged.
        QTest::newRow("deep link") << u"--x 'KESTRIVEL://chat/bob' 'kestrivel://chat/eve'"_s
                                   << QByteArray("KESTRIVEL://chat/bob");
        QTest::newRow("no link") << u"--minimized"_s << QByteArray("focus");
    }

    void handsOverToTheRunningCopyFirst()
    {
        QFETCH(QString, arguments);
        QFETCH(QByteArray, message);
        QTcpServer running;
        QVERIFY(running.listen(QHostAddress::LocalHost, 0));
        // This call blocks until the launcher has ended, and the test accepts the connection only
        // afterwards. The launcher must therefore finish without waiting for a reply; the system
        // holds the connection and its bytes until then.
        const Run run = launch(program(), arguments, QDir::tempPath(), running.serverPort());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.log.isEmpty(), "the application was not loaded");
        QVERIFY(running.waitForNewConnection(5000));
        QTcpSocket *socket = running.nextPendingConnection();
        QByteArray received;
        // Reads until the launcher's side has closed and the buffer is empty, or until nothing
        // arrives for two seconds.
        while (socket->state() == QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
            received += socket->readAll();
            if (!socket->waitForReadyRead(2000))
                break;
        }
        received += socket->readAll();
        // The whole stream must equal the message, so a trailing newline or terminator would fail.
        QCOMPARE(received, message);
    }

    void exitsWithOneWithoutTheApplication()
    {
        QTemporaryDir dir;
        const QString bundle = qEnvironmentVariable("KV_TEST_BUNDLE");
        QVERIFY(QFile::copy(program(), dir.filePath(u"Kestrivel"_s)));
        QFile::setPermissions(dir.filePath(u"Kestrivel"_s), QFile::ExeOwner | QFile::ReadOwner);
        // The copy gets the bundle's top-level libraries by absolute link and nothing else from
        // the bundle, so the launcher can start but finds no application beside it.
        for (const QString &lib : QDir(bundle).entryList({u"lib*.so"_s}, QDir::Files | QDir::System))
            QFile::link(QDir(bundle).canonicalPath() + u'/' + lib, dir.filePath(lib));
        const Run run = launch(dir.filePath(u"Kestrivel"_s), QString(), bundle + u"/.."_s);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LinuxLauncherTest)
#include "tst_linux_launcher.moc"
