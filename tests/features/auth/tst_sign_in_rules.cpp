// The sign-in screens' text rules: phone numbers as the service gets them, codes picked off the clipboard, link
// codes as typed, and the browser countdown.
#include "sign_in_rules.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Qt Test runs each private slot once for every row of the slot of the same name ending in _data.
// A QFETCH must repeat the column's name and type exactly, since both are matched only at run
// time. The rows need no window, service or shared state, so a case can be added or moved freely.
class SignInRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phoneNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("dial");
        QTest::addColumn<QString>("national");
        const QString n = u"3001234567"_s; // ten national digits
        QTest::newRow("trunk zero") << u"0"_s + n << u"+92"_s << n;
        QTest::newRow("trunk zero, blanks") << u"0300 123 4567"_s << u"+92"_s << n;
        QTest::newRow("plus and dial code") << u"+92"_s + n << u"+92"_s << n;
        QTest::newRow("plus, dial code, blanks") << u" +92 300 1234567"_s << u"+92"_s << n;
        QTest::newRow("00 and dial code") << u"0092"_s + n << u"+92"_s << n;
        QTest::newRow("dial code without prefix, 12 digits") << u"92"_s + n << u"+92"_s << n;
        // Without + or 00, a leading 92 may be the dial code or part of the national number, and
        // length decides: seven and ten digits stay whole, while eleven lose the 92 and leave
        // nine.
        QTest::newRow("dial code without prefix, 7 digits") << u"9212345"_s << u"+92"_s << u"9212345"_s;
        QTest::newRow("dial code without prefix, 10 digits") << u"9230012345"_s << u"+92"_s << u"9230012345"_s;
        QTest::newRow("dial code without prefix, 11 digits") << u"92300123456"_s << u"+92"_s << u"300123456"_s;
        // The same lengths hold for a one-digit dial code: eleven digits lose the 1 and leave ten,
        // seven keep it.
        QTest::newRow("US 11 digits") << u"15550000001"_s << u"+1"_s << u"5550000001"_s;
        QTest::newRow("US 7 digits") << u"1555000"_s << u"+1"_s << u"1555000"_s;
        QTest::newRow("US with plus") << u"+1 555 000 0001"_s << u"+1"_s << u"5550000001"_s;
        QTest::newRow("foreign prefix keeps the country") << u"+44 7700 900123"_s << u"+92"_s << u"447700900123"_s;
        // With every zero dropped nothing is left, so the full number expected is the bare dial
        // code.
        QTest::newRow("zeros only") << u"00000"_s << u"+92"_s << QString();
        QTest::newRow("empty") << QString() << u"+92"_s << QString();
    }

    // The national part drops prefixes and dial codes only where the number shows them; the full number is the
    // chosen dial code and that part.
    void phoneNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, dial);
        QFETCH(QString, national);
        QCOMPARE(SignInRules::nationalNumber(typed, dial), national);
        QCOMPARE(SignInRules::fullNumber(typed, dial), dial + national);
    }

    void clipboardCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("six digits") << u"Your code is 123456."_s << u"123456"_s;
        // A run must be exactly six digits long; the first six of a longer run don't count.
        QTest::newRow("seven digits") << u"1234567"_s << QString();
        // A run of the wrong length is passed over and the search goes on behind it.
        QTest::newRow("five, blank, six") << u"12345 654321"_s << u"654321"_s;
        QTest::newRow("two runs of six") << u"111111 and 222222"_s << u"111111"_s;
        QTest::newRow("run glued to letters") << u"code:482913!"_s << u"482913"_s;
        // Any other character ends a run, so three and three are not joined to six.
        QTest::newRow("digits split by a dash") << u"123-456"_s << QString();
        QTest::newRow("no text") << QString() << QString();
    }

    void clipboardCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(SignInRules::clipboardCode(text), code);
    }

    void linkCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("normal");
        QTest::newRow("lower case") << u"abcd1234"_s << u"ABCD-1234"_s << u"ABCD1234"_s;
        QTest::newRow("blanks and dashes") << u"ab-cd 12 34"_s << u"ABCD-1234"_s << u"ABCD1234"_s;
        QTest::newRow("three") << u"ABC"_s << u"ABC"_s << u"ABC"_s;
        // The dash comes only with the fifth character. Deleting the E of ABCD-E leaves ABCD-,
        // which turns into ABCD, so no dash is left hanging at the end.
        QTest::newRow("four") << u"abcd"_s << u"ABCD"_s << u"ABCD"_s;
        QTest::newRow("five") << u"ABCDE"_s << u"ABCD-E"_s << u"ABCDE"_s;
        // The shown form stops at eight characters, but the normal form keeps the ninth.
        QTest::newRow("pasted nine") << u"ABCD12345"_s << u"ABCD-1234"_s << u"ABCD12345"_s;
        QTest::newRow("already shown") << u"ABCD-1234"_s << u"ABCD-1234"_s << u"ABCD1234"_s;
        QTest::newRow("trailing dash removed") << u"ABCD-"_s << u"ABCD"_s << u"ABCD"_s;
    }

    void linkCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, normal);
        QCOMPARE(SignInRules::formatLinkCode(typed), shown);
        QCOMPARE(SignInRules::normalLinkCode(typed), normal);
        // Applying the rule again changes nothing: each edit of the field runs it on what it shows.
        QCOMPARE(SignInRules::formatLinkCode(shown), shown);
    }

    void minutesSeconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // Seconds are padded to two digits, minutes are not: 61 is one minute and one second,
        // hence 1:01.
        QTest::newRow("300") << 300 << u"5:00"_s;
        QTest::newRow("59") << 59 << u"0:59"_s;
        QTest::newRow("61") << 61 << u"1:01"_s;
        QTest::newRow("0") << 0 << u"0:00"_s;
        // A countdown past its end stays at zero and shows no minus sign.
        QTest::newRow("negative") << -5 << u"0:00"_s;
    }

    void minutesSeconds()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(SignInRules::minutesSeconds(seconds), text);
    }
};

// This main creates a QCoreApplication, enough for plain text rules, so the test runs without a
// display.
QTEST_GUILESS_MAIN(SignInRulesTest)
#include "tst_sign_in_rules.moc"
