/*
 * Runs one complete update with real processes. A local development service offers an archive and
 * a feed entry, a helper process plays the old program, and the install finishes after that helper
 * has ended. The test first checks that the bundle stays unchanged while the helper runs, then
 * waits for a file that only the new program writes. Files are compared afterwards to show what
 * was replaced and what was kept.
 */
#include "dev_service.h"
#include "update_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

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
        // Closing flushes the content before the permissions change. An empty `permissions` means
        // that the file keeps the defaults it was created with.
        file.close();
        if (permissions != QFile::Permissions())
            file.setPermissions(permissions);
    }

    // A file that cannot be opened reads as empty, so a polling comparison can start before the
    // file exists.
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
        dev.control(u"/__test/reset"_s);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Each part of the name breaks a different quoting mistake: the spaces split unquoted
        // words, the apostrophe ends a single-quoted string, and $HOME would expand inside double
        // quotes.
        const QString bundle = root.filePath(u"Programme Über 山田 it's $HOME/Kestrivel"_s);
        const QString program = bundle + u"/Kestrivel"_s;
        const QString work = root.filePath(u"temp ü/kestrivel_update"_s);
        write(program, "#!/bin/sh\necho old\n", kExecutable);
        write(bundle + u"/data/app.so"_s, "old library");
        // Absent from the new archive, so it shows later that the install copies over the bundle
        // and does not replace the folder.
        write(bundle + u"/data/kept.txt"_s, "not in the new build");

        // The new program leaves proof that it ran, from where, and which library sat beside it.
        const QByteArray newProgram = "#!/bin/sh\n"
                                      "here=$(dirname \"$0\")\n"
                                      "{ printf '%s\\n' \"$0\"; cat \"$here/data/app.so\"; } > \"$here/started.txt\"\n";
        // The build is wrapped in a top-level folder, whose contents have to end up directly in
        // the bundle.
        const QByteArray zip = makeZip({{u"Kestrivel-48/"_s, {}},
                                        {u"Kestrivel-48/Kestrivel"_s, newProgram, kExecutable},
                                        {u"Kestrivel-48/data/app.so"_s, "new library"}});
        const QJsonObject archive = dev.control(
            u"/__test/update/archive"_s,
            {{u"name"_s, u"u.zip"_s},
             {u"data_base64"_s, QString::fromLatin1(zip.toBase64())}});
        // The address and digest are taken from the service's answer to the upload, so the feed
        // describes exactly the archive stored there.
        dev.control(u"/__test/update/feed"_s,
                    {{u"feed"_s,
                      QJsonObject{{u"build"_s, 1'000'000},
                                  {u"url"_s, archive.value(u"url"_s)},
                                  {u"sha256"_s, archive.value(u"sha256"_s)}}}});

        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the helper at the local service; the variable is set for this child only.
        environment.insert(u"KESTRIVEL_SERVICE_URL"_s, dev.baseUrl().toString());
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(UPDATE_INSTALL_HELPER), {program, work});
        QVERIFY(helper.waitForStarted());

        // Until the old program has ended, its bundle is untouched.
        QElapsedTimer clock;
        clock.start();
        // Checks the library about every 20 ms while the helper lives. waitForFinished also
        // updates the process state, which the loop condition depends on, as no event loop runs
        // here.
        while (helper.state() != QProcess::NotRunning && clock.elapsed() < 30'000) {
            QCOMPARE(read(bundle + u"/data/app.so"_s), QByteArray("old library"));
            helper.waitForFinished(20);
        }
        const QString output = QString::fromUtf8(helper.readAllStandardOutput());
        QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0,
                 qPrintable(output + QString::fromUtf8(helper.readAllStandardError())));
        QVERIFY2(output.contains(u"state: installing\n"_s), qPrintable(output));
        QVERIFY(output.contains(
            u"toast: Kestrivel is updating | It will open again in a few seconds.\n"_s));

        // The copying goes on after the helper has exited, so nothing is left to wait on except
        // the file itself.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(bundle + u"/started.txt"_s), 15'000);
        // The shell creates started.txt before the commands fill it, so the content is polled too.
        // It holds the path the program was started by, a line break, then the library's bytes,
        // which have no line break of their own.
        QTRY_COMPARE(read(bundle + u"/started.txt"_s),
                     QFile::encodeName(program) + "\nnew library");
        QCOMPARE(read(program), newProgram);
        QVERIFY(QFileInfo(program).isExecutable());
        QCOMPARE(read(bundle + u"/data/kept.txt"_s), QByteArray("not in the new build"));
        QVERIFY(!QFileInfo::exists(bundle + u"/Kestrivel-48"_s));
    }
};

QTEST_GUILESS_MAIN(UpdateInstallTest)
#include "tst_update_install.moc"
