#include "people_rules.h"

#include <QHash>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

QString PeopleRules::listState(bool loading, int allCount, int shownCount)
{
    if (loading && allCount == 0)
        return u"skeleton"_s;
    return shownCount > 0 ? u"rows"_s : u"empty"_s;
}

bool PeopleRules::searchable(const QString &text)
{
    return text.trimmed().size() >= searchFrom;
}

QString PeopleRules::emptyText(const QString &text, bool searching)
{
    if (!searchable(text))
        return u"Type to find people"_s;
    if (searching)
        return {};
    return u"No one found"_s;
}

QString PeopleRules::phoneDigits(const QString &entry)
{
    QString digits;
    for (const QChar c : entry) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    return digits.mid(zeros);
}

std::optional<QString> PeopleRules::fullPhone(const QString &dial, const QString &entry)
{
    const QString digits = phoneDigits(entry);
    if (digits.size() < phoneDigitsAtLeast)
        return std::nullopt;
    return dial + digits;
}

QString PeopleRules::profileLink(const QString &webHost, const QString &username)
{
    // The characters a URI component keeps as they are.
    const QByteArray name = QUrl::toPercentEncoding(username.trimmed(), "!'()*");
    return u"https://"_s + webHost + u"/s/"_s + QString::fromLatin1(name);
}

QString PeopleRules::pastePrefill(const QString &clipboard)
{
    if (!clipboard.contains(u"kestrivel"_s, Qt::CaseSensitive))
        return {};
    return clipboard.trimmed();
}

QString PeopleRules::countryItem(const QVariantMap &row)
{
    return row.value(u"flag"_s).toString() + u"  "_s + row.value(u"name"_s).toString() + u"  "_s
        + row.value(u"dial"_s).toString();
}

QString PeopleRules::glyphPath(const QString &name)
{
    static const QHash<QString, QString> paths = {
        {u"search"_s, u"M10.5 4a6.5 6.5 0 1 0 0 13a6.5 6.5 0 0 0 0-13zM15.5 15.5L20 20"_s},
        {u"personPlus"_s, u"M9 11a4 4 0 1 0 0-8a4 4 0 0 0 0 8zM2 21a7 7 0 0 1 14 0zM19 8v6M16 11h6"_s},
        {u"refresh"_s, u"M20 12a8 8 0 1 1-2.3-5.7M20 4v5h-5"_s},
        {u"info"_s, u"M12 3a9 9 0 1 0 0 18a9 9 0 0 0 0-18zM12 11v6M12 7.5v.5"_s},
        {u"phone"_s, u"M6.6 2.5l3 .5l1.4 4.2l-2.2 1.6a12 12 0 0 0 6.4 6.4l1.6-2.2l4.2 1.4l.5 3"
                     u"a2.5 2.5 0 0 1-2.6 2.6A17 17 0 0 1 4 4.1A2.5 2.5 0 0 1 6.6 2.5z"_s},
        {u"missed"_s, u"M3 8l6 6l4-4l6 6M15 16h4v-4"_s},
        {u"outgoing"_s, u"M5 19L19 5M10 5h9v9"_s},
        {u"incoming"_s, u"M19 5L5 19M5 10v9h9"_s},
        {u"sealBody"_s, u"M12 2l2.4 1.8l3-.2l.9 2.9l2.5 1.7l-1 2.8l1 2.8l-2.5 1.7l-.9 2.9l-3-.2L12 22l-2.4-1.8l-3 .2"
                        u"l-.9-2.9l-2.5-1.7l1-2.8l-1-2.8l2.5-1.7l.9-2.9l3 .2z"_s},
        {u"check"_s, u"M8 12l3 3l5-6"_s},
        {u"seal"_s, u"M12 2l2.4 1.8l3-.2l.9 2.9l2.5 1.7l-1 2.8l1 2.8l-2.5 1.7l-.9 2.9l-3-.2L12 22l-2.4-1.8l-3 .2"
                    u"l-.9-2.9l-2.5-1.7l1-2.8l-1-2.8l2.5-1.7l.9-2.9l3 .2zM8 12l3 3l5-6"_s},
        {u"close"_s, u"M6 6l12 12M18 6L6 18"_s},
        {u"chevron"_s, u"M9 5l7 7l-7 7"_s},
        {u"down"_s, u"M7 10l5 5l5-5"_s},
        {u"scanQr"_s, u"M3 8V3h5M16 3h5v5M21 16v5h-5M8 21H3v-5M7 7h4v4H7zM13 7h4v4h-4zM7 13h4v4H7zM13 13h2v2h-2z"
                      u"M15 15h2v2h-2z"_s},
        {u"qr"_s, u"M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h2v2h-2zM18 18h2v2h-2zM14 18h2v2h-2zM18 14h2v2h-2z"_s},
        {u"sparkles"_s, u"M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8zM18 14l.9 2.1L21 17l-2.1.9"
                        u"L18 20l-.9-2.1L15 17l2.1-.9z"_s},
        {u"photo"_s, u"M3 5h18v14H3zM3 16l5-5l4 4l3-3l6 6M15.5 8a1.5 1.5 0 1 0 0 3a1.5 1.5 0 0 0 0-3z"_s},
        {u"link"_s, u"M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"_s},
    };
    return paths.value(name);
}
