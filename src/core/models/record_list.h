#pragma once

#include "core/api/server_time.h"
#include "core/models/json_read.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>
#include <type_traits>

// Reading whole record lists from a reply's text in one pass: each element object is read where it stands and
// handed to the record's reader before the next. A text that does not read as strict JSON is read the way
// QJsonDocument reads it, so every reply gives what it gave before.
namespace JsonRead::detail {
using Visit = std::function<void(const JsonFields &)>;
// Called before the list under the key, again when the key is written again: the later one counts.
using Restart = std::function<void()>;
// Called once the first element of a list is read, with a guess at how many there are: the rest of the text in
// elements of its size. Counting them would be a pass of its own over the list.
using Expect = std::function<void(qsizetype count)>;
// An element is taken to be at least this long for the guess, which a reader reserves room for.
constexpr qsizetype smallestGuessedElement = 64;

enum class ListRead {
    Empty,     // no list: the key is missing or null, or the reply is not an object
    List,      // every element visited
    NotList,   // not a list, or an element that is not an object: the list fails as a whole
    Unreadable // not strict JSON
};

// The elements of the list under `key` of the reply object `replyText` (a key written twice: `restart` is
// called and the later one counts), or of the list `arrayText`. `room` is how many bytes after the text are
// the caller's to read (see readPadding); with less the text is copied. `listText`, when given, receives the
// list's own text.
ListRead visitReplyList(QByteArrayView replyText, qsizetype room, QLatin1StringView key, LocalTimeCache *times,
                        const Visit &visit, const Restart &restart, const Expect &expect = {},
                        QByteArrayView *listText = nullptr);
ListRead visitArray(QByteArrayView arrayText, qsizetype room, LocalTimeCache *times, const Visit &visit,
                    const Expect &expect = {});

// Room for the guessed number of records; a guess far beyond what came is given back.
template<typename Record>
Expect reserver(QList<Record> &list)
{
    return [&list](qsizetype count) { list.reserve(count); };
}
template<typename Record>
void trimGuess(QList<Record> &list)
{
    if (list.capacity() > 2 * list.size() + 16)
        list.squeeze();
}

// The allocated bytes after the end of `bytes` (none for raw data it does not own).
inline qsizetype roomAfter(const QByteArray &bytes)
{
    return const_cast<QByteArray &>(bytes).data_ptr().freeSpaceAtEnd(); // reads, never detaches
}

template<typename Record, typename Read>
Visit appender(QList<Record> &list, Read &read)
{
    return [&list, &read](const JsonFields &f) {
        if constexpr (std::is_same_v<decltype(read(f)), Record>) {
            list.append(read(f));
        } else if (auto record = read(f)) {
            list.append(std::move(*record));
        }
    };
}

// Elements of a QJsonArray, each written out and read on its own; none when one is not an object.
template<typename Record, typename Read>
std::optional<QList<Record>> readObjects(const QJsonArray &array, Read &read)
{
    for (const QJsonValue element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    LocalTimeCache times;
    QList<Record> list;
    list.reserve(array.size());
    const Visit add = appender<Record>(list, read);
    for (const QJsonValue element : array)
        add(JsonFields(element.toObject(), &times));
    return list;
}
} // namespace JsonRead::detail

// Reads a record list with `read(const JsonFields &)`, which gives a Record or an optional one (none is left
// out). The list fails as a whole (none) when an element is not an object. `rawArrayText` is the array's raw
// text, or empty; text that is not the text of `array` is not used.
template<typename Record, typename Read>
std::optional<QList<Record>> readRecordList(const QJsonArray &array, QByteArrayView rawArrayText, Read &&read)
{
    using namespace JsonRead::detail;
    if (!rawArrayText.isEmpty()) {
        LocalTimeCache times;
        QList<Record> list;
        list.reserve(array.size());
        qsizetype count = 0;
        const Visit add = appender<Record>(list, read);
        const ListRead r = visitArray(rawArrayText, 0, &times, [&](const JsonFields &f) {
            ++count;
            add(f);
        });
        if (r == ListRead::List && count == array.size())
            return list;
    }
    return readObjects<Record>(array, read);
}

// The list `arrayText` (a whole document): none when it is not a list of objects or does not read.
template<typename Record, typename Read>
std::optional<QList<Record>> readRecordList(const QByteArray &arrayText, Read &&read)
{
    using namespace JsonRead::detail;
    LocalTimeCache times;
    QList<Record> list;
    switch (visitArray(arrayText, roomAfter(arrayText), &times, appender<Record>(list, read), reserver(list))) {
    case ListRead::List:
        trimGuess(list);
        return list;
    case ListRead::Unreadable: {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(arrayText, &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray())
            return std::nullopt;
        return readObjects<Record>(doc.array(), read);
    }
    default:
        return std::nullopt;
    }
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
    const QJsonArray array = value.toArray();
    using namespace JsonRead::detail;
    if (!rawReply.isEmpty()) {
        LocalTimeCache times;
        QList<Record> list;
        list.reserve(array.size());
        qsizetype count = 0;
        const Visit add = appender<Record>(list, read);
        const ListRead r = visitReplyList(
                rawReply, 0, key, &times,
                [&](const JsonFields &f) {
                    ++count;
                    add(f);
                },
                [&] {
                    list.clear();
                    count = 0;
                });
        if (r == ListRead::List && count == array.size())
            return list;
    }
    return readObjects<Record>(array, read);
}

// The list under `key` of the reply `replyText` alone, as the reply map of that text gives it: a reply that is
// no JSON object is an empty map, so its list is empty. `listText`, when given, receives the list's own text
// (null when there is none or the reply did not read in one pass).
template<typename Record, typename Read>
std::optional<QList<Record>> readRecordList(const QByteArray &replyText, QLatin1StringView key, Read &&read,
                                            QByteArrayView *listText = nullptr)
{
    using namespace JsonRead::detail;
    LocalTimeCache times;
    QList<Record> list;
    if (listText)
        *listText = {};
    const ListRead r = visitReplyList(replyText, roomAfter(replyText), key, &times, appender<Record>(list, read),
                                      [&] { list.clear(); }, reserver(list), listText);
    switch (r) {
    case ListRead::Empty:
        return QList<Record>{};
    case ListRead::List:
        trimGuess(list);
        return list;
    case ListRead::NotList:
        return std::nullopt;
    case ListRead::Unreadable:
        break;
    }
    if (listText)
        *listText = {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(replyText, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QList<Record>{};
    return readRecordList<Record>(doc.object(), {}, key, read);
}
