/*
 * Runs the built launcher as a separate process and judges it by its exit code and by the JSON log
 * the application writes. Each test calls launch(), which names a fresh log file in
 * KV_TEST_APP_LOG, waits for the process to end and returns both results in a Run. KV_TEST_BUNDLE
 * must point at the folder that holds the launcher, and KV_EXPECTED_PLUGINS is fixed at build
 * time.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exit code stays -1 when the process didn't finish in time and is -2 when it crashed, so
// neither can be taken for a code the launcher returned. The log stays empty when no log was
// written.
struct Run
{
    int exitCode = -1;
    QJsonObject log;
};

// Starts the launcher through the shell so that arguments can carry bytes that are not UTF-8.
Run launch(const QString &program, const QString &shellArguments, const QString &workingDir)
{
    // The folder is deleted when launch() returns, so the log has to be read before that.
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("app.json"));
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_TEST_APP_LOG"), logPath);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Only the program path is quoted here. The arguments reach the shell as written, so callers
    // quote them themselves and can use substitutions such as $(printf ...).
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
        // The shell's printf turns \377 into the byte 0xFF, which UTF-8 never contains. That
        // argument is expected as an empty string in its own place, so "last" stays third.
        QCOMPARE(log.value(u"arguments").toArray(),
                 (QJsonArray{QStringLiteral("kestrivel://chat/J\u00f6rg"), QString(), QStringLiteral("last")}));
        QCOMPARE(log.value(u"title").toString(), QStringLiteral("Kestrivel"));
        QCOMPARE(log.value(u"geometry").toArray(), (QJsonArray{10, 10, 1240, 780}));
        // The default of true makes a missing key fail the check instead of passing as "not
        // visible".
        QCOMPARE(log.value(u"visibleAtEntry").toBool(true), false);
        QCOMPARE(log.value(u"visibleBeforeRoot").toBool(true), false);
        QCOMPARE(log.value(u"events").toArray(),
                 (QJsonArray{QStringLiteral("entry"), QStringLiteral("root"), QStringLiteral("visible"), QStringLiteral("destroy")}));
        const QStringList expected = QStringLiteral(KV_EXPECTED_PLUGINS).split(u',', Qt::SkipEmptyParts);
        QCOMPARE(log.value(u"plugins").toVariant().toStringList(), expected);
    }

    void exitsWithOneWithoutTheApplication()
    {
        QTemporaryDir dir;
        const QString bundle = qEnvironmentVariable("KV_TEST_BUNDLE");
        QVERIFY(QFile::copy(program(), dir.filePath(QStringLiteral("Kestrivel"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("Kestrivel")), QFile::ExeOwner | QFile::ReadOwner);
        // Links use the canonical bundle path because a relative target would be resolved from the
        // temporary folder.
        for (const QString &lib : QDir(bundle).entryList({QStringLiteral("lib*.so")}, QDir::Files | QDir::System))
            QFile::link(QDir(bundle).canonicalPath() + u'/' + lib, dir.filePath(lib));
        const Run run = launch(dir.filePath(QStringLiteral("Kestrivel")), QString(), bundle + QStringLiteral("/.."));
        QCOMPARE(run.exitCode, 1);
        // An empty log shows that the application never got to write one.
        QVERIFY(run.log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LinuxLauncherTest)
#include "linux_launcher_test.moc"
