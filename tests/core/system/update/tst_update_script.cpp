#include "core/system/update_installer.h"
#include "core/system/update_script_linux.h"
#include "core/system/update_script_win.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The installer scripts as text, and the commands that run them.
class UpdateScriptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        const QString user = QStringLiteral("C:/Users/Jürgen 山田 100%&co");
        const auto installer = windowsUpdateInstaller(77, user + QStringLiteral("/Temp/kestrivel_update/build_48"),
                                                      user + QStringLiteral("/Apps/Kestrivel/Kestrivel.exe"),
                                                      user + QStringLiteral("/Temp/kestrivel_update"));
        for (const char c : installer.script)
            QVERIFY2(uchar(c) < 0x80, "the batch file must be plain ASCII");
        QVERIFY(installer.script.contains("set P=77\r\n"));

        const QString native = QStringLiteral("C:\\Users\\Jürgen 山田 100%&co");
        QCOMPARE(installer.scriptPath, user + QStringLiteral("/Temp/kestrivel_update/apply_update.bat"));
        QCOMPARE(installer.program, QStringLiteral("cmd"));
        QCOMPARE(installer.arguments,
                 QStringList({QStringLiteral("/c"),
                              native + QStringLiteral("\\Temp\\kestrivel_update\\apply_update.bat")}));
        QCOMPARE(installer.environment,
                 QStringList({QStringLiteral("KESTRIVEL_UPDATE_SOURCE=") + native
                                  + QStringLiteral("\\Temp\\kestrivel_update\\build_48"),
                              QStringLiteral("KESTRIVEL_UPDATE_TARGET=") + native + QStringLiteral("\\Apps\\Kestrivel"),
                              QStringLiteral("KESTRIVEL_UPDATE_PROGRAM=") + native
                                  + QStringLiteral("\\Apps\\Kestrivel\\Kestrivel.exe")}));
    }

    void linuxScriptText()
    {
        const std::string script = linuxUpdateScript(4242, "/tmp/kestrivel_update/build_48", "/opt/Kestrivel",
                                                     "/opt/Kestrivel/Kestrivel");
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
        QTest::newRow("non-ASCII") << QStringLiteral("Kestrivel Über 山田");
        QTest::newRow("single quote") << QStringLiteral("it's here");
        QTest::newRow("shell syntax") << QStringLiteral("$(touch pwned) `x` \"q\" ; & | *");
    }

    void linuxScriptQuotesEveryPathCharacter()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(name);
        const auto installer = linuxUpdateInstaller(1, folder + QStringLiteral("/new"),
                                                    folder + QStringLiteral("/Kestrivel"), dir.path());
        QCOMPARE(installer.program, QStringLiteral("/bin/sh"));
        QCOMPARE(installer.arguments, QStringList{dir.filePath(QStringLiteral("apply_update.sh"))});
        QVERIFY(installer.environment.isEmpty());

        // The copy line, run on its own, must name exactly these folders.
        const QList<QByteArray> lines = installer.script.split('\n');
        const QByteArray copyLine = lines.value(3);
        QVERIFY(copyLine.startsWith("n=0; until cp "));
        QByteArray probe = copyLine;
        probe.replace("cp -Rf -- ", "printf '%s\\n' ").replace(" >/dev/null 2>&1", "");
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(probe)});
        QVERIFY(sh.waitForFinished(5000));
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()),
                 folder + QStringLiteral("/new/.\n") + folder + QStringLiteral("/\n"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    }
};

QTEST_GUILESS_MAIN(UpdateScriptTest)
#include "tst_update_script.moc"
