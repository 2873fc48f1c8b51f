#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QStringView>
#include <QTimeZone>

#include <array>
#include <optional>

// Local date-times for many instants in a row (a list being read). Qt converts each instant to local time
// through the C library, and glibc re-checks the zone file on every such call when TZ is unset. This takes the
// system zone once and keeps the few spans between its changes of offset that the batch meets, so most
// instants cost a range check. Made per batch: a change of the system zone is seen by the next one.
class LocalTimeCache
{
public:
    LocalTimeCache();
    QDateTime toLocal(qint64 msecsSinceEpoch);

private:
    struct Span
    {
        qint64 from = 0; // first instant with this offset, in ms since the epoch
        qint64 to = 0;   // the next change of offset
        int offset = 0;  // seconds east of UTC
    };
    QTimeZone m_zone;
    std::array<Span, 4> m_spans{};
    int m_used = 0;
    int m_next = 0; // the span to replace next
};

// The local date-time of an instant: its wall-clock time in the local zone, carrying the zone's offset at that
// instant (Qt::OffsetFromUTC), so that every reader gets the same kind of value with or without a cache.
QDateTime localDateTime(qint64 msecsSinceEpoch, LocalTimeCache *cache = nullptr);

// A time written by the service ("2024-05-01 12:30:00", zone-less meaning UTC, or ISO-8601 with "Z" or an
// offset) as a local date-time; none for anything unreadable.
std::optional<QDateTime> parseServerTime(const QJsonValue &value);
std::optional<QDateTime> parseServerTime(QStringView text, LocalTimeCache *cache = nullptr);
std::optional<QDateTime> parseServerTime(QLatin1StringView text, LocalTimeCache *cache = nullptr);
