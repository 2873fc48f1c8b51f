#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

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
// QJsonDocument stores a whole real (12.0) as an integer: JsonFields, reading the text, tells them apart.
std::optional<qint64> int64OrNone(const QJsonValue &value);
std::optional<int> intOrNone(const QJsonValue &value); // also none outside the range of int
int intOr(const QJsonValue &value, int fallback);

// The value's text form: a text as is, a number in decimal, a boolean "true" or "false", a list or object as
// compact JSON; `fallback` (or none) when missing.
QString text(const QJsonValue &value, const QString &fallback = {});
std::optional<QString> textOrNone(const QJsonValue &value);

// The first of `keys` that the object holds with a value (not null); null when none.
QJsonValue firstValue(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys);

bool flag(const QJsonValue &value);     // the number 1 or true
bool flagPlus(const QJsonValue &value); // also the text "1"

} // namespace JsonRead

// The members of one JSON object, read from its text in one pass by the same rules. Unlike QJsonObject it
// keeps the written order of the members and sees whether a number was written as a real. A key written twice
// keeps its first place and takes its last value, as in QJsonObject. Values stay views into the text, converted
// only when asked for, so the text must outlive the object.
class JsonFields
{
public:
    // The text of an object (blanks around it allowed); anything else, malformed text or more text after the
    // object among it, reads as an object without members.
    // `times`, when given, serves the local date-times of a batch of records (see LocalTimeCache).
    explicit JsonFields(QByteArrayView objectText, LocalTimeCache *times = nullptr);
    // An object that arrives without its text is written out first (its keys sorted, its whole reals integers).
    explicit JsonFields(const QJsonObject &object, LocalTimeCache *times = nullptr);
    ~JsonFields();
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
    // The same for a text that recurs across the records of a list (a type, a status, a name): while a list is
    // read, equal short texts share one string.
    QString sharedText(QLatin1StringView key, const QString &fallback = {}) const;
    std::optional<QString> sharedTextOrNone(QLatin1StringView key) const;
    std::optional<QString> sharedTextOrNone(Keys keys) const;
    bool flag(QLatin1StringView key) const;
    bool flagPlus(QLatin1StringView key) const;
    bool isNumberOne(QLatin1StringView key) const; // the number 1, not true
    bool isText(QLatin1StringView key, QLatin1StringView text) const;
    std::optional<QDateTime> time(QLatin1StringView key) const;  // parseServerTime of the value
    std::optional<QString> address(QLatin1StringView key) const; // absUrl of the value
    std::optional<QString> address(Keys keys) const;

    // The member as an object; without members when it is none.
    const JsonFields &child(QLatin1StringView key) const;

    // The members in written order, for objects whose keys are data (reactions).
    qsizetype memberCount() const { return qsizetype(m_members.size()); }
    QString keyAt(qsizetype i) const;
    // The int rule over the elements of a list member (0 for an element that gives none); none when the member
    // is no list.
    std::optional<QList<int>> intListAt(qsizetype i) const;
    std::optional<QList<int>> intList(QLatin1StringView key) const;
    // The member at `i` as an object, or null when it is none.
    const JsonFields *objectAt(qsizetype i) const;
    bool isTextAt(qsizetype i) const;
    QString textAt(qsizetype i) const;

private:
    friend class JsonReader;

    struct Value
    {
        enum Kind : quint8 { Missing, Null, False, True, Integer, Real, String, Object, Array };
        QByteArrayView raw; // the value's own text; strings with their quotes
        union {
            qint64 integer = 0;
            double real;
        };
        qint32 child = -1; // Object, Array: index of its members among the children
        Kind kind = Missing;
        bool escaped = false; // a string holding backslash escapes
    };
    struct Member
    {
        QByteArrayView key;    // escapes decoded, as UTF-8
        QByteArrayView rawKey; // as written, without quotes
        bool keyEscaped = false;
        Value value;
    };
    class SharedTexts;

    explicit JsonFields(LocalTimeCache *times); // without members, filled by the reader
    void shareTexts(SharedTexts *texts) { m_sharedTexts = texts; }
    void reset();
    JsonFields &newChild(qint32 &index);
    // A member is added, its value read into it, then kept (or, a key written twice, moved to its first place).
    Value &newMember(QByteArrayView key, QByteArrayView rawKey, bool keyEscaped);
    void keepMember();
    QByteArrayView storeKey(QString decoded);
    static std::optional<qint64> int64Of(const Value &v);
    static bool isOne(const Value &v);
    static bool spells(const Value &v, QLatin1StringView text); // a text value equal to `text`

    static constexpr int slotCount = 128;
    static constexpr int maxHashed = 96; // beyond that many members, lookups scan

    void read(QByteArrayView text);
    const Value &find(QLatin1StringView key) const;
    const Value &findFirst(Keys keys) const;
    QString valueText(const Value &v, const QString &fallback, bool shared = false) const;
    std::optional<QList<int>> ints(const Value &v) const;

    QByteArray m_owned; // the padded copy of a text that came without room for the reader
    QByteArrayView m_text;
    std::vector<Member> m_members;
    std::array<quint8, slotCount> m_slots{}; // member index + 1, 0 for an empty slot
    // The records of a list have their members in the same places: where a key (by the address of the caller's
    // text) was found last is looked at first. Kept across reset(); lookups change it, so one thread at a time.
    struct Hint
    {
        const char *key = nullptr;
        quint32 index = 0;
    };
    static constexpr int hintCount = 64;
    mutable std::array<Hint, hintCount> m_hints{};
    std::vector<std::unique_ptr<JsonFields>> m_children; // kept across reset() for reuse
    qsizetype m_childCount = 0;
    QList<QByteArray> m_decodedKeys;
    LocalTimeCache *m_times = nullptr;
    SharedTexts *m_sharedTexts = nullptr; // while a list is read
    bool m_isObject = false;
};

// The text of one JSON object, handed to a record's fromJson beside its QJsonObject. When it is given the
// record is read from it (it must be that object's text); otherwise from the QJsonObject.
class RawJsonObject
{
public:
    RawJsonObject() = default;
    explicit RawJsonObject(QByteArrayView text)
        : m_text(text)
    {
    }

    bool isEmpty() const { return m_text.isEmpty(); }
    QByteArrayView text() const { return m_text; }

private:
    QByteArrayView m_text;
};

namespace JsonRead {

// Room the reader needs after the last byte of a text it reads in place; a text without it is copied first.
constexpr qsizetype readPadding = 64;

// The text of the member `key` (the last one when written twice) of the object `objectText`, exactly as
// written; null when missing or when the text is not a well-formed object.
QByteArray memberText(QByteArrayView objectText, QLatin1StringView key);

// Whether the member `key` (the last one when written twice) of the object `objectText` is the boolean false;
// false when missing or when the text is no object, none when it does not read as strict JSON. The values are
// passed over unchecked. `room` as for the list readers (see record_list.h).
std::optional<bool> isMemberFalse(QByteArrayView objectText, qsizetype room, QLatin1StringView key);

// The keys of the object `objectText` in written order, every occurrence, escapes decoded; empty when the
// text is not a well-formed object.
QStringList objectKeys(QByteArrayView objectText);

// The text of a JSON string token (with its quotes) decoded; none when it is no well-formed token.
std::optional<QString> decodeString(QByteArrayView token);

} // namespace JsonRead
