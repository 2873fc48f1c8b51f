/*
 * Turns text typed or copied during sign-in into the forms that are sent or shown. The functions
 * keep no state between calls, and the full and formatted variants build on the plain ones.
 */
#include "sign_in_rules.h"

#include "core/models/digits.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace SignInRules {

QString nationalNumber(const QString &typed, const QString &dial)
{
    QString digits = digitsOf(typed);
    const QString cc = dial.startsWith(u'+') ? dial.mid(1) : dial;
    const bool international = typed.trimmed().startsWith(u'+') || digits.startsWith(u"00"_s);
    if (digits.startsWith(u"00"_s))
        digits.remove(0, 2);
    // With "+92", 923001234567 has twelve digits and loses the 92, while 9230012345 has only ten
    // and keeps it as part of the number.
    if (!cc.isEmpty() && digits.startsWith(cc)) {
        // Without a prefix the dial code is only taken off a number long enough to hold one.
        if (international || (digits.size() >= 11 && digits.size() - cc.size() >= 7))
            digits.remove(0, cc.size());
    }
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    return digits.mid(zeros);
}

QString fullNumber(const QString &typed, const QString &dial)
{
    return dial + nationalNumber(typed, dial);
}

QString clipboardCode(const QString &text)
{
    static const QRegularExpression pattern(u"(?<!\\d)(\\d{6})(?!\\d)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString normalLinkCode(const QString &typed)
{
    QString s;
    for (const QChar c : typed.toUpper()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            s.append(c);
    }
    return s;
}

QString formatLinkCode(const QString &typed)
{
    const QString s = normalLinkCode(typed);
    // The dash appears with the fifth character: "abcd" gives "ABCD", "abcde" gives "ABCD-E".
    // Deleting back to four therefore removes it again.
    if (s.size() < 5)
        return s;
    return s.left(4) + u'-' + s.mid(4, 4);
}

QString minutesSeconds(int seconds)
{
    // A negative time shows as "0:00".
    const int s = std::max(seconds, 0);
    return QString::number(s / 60) + u':' + QString::number(s % 60).rightJustified(2, u'0');
}

} // namespace SignInRules
