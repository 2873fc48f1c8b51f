/*
 * Holds the country table and the two lookups over it. flagOf turns the two-letter codes into flag
 * emoji while the table is built, and isoOf reverses that, so a row stores no separate code.
 * filterCountries returns positions in the table rather than copies of rows.
 */
#include "country_codes.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The array reference admits only a two-letter literal with its terminator; both letters must be
// capitals A to Z.
QString flagOf(const char (&iso)[3])
{
    // 0x1F1E6 is the regional indicator for A. In "PK", P is 15 letters on and gives 0x1F1F5, K is
    // 10 on and gives 0x1F1F0.
    const char32_t points[2] = {char32_t(0x1F1E6 + (iso[0] - 'A')), char32_t(0x1F1E6 + (iso[1] - 'A'))};
    return QString::fromUcs4(points, 2);
}

}

const QList<CountryRow> &countryCodes()
{
    // Built on the first call and then shared. Order matters: the first row is the default. Dial
    // codes are not unique, as the United States and Canada share +1.
    static const QList<CountryRow> rows{
        {flagOf("PK"), u"Pakistan"_s, u"+92"_s},
        {flagOf("US"), u"United States"_s, u"+1"_s},
        {flagOf("GB"), u"United Kingdom"_s, u"+44"_s},
        {flagOf("AE"), u"United Arab Emirates"_s, u"+971"_s},
        {flagOf("SA"), u"Saudi Arabia"_s, u"+966"_s},
        {flagOf("IN"), u"India"_s, u"+91"_s},
        {flagOf("CA"), u"Canada"_s, u"+1"_s},
        {flagOf("AU"), u"Australia"_s, u"+61"_s},
        {flagOf("DE"), u"Germany"_s, u"+49"_s},
        {flagOf("FR"), u"France"_s, u"+33"_s},
        {flagOf("IT"), u"Italy"_s, u"+39"_s},
        {flagOf("TR"), u"Turkey"_s, u"+90"_s},
        {flagOf("BR"), u"Brazil"_s, u"+55"_s},
        {flagOf("RU"), u"Russia"_s, u"+7"_s},
        {flagOf("CN"), u"China"_s, u"+86"_s},
        {flagOf("JP"), u"Japan"_s, u"+81"_s},
        {flagOf("KR"), u"South Korea"_s, u"+82"_s},
        {flagOf("BD"), u"Bangladesh"_s, u"+880"_s},
        {flagOf("MY"), u"Malaysia"_s, u"+60"_s},
        {flagOf("ID"), u"Indonesia"_s, u"+62"_s},
        {flagOf("EG"), u"Egypt"_s, u"+20"_s},
        {flagOf("NG"), u"Nigeria"_s, u"+234"_s},
        {flagOf("PH"), u"Philippines"_s, u"+63"_s},
        {flagOf("SG"), u"Singapore"_s, u"+65"_s},
        {flagOf("NL"), u"Netherlands"_s, u"+31"_s},
        {flagOf("ES"), u"Spain"_s, u"+34"_s},
        {flagOf("QA"), u"Qatar"_s, u"+974"_s},
        {flagOf("OM"), u"Oman"_s, u"+968"_s},
        {flagOf("KW"), u"Kuwait"_s, u"+965"_s},
        {flagOf("BH"), u"Bahrain"_s, u"+973"_s},
    };
    return rows;
}

QString isoOf(const QString &text)
{
    // Each indicator takes two UTF-16 units in a QString, so a flag has size 4 there but 2 code
    // points here.
    const QList<uint> points = text.toUcs4();
    if (points.size() != 2)
        return text;
    QString letters;
    for (uint p : points) {
        if (p < 0x1F1E6 || p > 0x1F1FF)
            return text;
        // 0x1F1A5 is 0x1F1E6 less the code of 'A' (0x41), so 0x1F1F5 becomes 0x50, the letter P.
        letters.append(QChar(char16_t(p - 0x1F1A5)));
    }
    return letters;
}

QList<int> filterCountries(const QString &query)
{
    const QString q = query.trimmed();
    const QString lower = q.toLower();
    QList<int> hits;
    const QList<CountryRow> &rows = countryCodes();
    for (int i = 0; i < rows.size(); ++i) {
        // "+1" finds the United States and Canada, while "1" also finds India through +91.
        if (q.isEmpty() || rows[i].name.toLower().contains(lower) || rows[i].dial.contains(q))
            hits.append(i);
    }
    return hits;
}
