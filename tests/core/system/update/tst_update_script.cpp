/*
 * Checks the text of the two update scripts and the commands built around them. The plain script
 * functions are compared with a complete expected text, while the installer functions get paths
 * full of awkward characters. The two systems are checked differently: on Windows the paths must
 * travel in environment variables, on Linux they stand quoted inside the script. Neither script is
 * run as a whole; only the Linux copy line reaches a real shell, with a harmless command in place
 * of the copy.
 */
#include "core/system/update_installer.h"
#include "core/system/update_script_linux.h"
#include "core/system/update_script_win.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The installer scripts as text, and the commands that run them.
class UpdateScriptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The whole text is compared, so a lost "\r" or a changed switch fails. The script names its
    // folders only through variables such as %KESTRIVEL_UPDATE_SOURCE%; the real paths come back
    // separately in the environment list.
    void windowsScriptIsTheSevenLines()
    {
        const auto script = windowsUpdateScript(4242, "C:\\Temp\\kestrivel_update\\build_48\\Kestrivel-48",
                                                "C:\\Program Files\\Kestrivel",
                                                "C:\\Program Files\\Kestrivel\\Kestrivel.exe");
        const std::string expected =
            "@echo off\r\n"
            "set P=4242\r\n"
            ":wait\r\n"
            "tasklist /FI \"PID eq %P%\" 2>nul | find \"%P%\" >nul && (timeout /t 1 /nobreak >nul & goto wait)\r\n"
            "robocopy \"%KESTRIVEL_UPDATE_SOURCE%\" \"%KESTRIVEL_UPDATE_TARGET%\" /E /R:3 /W:1 /NFL /NDL /NJH /NJS "
            "/NP >nul\r\n"
            "start \"\" \"%KESTRIVEL_UPDATE_PROGRAM%\"\r\n"
            "exit\r\n";
        QCOMPARE(script.text, expected);
        // A vector compares in order, so the three pairs must also come back as source, target,
        // program.
        const std::vector<std::pair<std::string, std::string>> environment = {
            {"KESTRIVEL_UPDATE_SOURCE", "C:\\Temp\\kestrivel_update\\build_48\\Kestrivel-48"},
            {"KESTRIVEL_UPDATE_TARGET", "C:\\Program Files\\Kestrivel"},
            {"KESTRIVEL_UPDATE_PROGRAM", "C:\\Program Files\\Kestrivel\\Kestrivel.exe"},
        };
        QVERIFY(script.environment == environment);
    }

    // cmd would read non-ASCII bytes of the file in the console code page; the paths must bypass it.
    void windowsInstallerKeepsNonAsciiPathsOutOfTheScript()
    {
        // The percent sign and the ampersand mean something to cmd, the letters lie outside ASCII,
        // and the slashes are Qt's. The variables and the argument must carry the same path with
        // backslashes.
        const QString user = u"C:/Users/Jürgen 山田 100%&co"_s;
        const auto installer = windowsUpdateInstaller(77, user + u"/Temp/kestrivel_update/build_48"_s,
                                                      user + u"/Apps/Kestrivel/Kestrivel.exe"_s,
                                                      user + u"/Temp/kestrivel_update"_s);
        // Plain char may be signed, and then a byte such as 0xC3 would be negative and pass the
        // comparison; the cast to uchar makes it 195, which fails as it should.
        for (const char c : installer.script)
            QVERIFY2(uchar(c) < 0x80, "the batch file must be plain ASCII");
        QVERIFY(installer.script.contains("set P=77\r\n"));

        const QString native = u"C:\\Users\\Jürgen 山田 100%&co"_s;
        QCOMPARE(installer.scriptPath, user + u"/Temp/kestrivel_update/apply_update.bat"_s);
        QCOMPARE(installer.program, u"cmd"_s);
        QCOMPARE(installer.arguments,
                 QStringList({u"/c"_s,
                              native + u"\\Temp\\kestrivel_update\\apply_update.bat"_s}));
        // The target is not passed in: it is the folder of the program's path, here Apps\Kestrivel
        // for Apps\Kestrivel\Kestrivel.exe.
        QCOMPARE(installer.environment,
                 QStringList({u"KESTRIVEL_UPDATE_SOURCE="_s + native
                                  + u"\\Temp\\kestrivel_update\\build_48"_s,
                              u"KESTRIVEL_UPDATE_TARGET="_s + native + u"\\Apps\\Kestrivel"_s,
                              u"KESTRIVEL_UPDATE_PROGRAM="_s + native
                                  + u"\\Apps\\Kestrivel\\Kestrivel.exe"_s}));
    }

    void linuxScriptText()
    {
        const std::string script = linuxUpdateScript(4242, "/tmp/kestrivel_update/build_48", "/opt/Kestrivel",
                                                     "/opt/Kestrivel/Kestrivel");
        // The copy loop gives up after the fourth failure: n becomes 1, 2 and 3 with a second's
        // sleep after each, then 4, which is greater than 3 and breaks. The program is started
        // after the loop either way.
        const std::string expected =
            "#!/bin/sh\n"
            "P=4242\n"
            "while kill -0 \"$P\" 2>/dev/null; do sleep 1; done\n"
            "n=0; until cp -Rf -- '/tmp/kestrivel_update/build_48/.' '/opt/Kestrivel/' >/dev/null 2>&1; do "
            "n=$((n+1)); [ \"$n\" -gt 3 ] && break; sleep 1; done\n"
            "'/opt/Kestrivel/Kestrivel' >/dev/null 2>&1 &\n"
            "exit 0\n";
        QCOMPARE(script, expected);
    }

    // Whatever a path holds, the shell must see it as one literal word.
    void linuxScriptQuotesEveryPathCharacter_data()
    {
        QTest::addColumn<QString>("name");
        // The rows differ in what they break: encoding, the closing of a single-quoted word, and
        // expansion, where an unquoted name would run touch or split at the spaces.
        QTest::newRow("non-ASCII") << u"Kestrivel Über 山田"_s;
        QTest::newRow("single quote") << u"it's here"_s;
        QTest::newRow("shell syntax") << u"$(touch pwned) `x` \"q\" ; & | *"_s;
    }

    void linuxScriptQuotesEveryPathCharacter()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(name);
        // The script is only read here, never started, so process id 1 and folders that do not
        // exist do no harm.
        const auto installer = linuxUpdateInstaller(1, folder + u"/new"_s,
                                                    folder + u"/Kestrivel"_s, dir.path());
        QCOMPARE(installer.program, u"/bin/sh"_s);
        QCOMPARE(installer.arguments, QStringList{dir.filePath(u"apply_update.sh"_s)});
        QVERIFY(installer.environment.isEmpty());

        // The copy line, run on its own, must name exactly these folders.
        const QList<QByteArray> lines = installer.script.split('\n');
        // Index 3 follows the shebang, the P= line and the wait loop. If the script were shorter,
        // value() would give an empty array and the next check would fail instead of reading out
        // of range.
        const QByteArray copyLine = lines.value(3);
        QVERIFY(copyLine.startsWith("n=0; until cp "));
        QByteArray probe = copyLine;
        // With printf in place of cp, the shell prints each word it parsed on a line of its own.
        // printf succeeds, so the until loop ends at its first try; the redirection has to go or
        // nothing would be printed.
        probe.replace("cp -Rf -- ", "printf '%s\\n' ").replace(" >/dev/null 2>&1", "");
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        sh.start(u"/bin/sh"_s, {u"-c"_s, QString::fromUtf8(probe)});
        QVERIFY(sh.waitForFinished(5000));
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()),
                 folder + u"/new/.\n"_s + folder + u"/\n"_s);
        // The shell ran with this folder as its working directory, so a touch that escaped the
        // quotes would have left its file here.
        QVERIFY(!QFile::exists(dir.filePath(u"pwned"_s)));
    }
};

QTEST_GUILESS_MAIN(UpdateScriptTest)
#include "tst_update_script.moc"
