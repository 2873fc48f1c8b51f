#include "dev_service.h"
#include "update_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A real install on this machine: the program ends, the script waits for it, copies the new build over
// the bundle and starts the new program, in folders whose names the shell must not read.
class UpdateInstallTest : public QObject
{
    Q_OBJECT

    static void write(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        if (permissions != QFile::Permissions())
            file.setPermissions(permissions);
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void installsOverTheRunningBundleAndStartsIt()
    {
        DevService dev;
        QVERIFY(dev.start());
        dev.control(QStringLiteral("/__test/reset"));

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bundle = root.filePath(QStringLiteral("Programme Über 山田 it's $HOME/Kestrivel"));
        const QString program = bundle + QStringLiteral("/Kestrivel");
        const QString work = root.filePath(QStringLiteral("temp ü/kestrivel_update"));
        write(program, "#!/bin/sh\necho old\n", kExecutable);
        write(bundle + QStringLiteral("/data/app.so"), "old library");
        write(bundle + QStringLiteral("/data/kept.txt"), "not in the new build");

        // The new program leaves proof that it ran, from where, and which library sat beside it.
        const QByteArray newProgram = "#!/bin/sh\n"
                                      "here=$(dirname \"$0\")\n"
                                      "{ printf '%s\\n' \"$0\"; cat \"$here/data/app.so\"; } > \"$here/started.txt\"\n";
        const QByteArray zip = makeZip({{QStringLiteral("Kestrivel-48/"), {}},
                                        {QStringLiteral("Kestrivel-48/Kestrivel"), newProgram, kExecutable},
                                        {QStringLiteral("Kestrivel-48/data/app.so"), "new library"}});
        const QJsonObject archive = dev.control(
            QStringLiteral("/__test/update/archive"),
            {{QStringLiteral("name"), QStringLiteral("u.zip")},
             {QStringLiteral("data_base64"), QString::fromLatin1(zip.toBase64())}});
        dev.control(QStringLiteral("/__test/update/feed"),
                    {{QStringLiteral("feed"),
                      QJsonObject{{QStringLiteral("build"), 1'000'000},
                                  {QStringLiteral("url"), archive.value(QStringLiteral("url"))},
                                  {QStringLiteral("sha256"), archive.value(QStringLiteral("sha256"))}}}});

        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRIVEL_SERVICE_URL"), dev.baseUrl().toString());
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(UPDATE_INSTALL_HELPER), {program, work});
        QVERIFY(helper.waitForStarted());

        // Until the old program has ended, its bundle is untouched.
        QElapsedTimer clock;
        clock.start();
        while (helper.state() != QProcess::NotRunning && clock.elapsed() < 30'000) {
            QCOMPARE(read(bundle + QStringLiteral("/data/app.so")), QByteArray("old library"));
            helper.waitForFinished(20);
        }
        const QString output = QString::fromUtf8(helper.readAllStandardOutput());
        QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0,
                 qPrintable(output + QString::fromUtf8(helper.readAllStandardError())));
        QVERIFY2(output.contains(QStringLiteral("state: installing\n")), qPrintable(output));
        QVERIFY(output.contains(
            QStringLiteral("toast: Kestrivel is updating | It will open again in a few seconds.\n")));

        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(bundle + QStringLiteral("/started.txt")), 15'000);
        QTRY_COMPARE(read(bundle + QStringLiteral("/started.txt")),
                     QFile::encodeName(program) + "\nnew library");
        QCOMPARE(read(program), newProgram);
        QVERIFY(QFileInfo(program).isExecutable());
        QCOMPARE(read(bundle + QStringLiteral("/data/kept.txt")), QByteArray("not in the new build"));
        QVERIFY(!QFileInfo::exists(bundle + QStringLiteral("/Kestrivel-48")));
    }
};

QTEST_GUILESS_MAIN(UpdateInstallTest)
#include "tst_update_install.moc"
