/*
 * Finds who is calling by comparing digits alone, so spaces, dashes and a leading plus make no
 * difference. waPeerIn cuts the number to its tail and tests it against what waPhoneOf gives for
 * each conversation.
 */
#include "wa_peer.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

QString asciiDigits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out += c;
    }
    return out;
}

} // namespace

QString waPhoneOf(const Conv &conv)
{
    const QString digits = asciiDigits(conv.phone);
    // A phone with fewer than 8 digits counts as unset; the username then decides, so
    // wa_4915112345678 gives 4915112345678.
    if (digits.size() >= 8)
        return digits;
    static const QRegularExpression shadowName(u"\\Awa_?([0-9]{8,15})\\z"_s);
    const QRegularExpressionMatch m = shadowName.match(conv.username);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::pair<QString, std::optional<QString>> waPeerIn(const QList<Conv> &waChats, const QList<Conv> &chats,
                                                    const QString &number)
{
    const QString digits = asciiDigits(number);
    if (digits.size() < 8)
        return {QString(), std::nullopt};
    // Nine digits bridge national and international spelling: 015112345678 and +4915112345678 both
    // end in 112345678.
    const QString tail = digits.right(9);
    for (const QList<Conv> *list : {&waChats, &chats}) {
        for (const Conv &c : *list) {
            if (c.isGroup())
                continue;
            const QString phone = waPhoneOf(c);
            if (phone.size() >= 9 && phone.endsWith(tail))
                return {c.title, c.avatar};
        }
    }
    return {QString(), std::nullopt};
}
