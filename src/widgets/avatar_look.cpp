/*
 * Picks a stable colour and a display letter for a name, both from its text alone.
 */
#include "avatar_look.h"

using namespace Qt::Literals::StringLiterals;

const std::array<QColor, 8> AvatarLook::palette = {
    QColor(0xE8, 0x12, 0x35), QColor(0x0A, 0x84, 0xFF), QColor(0x34, 0xC7, 0x59), QColor(0xFF, 0x9F, 0x0A),
    QColor(0xAF, 0x52, 0xDE), QColor(0x5E, 0x5C, 0xE6), QColor(0xFF, 0x37, 0x5F), QColor(0x16, 0xA0, 0x85),
};

int AvatarLook::paletteIndex(const QString &name)
{
    // The name exactly as given: a leading space changes the colour but not the letter.
    unsigned sum = 0;
    for (const QChar c : name)
        sum += c.unicode();
    // "Al" sums to 65 + 108 = 173, giving index 5; an empty name gives 0.
    return int(sum % palette.size());
}

QString AvatarLook::letter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"?"_s;
    // Keeps a surrogate pair whole, so an emoji is not cut in half.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 && trimmed.at(1).isLowSurrogate() ? 2 : 1;
    return trimmed.left(length).toUpper();
}
