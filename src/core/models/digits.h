#pragma once

#include <QString>

// The ASCII digits of a text in their order: a phone number as a person typed it, without its spaces, dashes,
// brackets and plus.
inline QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}
