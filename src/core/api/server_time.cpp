/*
 * Turns the service's time texts into local date-times. parse cuts the zone off the end, checks
 * the date and time fields at their fixed positions and adds them up to milliseconds since the
 * epoch; localDateTime then gives that instant its local offset, through a LocalTimeCache if the
 * caller passed one. The parsing helpers are templates so that UTF-16 and Latin-1 views are both
 * read without conversion.
 */
#include "server_time.h"

#include "core/models/json_read.h"

#include <limits>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads `count` digits at `at`; -1 when any is missing.
template<typename View>
int digits(View s, qsizetype at, int count)
{
    // Checked first, so callers may ask past the end of a short text and simply get -1.
    if (at + count > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[at + i];
        if (!isDigit(c))
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    // Indexed by m - 1, so the month must already be known to be 1 to 12.
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
qint64 daysFromCivil(int y, int m, int d)
{
    // Years run from March here, which puts the leap day at their end; January and February count
    // to the year before.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080: 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + doe - 719468;
}

// The zone at the end of the text: its offset in minutes and where it starts. A text with neither "Z" nor an
// offset of the form [+-]hh[:]mm is a UTC time (the service writes zone-less UTC).
struct Zone
{
    qsizetype start;
    int minutes;
    bool valid;
};

template<typename View>
Zone zoneOf(View s)
{
    const qsizetype n = s.size();
    if (s.endsWith(u'Z'))
        return {n - 1, 0, true};
    // A bare date is not mistaken for an offset: "2024-05-01" ends in "-05-01", but a '-' stands
    // where the colon must be.
    for (const int width : {6, 5}) { // "+hh:mm" then "+hhmm"
        if (n < width)
            continue;
        const qsizetype at = n - width;
        const QChar sign = s[at];
        if (sign != u'+' && sign != u'-')
            continue;
        const int hh = digits(s, at + 1, 2);
        const bool colon = width == 6;
        if (colon && s[at + 3] != u':')
            continue;
        const int mm = digits(s, at + (colon ? 4 : 3), 2);
        if (hh < 0 || mm < 0)
            continue;
        // An offset of the right form but out of range, such as "+25:00", makes the whole text
        // unreadable instead of passing as UTC.
        const bool inRange = hh <= 23 && mm <= 59;
        const int minutes = hh * 60 + mm;
        return {at, sign == u'-' ? -minutes : minutes, inRange};
    }
    return {n, 0, true};
}

template<typename View>
std::optional<QDateTime> parse(View text, LocalTimeCache *cache)
{
    const View s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const Zone zone = zoneOf(s);
    if (!zone.valid)
        return std::nullopt;
    const View body = s.first(zone.start);

    // YYYY-MM-DD, the first blank standing for "T", then hh:mm[:ss[.fraction]].
    const int year = digits(body, 0, 4);
    const int month = digits(body, 5, 2);
    const int day = digits(body, 8, 2);
    // The size test stands before the index tests because || stops at the first true term; a short
    // body is never indexed.
    if (year < 0 || month < 1 || month > 12 || day < 1 || body.size() < 11 || body[4] != u'-' || body[7] != u'-')
        return std::nullopt;
    if (day > daysInMonth(year, month))
        return std::nullopt;
    // Nothing before this position can be a blank, so a blank here is the first one.
    if (body[10] != u'T' && body[10] != u' ')
        return std::nullopt;
    const int hour = digits(body, 11, 2);
    const int minute = digits(body, 14, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || body.size() < 16 || body[13] != u':')
        return std::nullopt;
    int second = 0;
    int msec = 0;
    qsizetype at = 16;
    if (at < body.size()) {
        if (body[at] != u':')
            return std::nullopt;
        second = digits(body, at + 1, 2);
        if (second < 0 || second > 59)
            return std::nullopt;
        at += 3;
        if (at < body.size()) {
            if (body[at] != u'.' && body[at] != u',')
                return std::nullopt;
            ++at;
            if (at == body.size())
                return std::nullopt;
            // The scale goes 100, 10, 1, 0, so ".5" gives 500 and ".1239" gives 123.
            int scale = 100;
            for (; at < body.size(); ++at) {
                if (!isDigit(body[at]))
                    return std::nullopt;
                msec += (body[at].unicode() - u'0') * scale; // digits below a millisecond are dropped
                scale /= 10;
            }
        }
    }
    // The offset is subtracted to reach UTC: 12:30 at "+05:30" is 750 - 330 = 420 minutes, or
    // 07:00.
    const qint64 ms = ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute - zone.minutes) * 60000
            + second * 1000 + msec;
    return localDateTime(ms, cache);
}

} // namespace

std::optional<QDateTime> parseServerTime(const QJsonValue &value)
{
    if (JsonRead::isMissing(value))
        return std::nullopt;
    if (value.isString())
        return parseServerTime(QStringView(value.toString()));
    return parseServerTime(QStringView(JsonRead::text(value)));
}

std::optional<QDateTime> parseServerTime(QStringView text, LocalTimeCache *cache)
{
    return parse(text, cache);
}

std::optional<QDateTime> parseServerTime(QLatin1StringView text, LocalTimeCache *cache)
{
    return parse(text, cache);
}

LocalTimeCache::LocalTimeCache()
    : m_zone(QTimeZone::systemTimeZone())
{
}

QDateTime LocalTimeCache::toLocal(qint64 ms)
{
    for (int i = 0; i < m_used; ++i) {
        if (ms >= m_spans[i].from && ms < m_spans[i].to)
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, m_spans[i].offset);
    }
    // No cache is passed on, so this call cannot come back here.
    if (!m_zone.isValid())
        return localDateTime(ms);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    Span span;
    span.offset = m_zone.offsetFromUtc(utc);
    // With no known change on a side, the span stays open on that side.
    span.from = std::numeric_limits<qint64>::min();
    span.to = std::numeric_limits<qint64>::max();
    const QTimeZone::OffsetData previous = m_zone.previousTransition(utc);
    // The last change bounds the span only if it brought in the offset found here; otherwise the
    // span begins at ms and serves later instants alone.
    if (previous.atUtc.isValid())
        span.from = previous.offsetFromUtc == span.offset ? previous.atUtc.toMSecsSinceEpoch() : ms;
    const QTimeZone::OffsetData next = m_zone.nextTransition(utc);
    if (next.atUtc.isValid())
        span.to = next.atUtc.toMSecsSinceEpoch();
    m_spans[m_next] = span;
    // Grows to the array's size and stays there, while m_next wraps round to overwrite the oldest
    // span.
    m_used = std::max(m_used, m_next + 1);
    m_next = (m_next + 1) % int(m_spans.size());
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, span.offset);
}

QDateTime localDateTime(qint64 ms, LocalTimeCache *cache)
{
    if (cache)
        return cache->toLocal(ms);
    const int offset = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}
