/*
 * Turns a voice note's address, speed, position and length into what the player and its row need.
 * playable() sends certain uploaded formats to a converting address and uses queryComponent() to
 * write the file name into the query. The other functions are plain arithmetic and text on their
 * arguments, with out-of-range positions limited rather than refused.
 */
#include "voice_rules.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace VoiceRules {

namespace {

// As a web form writes a query value: letters, digits and "-._~" stay, a space becomes "+", UTF-8 bytes else.
QString queryComponent(const QString &text)
{
    QString out;
    for (const char byte : text.toUtf8()) {
        // A plain char may be signed, which would make bytes from 0x80 up negative; "é" must come
        // out as %C3%A9. A literal plus becomes %2B, so it cannot be read back as a space.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~')
            out += QChar(c);
        else if (c == ' ')
            out += u'+';
        else
            out += u"%%1"_s.arg(c, 2, 16, QChar(u'0')).toUpper();
    }
    return out;
}

} // namespace

QString playable(const QString &url, const QString &serviceOrigin)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return url;
    // Segments are split before decoding, so an encoded slash stays inside its segment.
    const QString encodedPath = parsed.path(QUrl::FullyEncoded);
    // The name is decoded here because queryComponent() encodes it again: "a%20b.ogg" becomes "a
    // b.ogg", then "a+b.ogg", not "a%2520b.ogg".
    const QString segment = QUrl::fromPercentEncoding(encodedPath.section(u'/', -1).toUtf8());
    // \z matches only at the very end, while $ would also accept a name followed by a line break.
    static const QRegularExpression needsCompat(u"\\.(ogg|opus|oga|webm|amr|3gp)\\z"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    if (!needsCompat.match(segment).hasMatch() || !encodedPath.contains(u"/uploads/messages/"_s))
        return url;
    QString origin = u"https://"_s + parsed.host(QUrl::FullyEncoded);
    if (!serviceOrigin.isEmpty()) {
        const QUrl service(serviceOrigin);
        // port() is -1 when an address names none, so an explicit 443 on one side only does not
        // match. The trailing slash is cut because the path added below starts with one.
        if (service.scheme() == parsed.scheme() && service.host() == parsed.host() && service.port() == parsed.port())
            origin = serviceOrigin.endsWith(u'/') ? serviceOrigin.chopped(1) : serviceOrigin;
    }
    return origin + u"/api/audio-compat.php?f="_s + queryComponent(segment);
}

double nextSpeed(double speed)
{
    // 1.0, 1.5 and 2.0 are exact in binary, so == works here; any other speed goes back to 1.
    if (speed == 1.0)
        return 1.5;
    if (speed == 1.5)
        return 2.0;
    return 1.0;
}

QString speedLabel(double speed)
{
    if (speed == 1.0)
        return u"1x"_s;
    if (speed == 1.5)
        return u"1.5x"_s;
    return QString::number(speed, 'f', 1) + u'x';
}

double sliderValue(qint64 positionMs, qint64 totalMs)
{
    const qint64 total = totalMs <= 0 ? 1 : totalMs;
    return std::clamp(double(positionMs) / double(total), 0.0, 1.0);
}

qint64 seekTarget(double value, qint64 totalMs)
{
    // Half of 90001 ms is 45000.5 and rounds to 45001; a negative total gives 0.
    return qint64(std::llround(std::clamp(value, 0.0, 1.0) * double(std::max<qint64>(totalMs, 0))));
}

QString clock(qint64 ms)
{
    // Part seconds are dropped, so 7999 ms reads 0:07. Minutes run on past an hour: 3600000 ms
    // reads 60:00.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace VoiceRules
