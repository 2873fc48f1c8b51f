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

namespace {

struct Run
{
    int exitCode = -1;
    QJsonObject log;
};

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
    const QString logPath = logDir.filePath(QStringLiteral("app.json"));
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_TEST_APP_LOG"), logPath);
    env.insert(QStringLiteral("KESTRIVEL_INSTANCE_PORT"), QString::number(handOffPort ? handOffPort : freePort()));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), u'"' + program + QStringLiteral("\" ") + shellArguments});
    Run run;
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
    return qEnvironmentVariable("KV_TEST_BUNDLE") + QStringLiteral("/Kestrivel");
}

} // namespace

class LinuxLauncherTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsHiddenShowsAfterFirstFrameAndExitsOnDestroy()
    {
        // From another working directory, with a deep link, non-ASCII text and an argument that is not UTF-8.
        const Run run = launch(program(), QStringLiteral("'kestrivel://chat/J\u00f6rg' \"$(printf 'a\\377b')\" last"),
                               QDir::tempPath());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject &log = run.log;
        QCOMPARE(log.value(u"arguments").toArray(),
                 (QJsonArray{QStringLiteral("kestrivel://chat/J\u00f6rg"), QString(), QStringLiteral("last")}));
        QCOMPARE(log.value(u"title").toString(), QStringLiteral("Kestrivel"));
        QCOMPARE(log.value(u"geometry").toArray(), (QJsonArray{10, 10, 1240, 780}));
        QCOMPARE(log.value(u"visibleAtEntry").toBool(true), false);
        QCOMPARE(log.value(u"visibleBeforeRoot").toBool(true), false);
        QCOMPARE(log.value(u"events").toArray(),
                 (QJsonArray{QStringLiteral("entry"), QStringLiteral("root"), QStringLiteral("visible"), QStringLiteral("destroy")}));
        const QStringList expected = QStringLiteral(KV_EXPECTED_PLUGINS).split(u',', Qt::SkipEmptyParts);
        QCOMPARE(log.value(u"plugins").toVariant().toStringList(), expected);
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
        QTest::newRow("deep link") << QStringLiteral("--x 'KESTRIVEL://chat/bob' 'kestrivel://chat/eve'")
                                   << QByteArray("KESTRIVEL://chat/bob");
        QTest::newRow("no link") << QStringLiteral("--minimized") << QByteArray("focus");
    }

    void handsOverToTheRunningCopyFirst()
    {
        QFETCH(QString, arguments);
        QFETCH(QByteArray, message);
        QTcpServer running;
        QVERIFY(running.listen(QHostAddress::LocalHost, 0));
        const Run run = launch(program(), arguments, QDir::tempPath(), running.serverPort());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.log.isEmpty(), "the application was not loaded");
        QVERIFY(running.waitForNewConnection(5000));
        QTcpSocket *socket = running.nextPendingConnection();
        QByteArray received;
        while (socket->state() == QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
            received += socket->readAll();
            if (!socket->waitForReadyRead(2000))
                break;
        }
        received += socket->readAll();
        QCOMPARE(received, message);
    }

    void exitsWithOneWithoutTheApplication()
    {
        QTemporaryDir dir;
        const QString bundle = qEnvironmentVariable("KV_TEST_BUNDLE");
        QVERIFY(QFile::copy(program(), dir.filePath(QStringLiteral("Kestrivel"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("Kestrivel")), QFile::ExeOwner | QFile::ReadOwner);
        for (const QString &lib : QDir(bundle).entryList({QStringLiteral("lib*.so")}, QDir::Files | QDir::System))
            QFile::link(QDir(bundle).canonicalPath() + u'/' + lib, dir.filePath(lib));
        const Run run = launch(dir.filePath(QStringLiteral("Kestrivel")), QString(), bundle + QStringLiteral("/.."));
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LinuxLauncherTest)
#include "tst_linux_launcher.moc"
