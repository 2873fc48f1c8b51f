#pragma once

#include "core/models/raw_json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <initializer_list>
#include <optional>

class LocalTimeCache;

// The lenient reading rules for the service's JSON, shared by the records and by everything else that reads
// numbers and flags from outside (local-network frames, bridge events, call signals). A missing value and JSON
// null are alike; nothing here fails.
namespace JsonRead {

bool isMissing(const QJsonValue &value);

// The integer written by a text: decimal digits with an optional sign, surrounding white space allowed.
std::optional<qint64> parseInteger(QStringView text);
std::optional<int> parseInt(QStringView text); // also none outside the range of int

// A JSON integer or a text holding one; none for a real, any other text, a missing value or any other type.
// QJsonDocument stores a whole real (12.0) as an integer: JsonFields, reading the raw text, tells them apart.
std::optional<qint64> int64OrNone(const QJsonValue &value);
std::optional<int> intOrNone(const QJsonValue &value); // also none outside the range of int
int intOr(const QJsonValue &value, int fallback);

// The value's text form: a text as is, a number in decimal, a boolean "true" or "false", a list or object as
// compact JSON; `fallback` (or none) when missing.
QString text(const QJsonValue &value, const QString &fallback = {});
std::optional<QString> textOrNone(const QJsonValue &value);

bool flag(const QJsonValue &value);     // the number 1 or true
bool flagPlus(const QJsonValue &value); // also the text "1"

// The int rule on a raw value token ("12", "\"12\"", "12.0", ...), as JsonFields reads members.
std::optional<qint64> rawInt64OrNone(QByteArrayView rawValue);
std::optional<int> rawIntOrNone(QByteArrayView rawValue);

} // namespace JsonRead

// The members of one JSON object read from its raw text by the same rules. One pass over the text indexes the
// members; each read then converts only the value asked for. Unlike QJsonObject it sees the written order of
// nested objects and whether a number was written as a real. The text must outlive the object.
class JsonFields
{
public:
    // The raw text of an object; anything else reads as an object without members. Text after the object's
    // closing brace is ignored (rawText() then spans the object alone).
    // `times`, when given, serves the local date-times of a batch of records (see LocalTimeCache).
    explicit JsonFields(QByteArrayView objectText, LocalTimeCache *times = nullptr);
    // An object that arrives without its text is written out first (its keys sorted, its whole reals integers).
    explicit JsonFields(const QJsonObject &object, LocalTimeCache *times = nullptr);
    JsonFields(const JsonFields &) = delete;
    JsonFields &operator=(const JsonFields &) = delete;

    bool isObject() const { return m_isObject; }
    QByteArrayView rawText() const { return m_text; }

    // "a, else b": the first of the keys whose value is present (not missing, not null).
    using Keys = std::initializer_list<QLatin1StringView>;

    bool has(QLatin1StringView key) const;
    QJsonValue::Type type(QLatin1StringView key) const; // Undefined when missing
    QByteArrayView rawValue(QLatin1StringView key) const; // null view when missing

    std::optional<qint64> int64OrNone(QLatin1StringView key) const;
    std::optional<int> intOrNone(QLatin1StringView key) const;
    std::optional<int> intOrNone(Keys keys) const;
    int intOr(QLatin1StringView key, int fallback) const { return intOrNone(key).value_or(fallback); }
    // A text equal to `fallback` is returned as `fallback` itself, sharing its storage.
    QString text(QLatin1StringView key, const QString &fallback = {}) const;
    QString text(Keys keys, const QString &fallback = {}) const;
    std::optional<QString> textOrNone(QLatin1StringView key) const;
    std::optional<QString> textOrNone(Keys keys) const;
    bool flag(QLatin1StringView key) const;
    bool flagPlus(QLatin1StringView key) const;
    bool isNumberOne(QLatin1StringView key) const; // the number 1, not true
    bool isText(QLatin1StringView key, QLatin1StringView text) const;
    std::optional<QDateTime> time(QLatin1StringView key) const;  // parseServerTime of the value
    std::optional<QString> address(QLatin1StringView key) const; // absUrl of the value
    std::optional<QString> address(Keys keys) const;

    // The member as an object; without members when it is none.
    JsonFields child(QLatin1StringView key) const;

private:
    struct Member
    {
        QByteArrayView key; // without quotes, escapes decoded
        QByteArrayView value;
    };
    static constexpr int slotCount = 128;
    static constexpr int maxHashed = 96; // beyond that many members, lookups scan

    void index();
    QByteArrayView find(QLatin1StringView key) const;
    QByteArrayView findFirst(Keys keys) const;

    QByteArray m_owned; // the written-out text of a QJsonObject
    QByteArrayView m_text;
    QVarLengthArray<Member, 32> m_members;
    std::array<quint8, slotCount> m_slots{}; // member index + 1, 0 for an empty slot
    QList<QByteArray> m_decodedKeys;
    LocalTimeCache *m_times = nullptr;
    bool m_isObject = false;
};
