/*
 * Decides, from its arguments alone, what the people screens show and which phone number, link or
 * prefill an entry gives.
 */
#include "people_rules.h"

#include "core/api/profile_link.h"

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
        // Only ASCII digits count; a plus sign, blanks and digits of other scripts are dropped.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    // "0170 12345" becomes 17012345, and an entry of zeros alone becomes empty.
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    return digits.mid(zeros);
}

std::optional<QString> PeopleRules::fullPhone(const QString &dial, const QString &entry)
{
    const QString digits = phoneDigits(entry);
    // The length is checked after the zeros are gone, so 00123 counts as three digits and gives
    // none.
    if (digits.size() < phoneDigitsAtLeast)
        return std::nullopt;
    return dial + digits;
}

QString PeopleRules::profileLink(const QString &webHost, const QString &username)
{
    // The leading :: picks the free function; without it this method would call itself without
    // end.
    return ::profileLink(webHost, username.trimmed());
}

QString PeopleRules::pastePrefill(const QString &clipboard)
{
    // The word may stand anywhere in the text, and the whole clipboard text is then returned, not
    // just a link in it.
    if (!clipboard.contains(u"kestrivel"_s, Qt::CaseSensitive))
        return {};
    return clipboard.trimmed();
}

QString PeopleRules::countryItem(const QVariantMap &row)
{
    return row.value(u"flag"_s).toString() + u"  "_s + row.value(u"name"_s).toString() + u"  "_s
        + row.value(u"dial"_s).toString();
}
