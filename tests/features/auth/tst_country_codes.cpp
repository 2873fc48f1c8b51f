// The country table, the ISO letters of a flag and the dialog's search.
#include "country_codes.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// Builds a flag emoji from two capital letters, each mapped to a regional indicator by its
// distance from A. For P and K the distances are 15 and 10, giving U+1F1F5 and U+1F1F0. Letters
// outside A to Z would land outside the indicators.
QString flag(char a, char b)
{
    const char32_t points[2] = {char32_t(0x1F1E6 + (a - 'A')), char32_t(0x1F1E6 + (b - 'A'))};
    // Both code points lie above U+FFFF and take two UTF-16 units each, so the string's size is 4
    // and left(2) cuts out exactly one indicator.
    return QString::fromUcs4(points, 2);
}

// Turns the table indices that filterCountries() returns into names, keeping their order, so the
// rows below check the order of the results as well.
QStringList names(const QList<int> &indices)
{
    QStringList out;
    for (int i : indices)
        out << countryCodes().at(i).name;
    return out;
}
}

class CountryCodesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void table();
    void iso_data();
    void iso();
    void filter_data();
    void filter();
};

void CountryCodesTest::table()
{
    const QList<CountryRow> &rows = countryCodes();
    QCOMPARE(rows.size(), 30);
    QCOMPARE(rows.first().name, u"Pakistan"_s);
    QCOMPARE(rows.first().dial, u"+92"_s);
    QCOMPARE(rows.first().flag, flag('P', 'K'));
    QCOMPARE(rows.last().name, u"Bahrain"_s);
    QCOMPARE(isoOf(rows.last().flag), u"BH"_s);
    // Two rows share +1, so a dial code alone does not identify a country.
    int plusOne = 0;
    for (const CountryRow &row : rows) {
        // At least one digit must follow the plus sign; the loop below then checks every character
        // after it.
        QVERIFY2(row.dial.size() >= 2 && row.dial.startsWith(u'+'), qPrintable(row.name));
        for (qsizetype i = 1; i < row.dial.size(); ++i)
            QVERIFY2(row.dial.at(i).isDigit(), qPrintable(row.name));
        // A flag that isoOf() failed to recognise would come back unchanged with its 4 units, so a
        // size of 2 shows it was converted.
        QCOMPARE(isoOf(row.flag).size(), 2);
        plusOne += row.dial == u"+1"_s;
    }
    QCOMPARE(plusOne, 2);
}

void CountryCodesTest::iso_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Pakistan flag") << flag('P', 'K') << u"PK"_s;
    QTest::newRow("United Kingdom flag") << flag('G', 'B') << u"GB"_s;
    // Offsets 0 and 25: both ends of the range count as indicators.
    QTest::newRow("A and Z at the range's ends") << flag('A', 'Z') << u"AZ"_s;
    QTest::newRow("plain letters unchanged") << u"PK"_s << u"PK"_s;
    QTest::newRow("single indicator unchanged") << flag('P', 'K').left(2) << flag('P', 'K').left(2);
    // Six units: a valid pair at the front is not enough, the text must be exactly one flag.
    QTest::newRow("three indicators unchanged") << flag('P', 'K') + flag('G', 'B').left(2)
                                                << flag('P', 'K') + flag('G', 'B').left(2);
    QTest::newRow("indicator and a letter unchanged") << flag('P', 'K').left(2) + u"K"_s
                                                      << flag('P', 'K').left(2) + u"K"_s;
    // U+1F1E5 and U+1F200 lie just outside the indicators.
    QTest::newRow("below the range") << QString::fromUcs4(U"\U0001F1E5\U0001F1E6", 2)
                                     << QString::fromUcs4(U"\U0001F1E5\U0001F1E6", 2);
    QTest::newRow("above the range") << QString::fromUcs4(U"\U0001F1E6\U0001F200", 2)
                                     << QString::fromUcs4(U"\U0001F1E6\U0001F200", 2);
    QTest::newRow("empty") << QString() << QString();
}

void CountryCodesTest::iso()
{
    QFETCH(QString, text);
    QTEST(isoOf(text), "expected");
}

void CountryCodesTest::filter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QStringList all;
    // Taken from the table itself, so these rows need no edit when a country is added or moved.
    for (const CountryRow &row : countryCodes())
        all << row.name;
    QTest::newRow("empty: all in table order") << QString() << all;
    QTest::newRow("blanks only: all") << u"   \t"_s << all;
    QTest::newRow("united, in table order")
        << u"united"_s << QStringList{u"United States"_s, u"United Kingdom"_s, u"United Arab Emirates"_s};
    QTest::newRow("case ignored in names") << u"UNITED k"_s << QStringList{u"United Kingdom"_s};
    QTest::newRow("inside a name") << u"king"_s << QStringList{u"United Kingdom"_s};
    QTest::newRow("trimmed") << u"  japan "_s << QStringList{u"Japan"_s};
    QTest::newRow("+1: both rows") << u"+1"_s << QStringList{u"United States"_s, u"Canada"_s};
    // A digit matches anywhere in the dial code, as in +971, +91 and +31, not just at its start.
    QTest::newRow("1: every dial with a 1")
        << u"1"_s
        << QStringList{u"United States"_s, u"United Arab Emirates"_s, u"India"_s, u"Canada"_s, u"Australia"_s,
                       u"Japan"_s, u"Netherlands"_s};
    // The plus sign occurs only at the front of a dial code, so typing it limits the match to
    // codes that begin with 9.
    QTest::newRow("+9 finds dial codes")
        << u"+9"_s
        << QStringList{u"Pakistan"_s, u"United Arab Emirates"_s, u"Saudi Arabia"_s, u"India"_s, u"Turkey"_s,
                       u"Qatar"_s, u"Oman"_s, u"Kuwait"_s, u"Bahrain"_s};
    QTest::newRow("97 finds dial codes")
        << u"97"_s << QStringList{u"United Arab Emirates"_s, u"Qatar"_s, u"Bahrain"_s};
    QTest::newRow("no match") << u"atlantis"_s << QStringList{};
    // Only blanks at the ends are trimmed; the one inside stays and matches no dial code.
    QTest::newRow("dial as typed: no lower-casing trick") << u"+ 9"_s << QStringList{};
}

void CountryCodesTest::filter()
{
    QFETCH(QString, query);
    QTEST(names(filterCountries(query)), "expected");
}

// Table lookups and string work need no event loop, so no application object is created.
QTEST_APPLESS_MAIN(CountryCodesTest)
#include "tst_country_codes.moc"
