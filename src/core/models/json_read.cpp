#include "json_read.h"

#include "core/api/abs_url.h"
#include "core/api/server_time.h"
#include "core/models/raw_json_scanner.h"
#include "core/models/record_list.h"

#include <QCborValue>
#include <QJsonDocument>

#include <limits>

namespace {

// QJsonValue keeps integers apart from reals internally; QCborValue is the one public view of that.
bool isIntegerNumber(const QJsonValue &value)
{
    return value.isDouble() && QCborValue::fromJsonValue(value).isInteger();
}

std::optional<int> narrow(std::optional<qint64> v)
{
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

template<typename Char>
bool isSpace(Char c)
{
    return c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\r');
}

// Digits with an optional sign, accumulated as a negative number so that the minimum of qint64 fits.
template<typename Char>
std::optional<qint64> parseDigits(const Char *p, qsizetype n, bool trimSpace)
{
    qsizetype i = 0;
    if (trimSpace) {
        while (i < n && isSpace(p[i]))
            ++i;
        while (n > i && isSpace(p[n - 1]))
            --n;
    }
    bool negative = false;
    if (i < n && (p[i] == Char('-') || p[i] == Char('+'))) {
        negative = p[i] == Char('-');
        ++i;
    }
    if (i == n)
        return std::nullopt;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 acc = 0;
    for (; i < n; ++i) {
        const auto c = p[i];
        if (c < Char('0') || c > Char('9'))
            return std::nullopt;
        const int digit = int(c - Char('0'));
        if (acc < (min + digit) / 10)
            return std::nullopt;
        acc = acc * 10 - digit;
    }
    if (negative)
        return acc;
    if (acc == min)
        return std::nullopt;
    return -acc;
}

QString realText(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Raw value tokens, told apart by their first character.
bool isNumberToken(QByteArrayView v)
{
    return !v.isEmpty() && (v.front() == '-' || (v.front() >= '0' && v.front() <= '9'));
}

bool isStringToken(QByteArrayView v)
{
    return v.size() >= 2 && v.front() == '"';
}

QByteArrayView stringInner(QByteArrayView token)
{
    return token.sliced(1, token.size() - 2);
}

double numberValue(QByteArrayView token)
{
    return QByteArray::fromRawData(token.data(), token.size()).toDouble();
}

// An integer token that fits qint64 (larger ones are reals to QJsonDocument too); a fraction or an exponent
// is no digit, so reals give none.
std::optional<qint64> integerToken(QByteArrayView token)
{
    return parseDigits(token.data(), token.size(), false);
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// Whether the ASCII bytes of a string token without escapes spell `text`.
bool equalsAscii(QByteArrayView inner, const QString &text)
{
    if (inner.size() != text.size())
        return false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const auto b = uchar(inner[i]);
        if (b >= 0x80 || text[i].unicode() != b)
            return false;
    }
    return true;
}

// Member keys are short and differ mostly in length and ends; probing settles the rest.
quint32 hashKey(const char *p, qsizetype n)
{
    return n == 0 ? 0 : quint32(n) * 31u + uchar(p[0]) * 7u + uchar(p[n - 1]) * 3u + uchar(p[n / 2]);
}

// Keys are a few bytes long: an inline compare beats the library's.
bool sameKey(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The number 1 in any spelling (1, 1.0, 1e0); integers are read without a conversion to double.
bool isOneToken(QByteArrayView v)
{
    if (!isNumberToken(v))
        return false;
    if (!RawJson::isRealNumber(v))
        return v.size() == 1 && v.front() == '1';
    return numberValue(v) == 1.0;
}

// Scalar tokens are told by their first letter: n(ull), t(rue), f(alse).
bool isPresent(QByteArrayView v)
{
    return !v.isEmpty() && v.front() != 'n';
}

QString tokenText(QByteArrayView v, const QString &fallback)
{
    if (v.isEmpty())
        return fallback;
    switch (v.front()) {
    case '"':
        if (!fallback.isEmpty() && equalsAscii(stringInner(v), fallback))
            return fallback;
        return RawJson::decodeString(v);
    case 'n':
        return fallback;
    case 't':
        return QStringLiteral("true");
    case 'f':
        return QStringLiteral("false");
    case '{':
    case '[':
        // Compact and with sorted keys, as QJsonValue gives it.
        return QString::fromUtf8(QJsonDocument::fromJson(v.toByteArray()).toJson(QJsonDocument::Compact));
    default:
        if (const auto n = integerToken(v))
            return QString::number(*n);
        return realText(numberValue(v));
    }
}

std::optional<QString> tokenTextOrNone(QByteArrayView v)
{
    if (!isPresent(v))
        return std::nullopt;
    return tokenText(v, {});
}

std::optional<QString> tokenAddress(QByteArrayView v)
{
    const auto t = tokenTextOrNone(v);
    return t ? absUrl(*t) : std::nullopt;
}

} // namespace

namespace JsonRead {

bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<qint64> parseInteger(QStringView text)
{
    return parseDigits(text.utf16(), text.size(), true);
}

std::optional<int> parseInt(QStringView text)
{
    return narrow(parseInteger(text));
}

std::optional<qint64> int64OrNone(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        if (isIntegerNumber(value))
            return value.toInteger();
        return std::nullopt;
    case QJsonValue::String:
        return parseInteger(value.toString());
    default:
        return std::nullopt;
    }
}

std::optional<int> intOrNone(const QJsonValue &value)
{
    return narrow(int64OrNone(value));
}

int intOr(const QJsonValue &value, int fallback)
{
    return intOrNone(value).value_or(fallback);
}

QString text(const QJsonValue &value, const QString &fallback)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        if (isIntegerNumber(value))
            return QString::number(value.toInteger());
        return realText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return fallback;
    }
}

std::optional<QString> textOrNone(const QJsonValue &value)
{
    if (isMissing(value))
        return std::nullopt;
    return text(value);
}

bool flag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    return value.isDouble() && value.toDouble() == 1.0;
}

bool flagPlus(const QJsonValue &value)
{
    return flag(value) || (value.isString() && value.toString() == u"1");
}

} // namespace JsonRead

JsonFields::JsonFields(QByteArrayView objectText, LocalTimeCache *times)
    : m_text(objectText)
    , m_times(times)
{
    index();
}

JsonFields::JsonFields(const QJsonObject &object, LocalTimeCache *times)
    : m_owned(QJsonDocument(object).toJson(QJsonDocument::Compact))
    , m_text(m_owned)
    , m_times(times)
{
    index();
}

void JsonFields::index()
{
    RawJsonScanner s(m_text);
    m_isObject = s.walkObject([&](QByteArrayView rawKey) {
        const char *start = s.pos();
        if (!s.skipValue())
            return false;
        Member member{stringInner(rawKey), QByteArrayView(start, s.pos() - start)};
        if (RawJson::hasBackslash(member.key)) {
            m_decodedKeys.append(RawJson::decodeString(rawKey).toUtf8());
            member.key = m_decodedKeys.last();
        }
        if (m_members.size() >= maxHashed) {
            m_members.append(member); // found by a scan from the end, so the last one wins
            return true;
        }
        quint32 slot = hashKey(member.key.data(), member.key.size()) % slotCount;
        while (m_slots[slot]) {
            Member &existing = m_members[m_slots[slot] - 1];
            if (sameKey(existing.key, member.key)) {
                existing.value = member.value; // a key written twice: the last one, as in QJsonObject
                return true;
            }
            slot = (slot + 1) % slotCount;
        }
        m_members.append(member);
        m_slots[slot] = quint8(m_members.size());
        return true;
    });
    if (m_isObject) {
        m_text = QByteArrayView(m_text.data(), s.pos() - m_text.data());
    } else {
        m_members.clear();
        m_slots.fill(0);
    }
}

QByteArrayView JsonFields::find(QLatin1StringView key) const
{
    const QByteArrayView k(key.data(), key.size());
    if (m_members.size() > maxHashed) {
        for (qsizetype i = m_members.size() - 1; i >= 0; --i) {
            if (sameKey(m_members[i].key, k))
                return m_members[i].value;
        }
        return {};
    }
    quint32 slot = hashKey(k.data(), k.size()) % slotCount;
    while (m_slots[slot]) {
        const Member &m = m_members[m_slots[slot] - 1];
        if (sameKey(m.key, k))
            return m.value;
        slot = (slot + 1) % slotCount;
    }
    return {};
}

bool JsonFields::has(QLatin1StringView key) const
{
    return isPresent(find(key));
}

QByteArrayView JsonFields::findFirst(Keys keys) const
{
    for (const QLatin1StringView key : keys) {
        const QByteArrayView v = find(key);
        if (isPresent(v))
            return v;
    }
    return {};
}

QJsonValue::Type JsonFields::type(QLatin1StringView key) const
{
    const QByteArrayView v = find(key);
    if (v.isEmpty())
        return QJsonValue::Undefined;
    switch (v.front()) {
    case '"': return QJsonValue::String;
    case '{': return QJsonValue::Object;
    case '[': return QJsonValue::Array;
    case 't':
    case 'f': return QJsonValue::Bool;
    case 'n': return QJsonValue::Null;
    default: return QJsonValue::Double;
    }
}

QByteArrayView JsonFields::rawValue(QLatin1StringView key) const
{
    return find(key);
}

std::optional<qint64> JsonFields::int64OrNone(QLatin1StringView key) const
{
    return JsonRead::rawInt64OrNone(find(key));
}

std::optional<qint64> JsonRead::rawInt64OrNone(QByteArrayView v)
{
    if (isNumberToken(v))
        return integerToken(v);
    if (!isStringToken(v))
        return std::nullopt;
    const QByteArrayView inner = stringInner(v);
    if (!RawJson::hasBackslash(inner))
        return parseDigits(inner.data(), inner.size(), true); // non-ASCII bytes are no digits either way
    return JsonRead::parseInteger(RawJson::decodeString(v));
}

std::optional<int> JsonRead::rawIntOrNone(QByteArrayView rawValue)
{
    return narrow(rawInt64OrNone(rawValue));
}

std::optional<int> JsonFields::intOrNone(QLatin1StringView key) const
{
    return narrow(int64OrNone(key));
}

std::optional<int> JsonFields::intOrNone(Keys keys) const
{
    return JsonRead::rawIntOrNone(findFirst(keys));
}

QString JsonFields::text(QLatin1StringView key, const QString &fallback) const
{
    return tokenText(find(key), fallback);
}

QString JsonFields::text(Keys keys, const QString &fallback) const
{
    return tokenText(findFirst(keys), fallback);
}

std::optional<QString> JsonFields::textOrNone(QLatin1StringView key) const
{
    return tokenTextOrNone(find(key));
}

std::optional<QString> JsonFields::textOrNone(Keys keys) const
{
    return tokenTextOrNone(findFirst(keys));
}

bool JsonFields::flag(QLatin1StringView key) const
{
    const QByteArrayView v = find(key);
    return v.startsWith('t') || isOneToken(v);
}

bool JsonFields::flagPlus(QLatin1StringView key) const
{
    return flag(key) || isText(key, QLatin1StringView("1"));
}

bool JsonFields::isNumberOne(QLatin1StringView key) const
{
    return isOneToken(find(key));
}

bool JsonFields::isText(QLatin1StringView key, QLatin1StringView text) const
{
    const QByteArrayView v = find(key);
    if (!isStringToken(v))
        return false;
    const QByteArrayView inner = stringInner(v);
    if (!RawJson::hasBackslash(inner) && isAscii(inner))
        return inner == QByteArrayView(text.data(), text.size());
    return RawJson::decodeString(v) == text;
}

std::optional<QDateTime> JsonFields::time(QLatin1StringView key) const
{
    const QByteArrayView v = find(key);
    if (isStringToken(v)) {
        const QByteArrayView inner = stringInner(v);
        if (!RawJson::hasBackslash(inner) && isAscii(inner))
            return parseServerTime(QLatin1StringView(inner.data(), inner.size()), m_times);
    }
    const auto t = tokenTextOrNone(v);
    return t ? parseServerTime(QStringView(*t), m_times) : std::nullopt;
}

std::optional<QString> JsonFields::address(QLatin1StringView key) const
{
    return tokenAddress(find(key));
}

std::optional<QString> JsonFields::address(Keys keys) const
{
    return tokenAddress(findFirst(keys));
}

JsonFields JsonFields::child(QLatin1StringView key) const
{
    const QByteArrayView v = find(key);
    return JsonFields(v.startsWith('{') ? v : QByteArrayView(), m_times);
}

namespace {

// At an array: each element must be an object, indexed where it stands.
qsizetype visitArrayAt(RawJsonScanner &s, LocalTimeCache *times, const JsonRead::detail::Visit &visit)
{
    if (!s.consume('['))
        return -1;
    qsizetype count = 0;
    if (s.consume(']'))
        return count;
    for (;;) {
        s.skipSpace();
        const JsonFields element(s.rest(), times);
        if (!element.isObject())
            return -1;
        visit(element);
        ++count;
        s.advance(element.rawText().size());
        if (s.consume(','))
            continue;
        return s.consume(']') ? count : -1;
    }
}

} // namespace

qsizetype JsonRead::detail::visitRawArray(QByteArrayView arrayText, LocalTimeCache *times, const Visit &visit)
{
    RawJsonScanner s(arrayText);
    return visitArrayAt(s, times, visit);
}

qsizetype JsonRead::detail::visitRawMemberArray(QByteArrayView objectText, QLatin1StringView key, LocalTimeCache *times,
                                                const Visit &visit, const Restart &restart)
{
    RawJsonScanner s(objectText);
    qsizetype count = -1;
    bool seen = false;
    const bool ok = s.walkObject([&](QByteArrayView rawKey) {
        if (!RawJsonScanner::keyEquals(rawKey, key))
            return s.skipValue();
        if (seen)
            restart();
        seen = true;
        if (s.peek() != '[') {
            count = -1;
            return s.skipValue();
        }
        count = visitArrayAt(s, times, visit);
        return count >= 0;
    });
    return ok ? count : -1;
}
