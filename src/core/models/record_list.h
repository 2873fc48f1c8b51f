#pragma once

#include "core/api/server_time.h"
#include "core/models/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>
#include <type_traits>

// Reading whole record lists. With the raw text of the list, each element object is indexed in place during
// one walk of the text; the parsed elements are used only to check that every element is an object, and in
// full when no text is given or it is not the text of that list.
namespace JsonRead::detail {
using Visit = std::function<void(const JsonFields &)>;
using Restart = std::function<void()>;
using VisitRaw = std::function<qsizetype(LocalTimeCache *, const Visit &, const Restart &)>;

// Visits each element object of the raw array that starts `arrayText`, or of the array under `key` in the raw
// object `objectText` (when `key` is written twice `restart` is called and the later one is visited). Returns
// the number of elements visited, or -1 when the text is not such an array of objects.
qsizetype visitRawArray(QByteArrayView arrayText, LocalTimeCache *times, const Visit &visit);
qsizetype visitRawMemberArray(QByteArrayView objectText, QLatin1StringView key, LocalTimeCache *times,
                              const Visit &visit, const Restart &restart);

template<typename Record, typename Read>
std::optional<QList<Record>> readList(const QJsonArray &array, Read &read, const VisitRaw &visitRaw)
{
    for (const QJsonValue element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    LocalTimeCache times;
    QList<Record> list;
    list.reserve(array.size());
    const auto add = [&](const JsonFields &f) {
        if constexpr (std::is_same_v<decltype(read(f)), Record>) {
            list.append(read(f));
        } else if (auto record = read(f)) {
            list.append(std::move(*record));
        }
    };
    if (visitRaw) {
        if (visitRaw(&times, add, [&] { list.clear(); }) == array.size())
            return list;
        list.clear(); // not the text of this array
    }
    for (const QJsonValue element : array)
        add(JsonFields(element.toObject(), &times));
    return list;
}
} // namespace JsonRead::detail

// Reads a record list with `read(const JsonFields &)`, which gives a Record or an optional one (none is left
// out). The list fails as a whole (none) when an element is not an object. `rawArrayText` is the array's raw
// text, or empty.
template<typename Record, typename Read>
std::optional<QList<Record>> readRecordList(const QJsonArray &array, QByteArrayView rawArrayText, Read &&read)
{
    using namespace JsonRead::detail;
    VisitRaw visitRaw;
    if (!rawArrayText.isEmpty()) {
        visitRaw = [rawArrayText](LocalTimeCache *times, const Visit &visit, const Restart &) {
            return visitRawArray(rawArrayText, times, visit);
        };
    }
    return readList<Record>(array, read, visitRaw);
}

// As above for the list under `key` of a reply, with the reply's raw text (or empty): a missing or null value
// is an empty list, any other value that is not a list fails.
template<typename Record, typename Read>
std::optional<QList<Record>> readRecordList(const QJsonObject &reply, QByteArrayView rawReply, QLatin1StringView key,
                                            Read &&read)
{
    const QJsonValue value = reply.value(key);
    if (JsonRead::isMissing(value))
        return QList<Record>{};
    if (!value.isArray())
        return std::nullopt;
    using namespace JsonRead::detail;
    VisitRaw visitRaw;
    if (!rawReply.isEmpty()) {
        visitRaw = [rawReply, key](LocalTimeCache *times, const Visit &visit, const Restart &restart) {
            return visitRawMemberArray(rawReply, key, times, visit, restart);
        };
    }
    return readList<Record>(value.toArray(), read, visitRaw);
}
