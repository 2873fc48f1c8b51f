/*
 * Checks the text built for registering the link scheme and the start at login: registry scripts
 * and command arguments for Windows, desktop entries for Linux. The tests only compare returned
 * strings and lists; they import no script and run no command. Most cases turn on quoting, since a
 * program path passes through one or more layers that give some characters a meaning.
 */
#include "core/system/protocol_registration.h"
#include "core/system/win_reg_script.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class ProtocolRegistrationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void regScriptIsExact()
    {
        // The path is quoted inside a value that is itself quoted, so in the script each inner
        // quote becomes \" and each backslash is doubled: C:\Program Files turns into C:\\Program
        // Files. Lines end in CRLF.
        const std::string script = winreg::protocolScript("C:\\Program Files\\Kestrivel\\Kestrivel.exe");
        const std::string expected =
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Classes\\kestrivel]\r\n"
            "@=\"URL:Kestrivel\"\r\n"
            "\"URL Protocol\"=\"\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Classes\\kestrivel\\shell\\open\\command]\r\n"
            "@=\"\\\"C:\\\\Program Files\\\\Kestrivel\\\\Kestrivel.exe\\\" \\\"%1\\\"\"\r\n";
        QCOMPARE(QByteArray::fromStdString(script), QByteArray::fromStdString(expected));
    }

    // reg import reads REGEDIT4 in the ANSI code page: a non-ASCII path goes out as version 5 UTF-16LE instead.
    void regScriptForNonAsciiPath()
    {
        // The path is UTF-8. The emoji lies above U+FFFF, so it takes two UTF-16 units and shows
        // that surrogate pairs are written correctly.
        const std::string path = "C:\\Users\\Zo\xc3\xab\\K\xf0\x9f\x98\x80.exe";
        const std::string bytes = winreg::protocolScript(path);
        QVERIFY(bytes.size() > 2);
        QCOMPARE(QByteArray::fromStdString(bytes.substr(0, 2)), QByteArray("\xff\xfe"));
        // Skips the two-byte order mark and halves the remaining byte count to get UTF-16 units.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.data() + 2), qsizetype(bytes.size() - 2) / 2);
        QVERIFY(text.startsWith(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER"_s));
        QVERIFY(text.endsWith(u"@=\"\\\"C:\\\\Users\\\\Zo\u00eb\\\\K\U0001F600.exe\\\" \\\"%1\\\"\"\r\n"_s));
        QCOMPARE(winreg::protocolScriptText(path, "REGEDIT4").substr(0, 8), std::string("REGEDIT4"));
    }

    void regArguments()
    {
        const auto import = winreg::importArguments("C:\\Temp\\kestrivel_protocol.reg");
        QCOMPARE(import, (std::vector<std::string>{"import", "C:\\Temp\\kestrivel_protocol.reg"}));
        // The quotes are part of the stored value, so a path with spaces stays one program name at
        // login. The /f switch overwrites an existing value without asking.
        const auto run = winreg::runValueArguments("C:\\Apps\\Kestrivel.exe");
        QCOMPARE(run, (std::vector<std::string>{"add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
                                                "Kestrivel", "/t", "REG_SZ", "/d", "\"C:\\Apps\\Kestrivel.exe\"", "/f"}));
        QCOMPARE(winreg::toBackslashes("C:/Apps/Kestrivel.exe"), std::string("C:\\Apps\\Kestrivel.exe"));
    }

    // The path is wrapped in quotes, with a backslash put before each quote, dollar, back-quote
    // and backslash. A percent sign is doubled instead, because a single one starts a field code
    // in an Exec line: z\%/K becomes z\\%%/K.
    void desktopEntries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/kestrivel/Kestrivel" << "\"/opt/kestrivel/Kestrivel\"";
        QTest::newRow("space") << "/home/a b/Kestrivel" << "\"/home/a b/Kestrivel\"";
        // A path must not turn into a command: quotes, dollars, back-quotes and percent signs are escaped.
        QTest::newRow("shell characters") << "/tmp/$(x)`y`\"z\\%/K" << "\"/tmp/\\$(x)\\`y\\`\\\"z\\\\%%/K\"";
    }

    void desktopEntries()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(xdgentry::quoteExec(path), exec);
        const QString handler = xdgentry::schemeHandlerEntry(path);
        // The %u stands outside the quotes, where the desktop puts the opened link in its place.
        // The autostart entry gets no link, so its line ends right after the path.
        QVERIFY(handler.contains(u"\nExec="_s + exec + u" %u\n"_s));
        QVERIFY(handler.contains(u"\nMimeType=x-scheme-handler/kestrivel;\n"_s));
        const QString autostart = xdgentry::autostartEntry(path);
        QVERIFY(autostart.contains(u"\nExec="_s + exec + u'\n'));
    }
};

QTEST_GUILESS_MAIN(ProtocolRegistrationTest)
#include "tst_protocol_registration.moc"
