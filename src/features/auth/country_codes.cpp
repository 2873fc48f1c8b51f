#include "country_codes.h"

namespace {

QString flagOf(const char (&iso)[3])
{
    const char32_t points[2] = {char32_t(0x1F1E6 + (iso[0] - 'A')), char32_t(0x1F1E6 + (iso[1] - 'A'))};
    return QString::fromUcs4(points, 2);
}

}

const QList<CountryRow> &countryCodes()
{
    static const QList<CountryRow> rows{
        {flagOf("PK"), QStringLiteral("Pakistan"), QStringLiteral("+92")},
        {flagOf("US"), QStringLiteral("United States"), QStringLiteral("+1")},
        {flagOf("GB"), QStringLiteral("United Kingdom"), QStringLiteral("+44")},
        {flagOf("AE"), QStringLiteral("United Arab Emirates"), QStringLiteral("+971")},
        {flagOf("SA"), QStringLiteral("Saudi Arabia"), QStringLiteral("+966")},
        {flagOf("IN"), QStringLiteral("India"), QStringLiteral("+91")},
        {flagOf("CA"), QStringLiteral("Canada"), QStringLiteral("+1")},
        {flagOf("AU"), QStringLiteral("Australia"), QStringLiteral("+61")},
        {flagOf("DE"), QStringLiteral("Germany"), QStringLiteral("+49")},
        {flagOf("FR"), QStringLiteral("France"), QStringLiteral("+33")},
        {flagOf("IT"), QStringLiteral("Italy"), QStringLiteral("+39")},
        {flagOf("TR"), QStringLiteral("Turkey"), QStringLiteral("+90")},
        {flagOf("BR"), QStringLiteral("Brazil"), QStringLiteral("+55")},
        {flagOf("RU"), QStringLiteral("Russia"), QStringLiteral("+7")},
        {flagOf("CN"), QStringLiteral("China"), QStringLiteral("+86")},
        {flagOf("JP"), QStringLiteral("Japan"), QStringLiteral("+81")},
        {flagOf("KR"), QStringLiteral("South Korea"), QStringLiteral("+82")},
        {flagOf("BD"), QStringLiteral("Bangladesh"), QStringLiteral("+880")},
        {flagOf("MY"), QStringLiteral("Malaysia"), QStringLiteral("+60")},
        {flagOf("ID"), QStringLiteral("Indonesia"), QStringLiteral("+62")},
        {flagOf("EG"), QStringLiteral("Egypt"), QStringLiteral("+20")},
        {flagOf("NG"), QStringLiteral("Nigeria"), QStringLiteral("+234")},
        {flagOf("PH"), QStringLiteral("Philippines"), QStringLiteral("+63")},
        {flagOf("SG"), QStringLiteral("Singapore"), QStringLiteral("+65")},
        {flagOf("NL"), QStringLiteral("Netherlands"), QStringLiteral("+31")},
        {flagOf("ES"), QStringLiteral("Spain"), QStringLiteral("+34")},
        {flagOf("QA"), QStringLiteral("Qatar"), QStringLiteral("+974")},
        {flagOf("OM"), QStringLiteral("Oman"), QStringLiteral("+968")},
        {flagOf("KW"), QStringLiteral("Kuwait"), QStringLiteral("+965")},
        {flagOf("BH"), QStringLiteral("Bahrain"), QStringLiteral("+973")},
    };
    return rows;
}

QString isoOf(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    if (points.size() != 2)
        return text;
    QString letters;
    for (uint p : points) {
        if (p < 0x1F1E6 || p > 0x1F1FF)
            return text;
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
        if (q.isEmpty() || rows[i].name.toLower().contains(lower) || rows[i].dial.contains(q))
            hits.append(i);
    }
    return hits;
}
