/*
 * Turns loosely typed values, often from QML, into what the status views show. The functions keep
 * no state, and those that take a status read it through mapOf, so a missing key becomes an empty
 * string or 0 and falls through to the default for that case.
 */
#include "status_rules.h"

#include <QJSValue>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

// "#0A84FF" loses its #, has six digits, gets FF in front and becomes the opaque 0xFF0A84FF. Nine
// to sixteen digits keep only their lowest 32 bits.
QColor StatusRules::hex(const QVariant &value)
{
    QString text = value.toString();
    text.remove(u'#');
    if (text.size() == 6)
        text.prepend(u"FF"_s);
    // Digits only: no sign, no blanks, no "0x", and no more than a 64-bit number holds.
    if (text.isEmpty() || text.size() > 16 || !std::all_of(text.cbegin(), text.cend(), isHexDigit))
        return QColor::fromRgba(fallbackColor);
    bool ok = false;
    const quint64 number = text.toULongLong(&ok, 16);
    if (!ok)
        return QColor::fromRgba(fallbackColor);
    return QColor::fromRgba(QRgb(number & 0xFFFFFFFFu));
}

QString StatusRules::agoAt(const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid())
        return {};
    const qint64 seconds = time.secsTo(now);
    // Whole units, rounded down: 119 seconds are 1 minute. A time in the future gives a negative
    // number and so reads "Just now".
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return u"Just now"_s;
    if (minutes < 60)
        return QString::number(minutes) + u" min ago"_s;
    const qint64 hours = seconds / 3600;
    // 86399 seconds are still "23 h ago"; from 86400 on it is "Yesterday", however old the time
    // is.
    if (hours > 23)
        return u"Yesterday"_s;
    return QString::number(hours) + u" h ago"_s;
}

QString StatusRules::ago(const QVariant &time)
{
    // No conversion is tried: a string that spells out a date also gives "".
    if (time.typeId() != QMetaType::QDateTime)
        return {};
    return agoAt(time.toDateTime(), QDateTime::currentDateTime());
}

QStringList StatusRules::swatches()
{
    return {u"#DC2626"_s, u"#0A84FF"_s, u"#16A34A"_s, u"#7C3AED"_s, u"#F59E0B"_s, u"#111827"_s};
}

bool StatusRules::isVideo(const QString &fileName)
{
    static const QRegularExpression video(u"\\.(mp4|mov|m4v|webm|mkv|avi|3gp)$"_s);
    return video.match(fileName.toLower()).hasMatch();
}

QString StatusRules::ownSubtitle(int count)
{
    if (count <= 0)
        return u"Tap to add a status"_s;
    return QString::number(count) + (count == 1 ? u" update"_s : u" updates"_s) + u" · tap to view"_s;
}

QString StatusRules::posterName(const StatusGroup &group, const QString &fallback)
{
    for (const QString &name : {group.displayName, group.username}) {
        if (!name.isEmpty())
            return name;
    }
    return fallback;
}

bool StatusRules::showsPhoto(const QVariant &status)
{
    const QVariantMap s = mapOf(status);
    // An address of blanks alone counts as none, so such a status falls back to its text and
    // colour.
    return s.value(u"type"_s).toString() == u"image" && !s.value(u"mediaUrl"_s).toString().trimmed().isEmpty();
}

QColor StatusRules::cardColor(const QVariant &status)
{
    if (showsPhoto(status))
        return Qt::black;
    // Without a bgColor the lookup gives an invalid value, which hex turns into the fallback
    // colour.
    return hex(mapOf(status).value(u"bgColor"_s));
}

qint64 StatusRules::reportId(const QVariant &status)
{
    // Kept at 64 bits so that the caller can see an id too large for an int before narrowing it.
    return mapOf(status).value(u"id"_s).toLongLong();
}

QVariantMap StatusRules::mapOf(const QVariant &value)
{
    // Script objects handed over from QML may arrive as they are.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant().toMap();
    return value.toMap();
}
