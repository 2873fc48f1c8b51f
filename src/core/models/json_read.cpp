/*
 * Reads JSON leniently in two ways: the JsonRead functions convert single QJsonValue items, and
 * JsonFields does much the same on raw text without building Qt's JSON tree. Text passes through
 * ReadInput for padding and a leased simdjson parser; JsonReader then makes one forward pass,
 * checks the scalars and stores views into the text. Strings become QString only when a field is
 * asked for, so the text must outlive the views. The list readers refill one JsonFields for each
 * element, so a visitor must take what it needs before it returns.
 */
#include "json_read.h"

#include "core/api/abs_url.h"
#include "core/api/server_time.h"
#include "core/models/record_list.h"

#include <QCborValue>
#include <QJsonDocument>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// QJsonValue keeps integers apart from reals internally; QCborValue is the one public view of that.
bool isIntegerNumber(const QJsonValue &value)
{
    return value.isDouble() && QCborValue::fromJsonValue(value).isInteger();
}

std::optional<int> narrow(std::optional<qint64> v)
{
    // Values outside int are dropped, not clamped: 2147483648 gives none, and intOr then returns
    // its fallback.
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
    // Blanks are trimmed for numbers written inside a text; a bare JSON number token comes in
    // without trimming.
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
    // A lone sign or a blank text has no digits and gives none rather than 0.
    if (i == n)
        return std::nullopt;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 acc = 0;
    // 18 digits stay below 10^18, while qint64 reaches about 9.2 * 10^18.
    if (n - i <= 18) { // cannot overflow: no check per digit
        for (; i < n; ++i) {
            const auto c = p[i];
            if (c < Char('0') || c > Char('9'))
                return std::nullopt;
            acc = acc * 10 - int(c - Char('0'));
        }
        return negative ? acc : -acc;
    }
    for (; i < n; ++i) {
        const auto c = p[i];
        if (c < Char('0') || c > Char('9'))
            return std::nullopt;
        const int digit = int(c - Char('0'));
        // This is acc * 10 - digit < min, rearranged so that the test itself cannot overflow. With
        // acc = -922337203685477580, digit 8 makes the right side equal to acc and passes, giving
        // exactly min; digit 9 makes it -922337203685477579, and the number is refused.
        if (acc < (min + digit) / 10)
            return std::nullopt;
        acc = acc * 10 - digit;
    }
    if (negative)
        return acc;
    // 9223372036854775808 without a minus is one more than qint64 can hold, so min must not be
    // negated.
    if (acc == min)
        return std::nullopt;
    return -acc;
}

QString realText(double d)
{
    // Gives the fewest digits that read back as the same double, so 0.1 stays "0.1".
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

} // namespace

namespace JsonRead {

bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Accepts blanks around the number and a leading plus, so " +42 " gives 42, but nothing else
// besides digits: "42px" gives none.
std::optional<qint64> parseInteger(QStringView text)
{
    return parseDigits(text.utf16(), text.size(), true);
}

std::optional<int> parseInt(QStringView text)
{
    return narrow(parseInteger(text));
}

// A number held as a real gives none instead of being rounded. A text goes through parseInteger,
// so "12" counts as 12; booleans, lists and objects do not count.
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

// Passes over missing and null values but stops at an empty text, 0 or false, so a later key
// serves only when the earlier ones carry nothing. The result is null when no key has a value.
QJsonValue firstValue(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return QJsonValue();
}

// Only a missing or null value gives the fallback; an empty text is returned as it is, and lists
// and objects come back as compact JSON.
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
        return value.toBool() ? u"true"_s : u"false"_s;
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

// A text never counts here, not even "true"; flagPlus additionally takes the single text "1".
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


#include <simdjson.h>

#include <charconv>
#include <cstring>

// The buffers here are reserved by JsonRead::readPadding, while simdjson reads past the end by its
// own constant, so the two have to agree.
static_assert(JsonRead::readPadding == simdjson::SIMDJSON_PADDING);

namespace {

namespace od = simdjson::ondemand;

constexpr int maxNesting = 1024; // as deep as QJsonDocument reads
// Buffers are reserved for the largest document read so far but only the part a document fills is resident, so
// keeping them costs little; only an unusually large reply gives them back.
constexpr size_t keptParserCapacity = 16 * 1024 * 1024;

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// simdjson's raw token runs up to the start of the next one and can therefore end in blanks, which
// would upset the exact comparisons made later.
QByteArrayView trimmedEnd(const char *begin, const char *end)
{
    while (end > begin && isWhite(end[-1]))
        --end;
    return QByteArrayView(begin, end - begin);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// JSON's number grammar; `real` tells whether it is written with a fraction or an exponent.
bool checkNumber(QByteArrayView t, bool &real)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    if (i < n && t[i] == '-')
        ++i;
    if (i >= n)
        return false;
    // A leading 0 stands alone: in 01 the scan stops after the 0, and the final i == n fails.
    if (t[i] == '0') {
        ++i;
    } else if (t[i] >= '1' && t[i] <= '9') {
        while (i < n && isDigit(t[i]))
            ++i;
    } else {
        return false;
    }
    real = false;
    if (i < n && t[i] == '.') {
        real = true;
        const qsizetype digits = ++i;
        while (i < n && isDigit(t[i]))
            ++i;
        // At least one digit must follow the point, so "1." is refused; the exponent below has the
        // same rule.
        if (i == digits)
            return false;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        real = true;
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ++i;
        const qsizetype digits = i;
        while (i < n && isDigit(t[i]))
            ++i;
        if (i == digits)
            return false;
    }
    return i == n;
}

int hexDigit(char h)
{
    return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
}

// One UTF-8 sequence at `p` (n bytes left) as UTF-16 units; a malformed byte stands for U+FFFD.
qsizetype utf8Units(const uchar *p, qsizetype n, char16_t *out, int &units)
{
    const uchar b = p[0];
    char32_t cp = 0;
    qsizetype len = 1;
    if (b < 0x80) {
        out[0] = b;
        units = 1;
        return 1;
    }
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
    } else {
        len = 0;
    }
    bool ok = len > 0 && len <= n;
    for (qsizetype k = 1; ok && k < len; ++k) {
        ok = (p[k] & 0xC0) == 0x80;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Only the first byte is consumed, so decoding resumes at the very next byte and a cut-off
    // sequence cannot swallow a good character behind it.
    if (!ok) {
        out[0] = 0xFFFD;
        units = 1;
        return 1;
    }
    // Beyond 16 bits a surrogate pair is needed. U+1F600 less 0x10000 is 0xF600: its upper ten
    // bits 0x3D give 0xD83D, its lower ten 0x200 give 0xDE00.
    if (cp >= 0x10000) {
        out[0] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        out[1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        units = 2;
    } else {
        out[0] = char16_t(cp);
        units = 1;
    }
    return len;
}

// The inside of a string token with JSON's escapes, as QJsonDocument reads them: an unknown escape stands for
// its own character, and each \u gives one UTF-16 unit, so a lone surrogate is kept as it is. False for a \u
// without four hex digits or a text ending in a backslash. With `out` null it only checks.
bool decodeInner(QByteArrayView in, QString *out)
{
    char16_t *o = nullptr;
    if (out) {
        out->resize(in.size()); // never more units than bytes
        o = reinterpret_cast<char16_t *>(out->data());
    }
    qsizetype w = 0;
    const auto *p = reinterpret_cast<const uchar *>(in.data());
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        if (p[i] != '\\') {
            // When only checking, plain bytes are stepped over, since nothing but an escape can
            // make this function fail.
            if (!o) {
                ++i;
                continue;
            }
            if (p[i] < 0x80) {
                o[w++] = p[i++];
                continue;
            }
            char16_t units[2];
            int count = 0;
            i += utf8Units(p + i, n - i, units, count);
            for (int k = 0; k < count; ++k)
                o[w++] = units[k];
            continue;
        }
        if (i + 1 >= n)
            return false;
        const char e = char(p[i + 1]);
        i += 2;
        char16_t unit = 0;
        switch (e) {
        case 'b': unit = u'\b'; break;
        case 'f': unit = u'\f'; break;
        case 'n': unit = u'\n'; break;
        case 'r': unit = u'\r'; break;
        case 't': unit = u'\t'; break;
        case 'u': {
            if (i + 4 > n)
                return false;
            for (int k = 0; k < 4; ++k) {
                const int v = hexDigit(char(p[i + k]));
                if (v < 0)
                    return false;
                // The digits build the unit from the left: the four digits 00e9 take it through 0,
                // 0, 14 and 14 * 16 + 9 = 233.
                unit = char16_t(unit * 16 + v);
            }
            i += 4;
            break;
        }
        default:
            if (uchar(e) >= 0x80)
                return false; // an escaped byte of a longer character
            unit = char16_t(uchar(e)); // \" \\ \/ and the unknown ones
            break;
        }
        if (o)
            o[w++] = unit;
    }
    if (out)
        out->truncate(w);
    return true;
}

// Both quotes must be there, as scalar and decodeString make sure; a shorter token would give a
// negative length.
QByteArrayView stringInner(QByteArrayView token)
{
    return token.sliced(1, token.size() - 2);
}

bool hasBackslash(QByteArrayView bytes)
{
    // An empty view may hold a null pointer, which memchr must not be given.
    return !bytes.isEmpty() && std::memchr(bytes.data(), '\\', size_t(bytes.size()));
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// Whether the ASCII bytes of a string without escapes spell `text`.
bool equalsAscii(QByteArrayView inner, const QString &text)
{
    // Bytes are compared with UTF-16 units here. The two counts mean the same only in ASCII text,
    // and the loop refuses any other byte.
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
    // For "id" this is 2 * 31 + 105 * 7 + 100 * 3 + 100 = 1197, the middle byte at n / 2 = 1 being
    // the "d" again. An empty key is caught first because p[n - 1] would lie before it.
    return n == 0 ? 0 : quint32(n) * 31u + uchar(p[0]) * 7u + uchar(p[n - 1]) * 3u + uchar(p[n / 2]);
}

// Keys are a few bytes long: an inline compare, a word at a time, beats the library's.
bool sameKey(QByteArrayView a, QByteArrayView b)
{
    qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char *p = a.data();
    const char *q = b.data();
    // memcpy is used because keys start at any byte of the text, and reading a quint64 through an
    // unaligned pointer is not allowed.
    for (; n >= 8; n -= 8, p += 8, q += 8) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, p, 8);
        std::memcpy(&y, q, 8);
        if (x != y)
            return false;
    }
    if (n >= 4) { // the first four and the last four, overlapping
        // With 6 bytes left these are bytes 0 to 3 and 2 to 5, so the middle two are simply
        // compared twice.
        quint32 x[2];
        quint32 y[2];
        std::memcpy(&x[0], p, 4);
        std::memcpy(&y[0], q, 4);
        std::memcpy(&x[1], p + n - 4, 4);
        std::memcpy(&y[1], q + n - 4, 4);
        return x[0] == y[0] && x[1] == y[1];
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

} // namespace

// Short texts that recur across the records of a list (a status, a type, a sender's name) are made once and
// shared by them: a table of slots, each holding the last text seen in it.
class JsonFields::SharedTexts
{
public:
    static constexpr qsizetype maxSize = 32; // longer texts are seldom the same twice

    QString text(QByteArrayView utf8)
    {
        // This is the 32-bit FNV-1a hash of the bytes.
        quint32 h = 2166136261u;
        for (const char c : utf8)
            h = (h ^ uchar(c)) * 16777619u;
        Entry &e = m_entries[h % slotCount];
        // Two texts that fall in the same slot just replace one another. The full comparison means
        // that a collision costs a new QString but cannot return the wrong text.
        if (!sameKey(e.bytes, utf8)) {
            e.bytes = utf8; // the list's text outlives the reading
            e.text = QString::fromUtf8(utf8);
        }
        return e.text;
    }

private:
    static constexpr int slotCount = 1024;
    struct Entry
    {
        QByteArrayView bytes;
        QString text;
    };
    std::array<Entry, slotCount> m_entries;
};

namespace {

// One parser per thread, reused so that its buffers are not allocated for every reply; a reader that starts
// while another runs on the same thread gets its own.
class ParserLease
{
public:
    ParserLease()
    {
        // The flag is per thread, so no lock is needed. A reader started from inside a visit
        // callback finds it set and must not touch the shared parser, whose buffers the outer
        // document is still reading.
        if (!s_busy) {
            s_busy = true;
            m_parser = &s_parser;
            m_shared = true;
        } else {
            m_own = std::make_unique<od::parser>();
            m_parser = m_own.get();
        }
    }
    ~ParserLease()
    {
        // An own parser is freed by its unique_ptr. The busy flag then belongs to an outer lease
        // and has to stay set.
        if (!m_shared)
            return;
        if (s_parser.capacity() > keptParserCapacity)
            s_parser = od::parser(); // an unusually large reply does not keep its buffers for the whole run
        s_busy = false;
    }
    ParserLease(const ParserLease &) = delete;
    ParserLease &operator=(const ParserLease &) = delete;

    // Deep enough for every document this reader walks: it refuses more than maxNesting levels itself.
    od::parser &parser()
    {
        // Runs for a parser whose depth is still too small. Afterwards the depth is 1024 + 16 =
        // 1040, above the limit of 1026 tested here, so a reused parser keeps its buffers.
        if (m_parser->max_depth() <= size_t(maxNesting) + 2) {
            // A failure shows in the parse that follows.
            [[maybe_unused]] const auto error = m_parser->allocate(4096, size_t(maxNesting) + 16);
        }
        return *m_parser;
    }

private:
    static thread_local od::parser s_parser;
    static thread_local bool s_busy;
    od::parser *m_parser = nullptr;
    std::unique_ptr<od::parser> m_own;
    bool m_shared = false;
};

thread_local od::parser ParserLease::s_parser;
thread_local bool ParserLease::s_busy = false;

// A text laid out for the reader: in place when the bytes after it are its own to read, else a padded copy.
class ReadInput
{
public:
    ReadInput(QByteArrayView text, qsizetype room)
    {
        if (room < JsonRead::readPadding) {
            // The padding is reserved but not counted in the size, so simdjson can read past the
            // text without leaving the allocation.
            m_copy.reserve(text.size() + JsonRead::readPadding);
            m_copy.append(text);
            // From here on positions refer to the copy and not to the caller's text, which is why
            // replyList translates the list's span back.
            text = m_copy;
        }
        m_text = text;
    }
    QByteArrayView text() const { return m_text; }
    simdjson::padded_string_view view() const
    {
        return simdjson::padded_string_view(m_text.data(), size_t(m_text.size()),
                                            size_t(m_text.size() + JsonRead::readPadding));
    }

private:
    QByteArray m_copy;
    QByteArrayView m_text;
};

QByteArrayView withoutByteOrderMark(QByteArrayView text)
{
    return text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text;
}

// Finds where the root object's own text begins, so that blanks in front of it stay out of m_text.
const char *firstNonWhite(QByteArrayView text)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end && isWhite(*p))
        ++p;
    return p;
}

} // namespace

// The one pass over a document: structure and nesting from simdjson's on-demand iteration, scalars checked
// here by JSON's grammar and kept as views, converted only when a record asks for them.
class JsonReader
{
public:
    // The end must belong to the same buffer that the document reads, because span and the size
    // guess in elements compare positions with it.
    JsonReader(od::document &doc, const char *end)
        : m_doc(doc)
        , m_end(end)
    {
    }

    bool object(od::object &obj, const char *start, JsonFields &into, int depth)
    {
        // The level counts from 1 for the root of the document and limits the recursion through
        // read().
        if (depth > maxNesting)
            return false;
        into.m_isObject = true;
        for (auto result : obj) {
            od::field field;
            if (std::move(result).get(field) != simdjson::SUCCESS)
                return false;
            od::value &v = field.value();
            QByteArrayView rawKey;
            if (!keyOf(field, v, rawKey))
                return false;
            const bool escaped = hasBackslash(rawKey);
            QByteArrayView key = rawKey;
            if (escaped) {
                QString decoded;
                if (!decodeInner(rawKey, &decoded))
                    return false;
                // Only escaped keys are stored decoded, so that find can compare plain bytes; the
                // others remain views into the text.
                key = into.storeKey(std::move(decoded));
            }
            // Read in place: a value copied right after it is written waits on its own stores.
            if (!read(v, into, into.newMember(key, rawKey, escaped), depth))
                return false;
            // This has to wait until the value is complete, because keepMember may copy it to an
            // earlier member of the same key and drop the new one.
            into.keepMember();
        }
        // The iteration has just passed the closing brace, so the span ends with it.
        into.m_text = span(start);
        return true;
    }

    bool array(od::array &arr, const char *start, JsonFields &into, int depth)
    {
        if (depth > maxNesting)
            return false;
        for (auto result : arr) {
            od::value v;
            if (result.get(v) != simdjson::SUCCESS)
                return false;
            // keepMember is left out for elements: with their empty keys it would take each one
            // for a repeat of the one before.
            if (!read(v, into, into.m_members.emplace_back().value, depth)) // elements have no keys
                return false;
        }
        into.m_text = span(start);
        return true;
    }

    // A value kept in `owner` (objects and lists as its children).
    bool read(od::value &v, JsonFields &owner, JsonFields::Value &out, int depth)
    {
        od::json_type type;
        if (v.type().get(type) != simdjson::SUCCESS)
            return false;
        const std::string_view token = v.raw_json_token();
        const char *start = token.data();
        switch (type) {
        case od::json_type::object: {
            od::object obj;
            if (v.get_object().get(obj) != simdjson::SUCCESS)
                return false;
            // The out reference lies in the owner's member list. Nested values go into the child's
            // own list, so the owner's list does not grow and the reference holds throughout the
            // recursion.
            JsonFields &child = owner.newChild(out.child);
            out.kind = JsonFields::Value::Object;
            if (!object(obj, start, child, depth + 1))
                return false;
            out.raw = child.m_text;
            return true;
        }
        case od::json_type::array: {
            od::array arr;
            if (v.get_array().get(arr) != simdjson::SUCCESS)
                return false;
            JsonFields &child = owner.newChild(out.child);
            out.kind = JsonFields::Value::Array;
            if (!array(arr, start, child, depth + 1))
                return false;
            out.raw = child.m_text;
            return true;
        }
        default:
            // Scalars are left to the iteration, which steps over what was not consumed.
            return scalar(trimmedEnd(start, start + token.size()), out);
        }
    }

    // A value checked and passed over.
    bool skip(od::value &v, int depth)
    {
        // Here the level is that of the value itself, so a member of the root comes in with 2; in
        // read() it is the level of the container around the value.
        if (depth > maxNesting)
            return false;
        od::json_type type;
        if (v.type().get(type) != simdjson::SUCCESS)
            return false;
        switch (type) {
        case od::json_type::object: {
            od::object obj;
            if (v.get_object().get(obj) != simdjson::SUCCESS)
                return false;
            for (auto result : obj) {
                od::field field;
                if (std::move(result).get(field) != simdjson::SUCCESS)
                    return false;
                od::value &member = field.value();
                QByteArrayView rawKey;
                if (!keyOf(field, member, rawKey) || (hasBackslash(rawKey) && !decodeInner(rawKey, nullptr)))
                    return false;
                if (!skip(member, depth + 1))
                    return false;
            }
            return true;
        }
        case od::json_type::array: {
            od::array arr;
            if (v.get_array().get(arr) != simdjson::SUCCESS)
                return false;
            for (auto result : arr) {
                od::value element;
                if (result.get(element) != simdjson::SUCCESS || !skip(element, depth + 1))
                    return false;
            }
            return true;
        }
        default: {
            const std::string_view token = v.raw_json_token();
            JsonFields::Value ignored;
            return scalar(trimmedEnd(token.data(), token.data() + token.size()), ignored);
        }
        }
    }

    // The raw key of a field, found back from its value: the key's closing quote, blanks, the colon, blanks.
    static bool keyOf(od::field &field, od::value &v, QByteArrayView &rawKey)
    {
        // The raw key begins just after its opening quote. For "id" : 5 the pointer walks back
        // from the 5 over a blank, the colon, a blank and the closing quote, which leaves id.
        // Going backwards, an escaped quote within the key cannot be mistaken for its end.
        const char *begin = field.key().raw();
        const char *p = v.raw_json_token().data();
        while (p > begin && isWhite(p[-1]))
            --p;
        if (p <= begin || p[-1] != ':')
            return false;
        --p;
        while (p > begin && isWhite(p[-1]))
            --p;
        if (p <= begin || p[-1] != '"')
            return false;
        rawKey = QByteArrayView(begin, p - 1 - begin);
        return true;
    }

    // From `start` to the end of the value just iterated (the position before the next token).
    QByteArrayView span(const char *start)
    {
        const char *at = nullptr;
        // A used-up document has no current location, so the end of the text serves instead.
        // Otherwise the location is the next token: for a member followed by a blank and a comma
        // it is the comma, and the trimming removes the blank.
        if (m_doc.current_location().get(at) != simdjson::SUCCESS || at < start || at > m_end)
            at = m_end;
        return trimmedEnd(start, at);
    }

    // Whether the document ends with the value just iterated.
    bool atEnd() { return m_doc.current_location().error() != simdjson::SUCCESS; }

    static JsonRead::detail::ListRead replyList(QByteArrayView replyText, qsizetype room, QLatin1StringView key,
                                                LocalTimeCache *times, const JsonRead::detail::Visit &visit,
                                                const JsonRead::detail::Restart &restart,
                                                const JsonRead::detail::Expect &expect, QByteArrayView *listText);
    static JsonRead::detail::ListRead arrayList(QByteArrayView arrayText, qsizetype room, LocalTimeCache *times,
                                                const JsonRead::detail::Visit &visit,
                                                const JsonRead::detail::Expect &expect);

private:
    // Reads every element of a list whose elements sit at `depth`. A non-object element makes the list
    // NotList, but the rest is still checked for readability. False when the text is unreadable.
    bool elements(simdjson::ondemand::array &arr, JsonFields &fields, int depth, JsonRead::detail::ListRead &status,
                  const JsonRead::detail::Visit &visit, const JsonRead::detail::Expect &expect);

    static bool scalar(QByteArrayView token, JsonFields::Value &out)
    {
        out.raw = token;
        if (token.isEmpty())
            return false;
        switch (token.front()) {
        case '"':
            if (token.size() < 2 || token.back() != '"')
                return false;
            out.kind = JsonFields::Value::String;
            out.escaped = hasBackslash(stringInner(token));
            // Escapes are checked once here, so that stringValue can decode later without looking
            // at the result.
            return !out.escaped || decodeInner(stringInner(token), nullptr);
        case 't':
            out.kind = JsonFields::Value::True;
            // The whole token is compared, so a longer word such as truex is refused and not taken
            // for true.
            return sameKey(token, QByteArrayView("true", 4));
        case 'f':
            out.kind = JsonFields::Value::False;
            return sameKey(token, QByteArrayView("false", 5));
        case 'n':
            out.kind = JsonFields::Value::Null;
            return sameKey(token, QByteArrayView("null", 4));
        default: {
            if (shortInteger(token, out.integer)) {
                out.kind = JsonFields::Value::Integer;
                return true;
            }
            bool real = false;
            if (!checkNumber(token, real))
                return false;
            if (!real) {
                // Only integers of 19 digits or more get this far. Those that fit qint64 stay
                // exact: 9223372036854775807 is still an Integer, and one more falls through to
                // Real.
                if (const auto n = parseDigits(token.data(), token.size(), false)) {
                    out.kind = JsonFields::Value::Integer;
                    out.integer = *n;
                    return true;
                }
            }
            // Beyond 64 bits an integer is a real, as in QJsonDocument; out of the range of double it is an error.
            out.kind = JsonFields::Value::Real;
            const auto r = std::from_chars(token.data(), token.data() + token.size(), out.real);
            return r.ec == std::errc();
        }
        }
    }

    // The common number, an integer of up to 18 digits as JSON writes it, read in one pass.
    static bool shortInteger(QByteArrayView token, qint64 &value)
    {
        const char *p = token.data();
        const qsizetype n = token.size();
        const qsizetype first = p[0] == '-' ? 1 : 0;
        const qsizetype digits = n - first;
        // Leading zeros are left for checkNumber to refuse, while a lone 0 passes. Up to 18 digits
        // the sum below cannot overflow.
        if (digits < 1 || digits > 18 || (p[first] == '0' && digits > 1))
            return false;
        qint64 acc = 0;
        for (qsizetype i = first; i < n; ++i) {
            // The subtraction is unsigned, so a byte below '0' wraps to a huge number and one
            // comparison catches both sides: the point, 46, becomes 46 - 48 and is refused.
            const unsigned d = unsigned(uchar(p[i])) - unsigned('0');
            if (d > 9)
                return false;
            acc = acc * 10 + d;
        }
        value = first ? -acc : acc;
        return true;
    }

    od::document &m_doc;
    const char *m_end;
};

// ---- JsonFields ----

JsonFields::JsonFields(LocalTimeCache *times)
    : m_times(times)
{
}

// Keeps its own copy of the text, since the members are views into it; the caller's buffer may go
// away afterwards.
JsonFields::JsonFields(QByteArrayView objectText, LocalTimeCache *times)
    : m_times(times)
{
    m_owned.reserve(objectText.size() + JsonRead::readPadding);
    m_owned.append(objectText);
    read(m_owned);
}

JsonFields::JsonFields(const QJsonObject &object, LocalTimeCache *times)
    : m_owned(QJsonDocument(object).toJson(QJsonDocument::Compact))
    , m_times(times)
{
    // Reserving may move the bytes, so it has to come before the reading that takes views of them.
    m_owned.reserve(m_owned.size() + JsonRead::readPadding);
    read(m_owned);
}

JsonFields::~JsonFields() = default;

void JsonFields::read(QByteArrayView text)
{
    ParserLease lease;
    // Claiming the full room keeps the text in place, which holds because both constructors
    // reserved the padding. A copy made here would vanish with this function and leave the members
    // pointing at freed bytes.
    const ReadInput input(text, JsonRead::readPadding);
    od::document doc;
    od::object obj;
    if (lease.parser().iterate(input.view()).get(doc) != simdjson::SUCCESS
        || doc.get_object().get(obj) != simdjson::SUCCESS) {
        return;
    }
    JsonReader reader(doc, text.data() + text.size());
    // A text that breaks off, or has anything after the object, leaves no members at all instead
    // of the part read so far; each lookup then behaves as for an empty object.
    if (!reader.object(obj, firstNonWhite(text), *this, 1) || !reader.atEnd()) {
        reset();
        m_text = {};
    }
}

void JsonFields::reset()
{
    m_members.clear();
    m_slots.fill(0);
    // The child objects stay allocated and only their count goes back to 0, so the next record of
    // a list reuses them together with the space of their own lists.
    m_childCount = 0;
    m_decodedKeys.clear();
    m_text = {};
    m_isObject = false;
}

JsonFields &JsonFields::newChild(qint32 &index)
{
    // A new child is made only when no earlier record had as many. They are held by pointer, so a
    // child keeps its address when the list of children grows.
    if (m_childCount == qsizetype(m_children.size()))
        m_children.push_back(std::unique_ptr<JsonFields>(new JsonFields(m_times)));
    JsonFields &child = *m_children[size_t(m_childCount)];
    child.reset();
    child.m_times = m_times;
    child.m_sharedTexts = m_sharedTexts;
    index = qint32(m_childCount++);
    return child;
}

QByteArrayView JsonFields::storeKey(QString decoded)
{
    // A QByteArray keeps its bytes on the heap, so key views handed out earlier stay good when the
    // list of keys grows.
    m_decodedKeys.append(decoded.toUtf8());
    return m_decodedKeys.last();
}

JsonFields::Value &JsonFields::newMember(QByteArrayView key, QByteArrayView rawKey, bool keyEscaped)
{
    Member &m = m_members.emplace_back();
    m.key = key;
    m.rawKey = rawKey;
    m.keyEscaped = keyEscaped;
    return m.value;
}

void JsonFields::keepMember()
{
    const size_t count = m_members.size();
    // Past the limit the slots no longer take part, and a key written twice stays in the list
    // twice, so keyAt can give it both times.
    if (count > size_t(maxHashed))
        return; // found by a scan from the end: the last wins
    Member &added = m_members.back();
    // Linear probing: a key whose slot is taken moves on to the next one, wrapping around at the
    // end, until it meets a free slot or itself.
    quint32 slot = hashKey(added.key.data(), added.key.size()) % slotCount;
    while (m_slots[slot]) {
        Member &existing = m_members[m_slots[slot] - 1];
        if (sameKey(existing.key, added.key)) {
            existing.value = added.value; // a key written twice: its first place, its last value
            m_members.pop_back();
            return;
        }
        slot = (slot + 1) % slotCount;
    }
    // The slot holds the position plus one, because 0 marks a free slot: the third member is
    // stored as 3 and found at index 2. maxHashed must therefore fit in a quint8.
    m_slots[slot] = quint8(count);
}

const JsonFields::Value &JsonFields::find(QLatin1StringView key) const
{
    static const Value missing{};
    const QByteArrayView k(key.data(), key.size());
    if (m_members.size() > size_t(maxHashed)) {
        for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
            if (sameKey(it->key, k))
                return it->value;
        }
        return missing;
    }
    // Remembers where a key passed from the same address was last found, which pays off when the
    // same literal is asked for in each record. The hint may be left over from an earlier record,
    // so index and key are checked again before it is used. As find() writes it, even const calls
    // must not run on two threads at once.
    Hint &hint = m_hints[(quintptr(k.data()) >> 3) % hintCount];
    if (hint.key == k.data() && hint.index < m_members.size() && sameKey(m_members[hint.index].key, k))
        return m_members[hint.index].value;
    quint32 slot = hashKey(k.data(), k.size()) % slotCount;
    // An absent key ends the search only at a free slot, so maxHashed has to stay below slotCount.
    while (m_slots[slot]) {
        const quint32 index = m_slots[slot] - 1u;
        const Member &m = m_members[index];
        if (sameKey(m.key, k)) {
            hint = Hint{k.data(), index};
            return m.value;
        }
        slot = (slot + 1) % slotCount;
    }
    return missing;
}

const JsonFields::Value &JsonFields::findFirst(Keys keys) const
{
    static const Value missing{};
    for (const QLatin1StringView key : keys) {
        const Value &v = find(key);
        // Relies on the order of the kinds, with Missing and Null before all real values. An empty
        // text or false also ends the search.
        if (v.kind > Value::Null)
            return v;
    }
    return missing;
}

namespace {

QString stringValue(QByteArrayView token, bool escaped)
{
    const QByteArrayView inner = stringInner(token);
    if (!escaped)
        return QString::fromUtf8(inner);
    QString out;
    decodeInner(inner, &out); // checked when read
    return out;
}

} // namespace

QString JsonFields::valueText(const Value &v, const QString &fallback, bool shared) const
{
    switch (v.kind) {
    case Value::String:
        if (!v.escaped) {
            const QByteArrayView inner = stringInner(v.raw);
            // Returning the fallback's own QString shares its data, so a record that merely spells
            // out the default value needs no new text.
            if (!fallback.isEmpty() && equalsAscii(inner, fallback))
                return fallback;
            // The table compares raw bytes, so a text with escapes is kept out of it and decoded
            // on its own.
            if (shared && m_sharedTexts && !inner.isEmpty() && inner.size() <= SharedTexts::maxSize)
                return m_sharedTexts->text(inner);
        }
        return stringValue(v.raw, v.escaped);
    case Value::True:
        return u"true"_s;
    case Value::False:
        return u"false"_s;
    case Value::Integer:
        return QString::number(v.integer);
    case Value::Real:
        return realText(v.real);
    case Value::Object:
    case Value::Array:
        // Compact and with sorted keys, as QJsonValue gives it.
        return QString::fromUtf8(QJsonDocument::fromJson(v.raw.toByteArray()).toJson(QJsonDocument::Compact));
    default:
        return fallback;
    }
}

// A number written as 3.0 was kept as Real and gives none here, as do true and null; the text "7"
// gives 7.
std::optional<qint64> JsonFields::int64Of(const Value &v)
{
    if (v.kind == Value::Integer)
        return v.integer;
    if (v.kind != Value::String)
        return std::nullopt;
    const QByteArrayView inner = stringInner(v.raw);
    if (!v.escaped)
        return parseDigits(inner.data(), inner.size(), true); // non-ASCII bytes are no digits either way
    return JsonRead::parseInteger(stringValue(v.raw, true));
}

bool JsonFields::has(QLatin1StringView key) const
{
    return find(key).kind > Value::Null;
}

QJsonValue::Type JsonFields::type(QLatin1StringView key) const
{
    switch (find(key).kind) {
    case Value::Missing: return QJsonValue::Undefined;
    case Value::Null: return QJsonValue::Null;
    case Value::False:
    case Value::True: return QJsonValue::Bool;
    case Value::Integer:
    case Value::Real: return QJsonValue::Double;
    case Value::String: return QJsonValue::String;
    case Value::Object: return QJsonValue::Object;
    case Value::Array: return QJsonValue::Array;
    }
    return QJsonValue::Undefined;
}

// The value as it was written, with the quotes of a text. A missing key gives a null view, whereas
// a JSON null gives the four letters. The view is good only as long as the text of this object.
QByteArrayView JsonFields::rawValue(QLatin1StringView key) const
{
    return find(key).raw;
}

std::optional<qint64> JsonFields::int64OrNone(QLatin1StringView key) const
{
    const Value &v = find(key);
    return int64Of(v);
}

std::optional<int> JsonFields::intOrNone(QLatin1StringView key) const
{
    return narrow(int64OrNone(key));
}

std::optional<int> JsonFields::intOrNone(Keys keys) const
{
    // The first key that has a value decides, even if that value is no integer; the later keys are
    // not tried in its place.
    const Value &v = findFirst(keys);
    return narrow(int64Of(v));
}

QString JsonFields::text(QLatin1StringView key, const QString &fallback) const
{
    return valueText(find(key), fallback);
}

QString JsonFields::text(Keys keys, const QString &fallback) const
{
    return valueText(findFirst(keys), fallback);
}

std::optional<QString> JsonFields::textOrNone(QLatin1StringView key) const
{
    const Value &v = find(key);
    if (v.kind <= Value::Null)
        return std::nullopt;
    return valueText(v, {});
}

std::optional<QString> JsonFields::textOrNone(Keys keys) const
{
    const Value &v = findFirst(keys);
    if (v.kind <= Value::Null)
        return std::nullopt;
    return valueText(v, {});
}

// Meant for fields that repeat from record to record. Unescaped texts of up to 32 bytes come from
// the table set by the list readers; without a table the result is the same as from text().
QString JsonFields::sharedText(QLatin1StringView key, const QString &fallback) const
{
    return valueText(find(key), fallback, true);
}

std::optional<QString> JsonFields::sharedTextOrNone(QLatin1StringView key) const
{
    const Value &v = find(key);
    if (v.kind <= Value::Null)
        return std::nullopt;
    return valueText(v, {}, true);
}

std::optional<QString> JsonFields::sharedTextOrNone(Keys keys) const
{
    const Value &v = findFirst(keys);
    if (v.kind <= Value::Null)
        return std::nullopt;
    return valueText(v, {}, true);
}

// The number 1 in any spelling (1, 1.0, 1e0).
bool JsonFields::isOne(const Value &v)
{
    return (v.kind == Value::Integer && v.integer == 1) || (v.kind == Value::Real && v.real == 1.0);
}

bool JsonFields::flag(QLatin1StringView key) const
{
    const Value &v = find(key);
    return v.kind == Value::True || isOne(v);
}

// Takes the text "1" besides true and the number 1, but not the text "true".
bool JsonFields::flagPlus(QLatin1StringView key) const
{
    const Value &v = find(key);
    return v.kind == Value::True || isOne(v) || spells(v, QLatin1StringView("1"));
}

bool JsonFields::isNumberOne(QLatin1StringView key) const
{
    return isOne(find(key));
}

bool JsonFields::isText(QLatin1StringView key, QLatin1StringView text) const
{
    return spells(find(key), text);
}

bool JsonFields::spells(const Value &v, QLatin1StringView text)
{
    if (v.kind != Value::String)
        return false;
    const QByteArrayView inner = stringInner(v.raw);
    // Latin-1 and UTF-8 agree only in ASCII: an accented letter is one byte in the argument and
    // two in the token, so such texts are decoded before they are compared.
    if (!v.escaped && isAscii(inner))
        return inner == QByteArrayView(text.data(), text.size());
    return stringValue(v.raw, v.escaped) == text;
}

std::optional<QDateTime> JsonFields::time(QLatin1StringView key) const
{
    const Value &v = find(key);
    // A plain ASCII text is parsed straight from the buffer without making a QString.
    if (v.kind == Value::String && !v.escaped) {
        const QByteArrayView inner = stringInner(v.raw);
        if (isAscii(inner))
            return parseServerTime(QLatin1StringView(inner.data(), inner.size()), m_times);
    }
    if (v.kind <= Value::Null)
        return std::nullopt;
    // Whatever is left, numbers included, goes to the parser in its text form.
    const QString t = valueText(v, {});
    return parseServerTime(QStringView(t), m_times);
}

std::optional<QString> JsonFields::address(QLatin1StringView key) const
{
    const auto t = textOrNone(key);
    return t ? absUrl(*t) : std::nullopt;
}

std::optional<QString> JsonFields::address(Keys keys) const
{
    const auto t = textOrNone(keys);
    return t ? absUrl(*t) : std::nullopt;
}

const JsonFields &JsonFields::child(QLatin1StringView key) const
{
    // One shared empty object stands for every missing child, so callers can chain lookups without
    // a check and get their fallbacks. The cast selects the constructor that reads no text.
    static const JsonFields none(static_cast<LocalTimeCache *>(nullptr));
    const Value &v = find(key);
    return v.kind == Value::Object ? *m_children[size_t(v.child)] : none;
}

// Positions follow the order of the members in the text. This and the other methods ending in At
// do not check the range, so the caller must stay below the member count.
QString JsonFields::keyAt(qsizetype i) const
{
    const Member &m = m_members[size_t(i)];
    if (!m.keyEscaped)
        return QString::fromUtf8(m.rawKey);
    QString out;
    decodeInner(m.rawKey, &out);
    return out;
}

std::optional<QList<int>> JsonFields::ints(const Value &v) const
{
    if (v.kind != Value::Array)
        return std::nullopt;
    const JsonFields &list = *m_children[size_t(v.child)];
    QList<int> ids;
    ids.reserve(list.memberCount());
    // An element that is no usable integer becomes 0 instead of being left out, which keeps the
    // positions: [1, "2", 2.5] gives 1, 2, 0.
    for (const Member &e : list.m_members)
        ids.append(narrow(int64Of(e.value)).value_or(0));
    return ids;
}

std::optional<QList<int>> JsonFields::intListAt(qsizetype i) const
{
    return ints(m_members[size_t(i)].value);
}

std::optional<QList<int>> JsonFields::intList(QLatin1StringView key) const
{
    return ints(find(key));
}

const JsonFields *JsonFields::objectAt(qsizetype i) const
{
    const Value &v = m_members[size_t(i)].value;
    // The child is reused for the next record of a list, so the pointer must not be kept beyond
    // the visit.
    return v.kind == Value::Object ? m_children[size_t(v.child)].get() : nullptr;
}

bool JsonFields::isTextAt(qsizetype i) const
{
    return m_members[size_t(i)].value.kind == Value::String;
}

QString JsonFields::textAt(qsizetype i) const
{
    return valueText(m_members[size_t(i)].value, {});
}

// ---- Whole documents ----

using JsonRead::detail::ListRead;

// Walks the whole reply even after the list was found, because a later repeat of the key or a
// broken part can still change the answer. Records are visited while the reading goes on, so
// Unreadable can follow successful visits, and the caller must then drop what it has collected.
ListRead JsonReader::replyList(QByteArrayView replyText, qsizetype room, QLatin1StringView key, LocalTimeCache *times,
                        const JsonRead::detail::Visit &visit, const JsonRead::detail::Restart &restart,
                        const JsonRead::detail::Expect &expect, QByteArrayView *listText)
{
    const QByteArrayView text = withoutByteOrderMark(replyText);
    // The lease and the input come before the document so that they are destroyed after it: the
    // document reads from both.
    ParserLease lease;
    const ReadInput input(text, room);
    od::document doc;
    if (lease.parser().iterate(input.view()).get(doc) != simdjson::SUCCESS)
        return ListRead::Unreadable;
    od::json_type rootType;
    if (doc.type().get(rootType) != simdjson::SUCCESS)
        return ListRead::Unreadable;
    if (rootType != od::json_type::object)
        return ListRead::Empty; // not an object: an empty reply, whether or not it reads
    od::object root;
    if (doc.get_object().get(root) != simdjson::SUCCESS)
        return ListRead::Unreadable;
    const QByteArrayView wanted(key.data(), key.size());
    JsonReader reader(doc, input.text().data() + input.text().size());
    JsonFields fields(times);
    // 1024 entries of a view and a QString come to about 40 KB on a 64-bit system, too much to put
    // on the stack lightly.
    const auto texts = std::make_unique<JsonFields::SharedTexts>();
    fields.shareTexts(texts.get());
    ListRead status = ListRead::Empty;
    for (auto result : root) {
        od::field field;
        if (std::move(result).get(field) != simdjson::SUCCESS)
            return ListRead::Unreadable;
        od::value &v = field.value();
        QByteArrayView rawKey;
        if (!JsonReader::keyOf(field, v, rawKey))
            return ListRead::Unreadable;
        QString decoded;
        if (hasBackslash(rawKey) && !decodeInner(rawKey, &decoded))
            return ListRead::Unreadable;
        const bool match = hasBackslash(rawKey) ? decoded == key : sameKey(rawKey, wanted);
        if (!match) {
            if (!reader.skip(v, 2))
                return ListRead::Unreadable;
            continue;
        }
        // A key written twice: the last one counts.
        restart();
        od::json_type type;
        if (v.type().get(type) != simdjson::SUCCESS)
            return ListRead::Unreadable;
        if (type == od::json_type::null) {
            // This also undoes an earlier list under the same key, so a list followed by a null
            // for that key ends as Empty.
            status = ListRead::Empty;
            if (!reader.skip(v, 2))
                return ListRead::Unreadable;
            continue;
        }
        if (type != od::json_type::array) {
            status = ListRead::NotList;
            if (!reader.skip(v, 2))
                return ListRead::Unreadable;
            continue;
        }
        const char *start = v.raw_json_token().data();
        od::array arr;
        if (v.get_array().get(arr) != simdjson::SUCCESS)
            return ListRead::Unreadable;
        // Has to be set before the elements are read: elements() visits only while the status is
        // List, and changes it to NotList at the first element that is no object.
        status = ListRead::List;
        // The root is level 1 and the list level 2, so its elements are read at level 3.
        if (!reader.elements(arr, fields, 3, status, visit, expect))
            return ListRead::Unreadable;
        if (listText) {
            // A part of the caller's text: the padded copy, if one was made, is gone after the reading.
            const QByteArrayView span = reader.span(start);
            *listText = text.sliced(span.data() - input.text().data(), span.size());
        }
    }
    if (!reader.atEnd())
        return ListRead::Unreadable; // more after the object, which QJsonDocument refuses
    return status;
}

bool JsonReader::elements(od::array &arr, JsonFields &fields, int depth, ListRead &status,
                          const JsonRead::detail::Visit &visit, const JsonRead::detail::Expect &expect)
{
    bool first = true;
    for (auto element : arr) {
        od::value e;
        od::json_type elementType;
        if (element.get(e) != simdjson::SUCCESS || e.type().get(elementType) != simdjson::SUCCESS)
            return false;
        if (elementType != od::json_type::object) {
            status = ListRead::NotList;
            if (!skip(e, depth))
                return false;
            continue;
        }
        const char *elementStart = e.raw_json_token().data();
        od::object obj;
        if (e.get_object().get(obj) != simdjson::SUCCESS)
            return false;
        // The same fields serve every element, so whatever the last visitor saw is gone from here
        // on.
        fields.reset();
        if (!object(obj, elementStart, fields, depth))
            return false;
        // After a non-object the remaining elements are still read, to find broken text, but they
        // are no longer passed on.
        if (status == ListRead::List) {
            visit(fields);
            if (first && expect) {
                // The rest of the text in elements of this one's size (and its comma).
                const QByteArrayView read = fields.m_text;
                const qsizetype size = std::max<qsizetype>(read.size() + 1, JsonRead::detail::smallestGuessedElement);
                // A first element of 199 bytes with 10000 bytes left gives 1 + 10000 / 200 = 51,
                // as long as smallestGuessedElement is not above 200. That lower bound keeps a
                // tiny first element from promising a huge count. It is an estimate only, as the
                // remaining text also holds whatever follows the list.
                expect(1 + (m_end - (read.data() + read.size())) / size);
            }
        }
        first = false;
    }
    return true;
}

ListRead JsonReader::arrayList(QByteArrayView arrayText, qsizetype room, LocalTimeCache *times,
                              const JsonRead::detail::Visit &visit, const JsonRead::detail::Expect &expect)
{
    const QByteArrayView text = withoutByteOrderMark(arrayText);
    ParserLease lease;
    const ReadInput input(text, room);
    od::document doc;
    od::json_type rootType;
    if (lease.parser().iterate(input.view()).get(doc) != simdjson::SUCCESS
        || doc.type().get(rootType) != simdjson::SUCCESS) {
        return ListRead::Unreadable;
    }
    // Here a null or an object is NotList, whereas replyList treats a null under its key as Empty.
    if (rootType != od::json_type::array)
        return ListRead::NotList;
    od::array arr;
    if (doc.get_array().get(arr) != simdjson::SUCCESS)
        return ListRead::Unreadable;
    JsonReader reader(doc, input.text().data() + input.text().size());
    JsonFields fields(times);
    const auto texts = std::make_unique<JsonFields::SharedTexts>();
    fields.shareTexts(texts.get());
    ListRead status = ListRead::List;
    // The list itself is the root at level 1, so its elements are level 2.
    if (!reader.elements(arr, fields, 2, status, visit, expect))
        return ListRead::Unreadable;
    if (!reader.atEnd())
        return ListRead::Unreadable;
    return status;
}

ListRead JsonRead::detail::visitReplyList(QByteArrayView replyText, qsizetype room, QLatin1StringView key,
                                          LocalTimeCache *times, const Visit &visit, const Restart &restart,
                                          const Expect &expect, QByteArrayView *listText)
{
    return JsonReader::replyList(replyText, room, key, times, visit, restart, expect, listText);
}

ListRead JsonRead::detail::visitArray(QByteArrayView arrayText, qsizetype room, LocalTimeCache *times, const Visit &visit,
                                      const Expect &expect)
{
    return JsonReader::arrayList(arrayText, room, times, visit, expect);
}

QByteArray JsonRead::memberText(QByteArrayView objectText, QLatin1StringView key)
{
    const JsonFields fields(objectText);
    const QByteArrayView raw = fields.rawValue(key);
    // The fields object and its text end with this function, so the bytes are copied out. A
    // missing key gives a null QByteArray.
    return raw.isNull() ? QByteArray() : raw.toByteArray();
}

// Gives true only when the last member of that name is the bare word false. Any other value, an
// absent key or a root that is no object gives false, and none means that the text could not be
// walked. Values are merely stepped over here, not checked by JSON's grammar as replyList does.
std::optional<bool> JsonRead::isMemberFalse(QByteArrayView objectText, qsizetype room, QLatin1StringView key)
{
    ParserLease lease;
    const ReadInput input(withoutByteOrderMark(objectText), room);
    od::document doc;
    od::json_type rootType;
    if (lease.parser().iterate(input.view()).get(doc) != simdjson::SUCCESS
        || doc.type().get(rootType) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    if (rootType != od::json_type::object)
        return false;
    od::object obj;
    if (doc.get_object().get(obj) != simdjson::SUCCESS)
        return std::nullopt;
    JsonReader reader(doc, input.text().data() + input.text().size());
    const QByteArrayView wanted(key.data(), key.size());
    bool isFalse = false;
    for (auto result : obj) {
        od::field field;
        if (std::move(result).get(field) != simdjson::SUCCESS)
            return std::nullopt;
        od::value &v = field.value();
        QByteArrayView rawKey;
        if (!JsonReader::keyOf(field, v, rawKey))
            return std::nullopt;
        bool match = false;
        if (!hasBackslash(rawKey)) {
            match = sameKey(rawKey, wanted);
        } else {
            QString decoded;
            if (!decodeInner(rawKey, &decoded))
                return std::nullopt;
            match = decoded == key;
        }
        if (match) {
            const std::string_view token = v.raw_json_token();
            // Assigned rather than combined, so the last of a repeated key decides. The text
            // "false" keeps its quotes in the token and does not match.
            isFalse = trimmedEnd(token.data(), token.data() + token.size()) == "false";
        }
    }
    if (!reader.atEnd())
        return std::nullopt;
    return isFalse;
}

// Gives the keys in the order written, repeated ones included. A member that cannot be read
// discards the keys gathered before it, so the result looks like that of an empty object.
QStringList JsonRead::objectKeys(QByteArrayView objectText)
{
    ParserLease lease;
    // A room of 0 forces the padded copy, because the caller says nothing about the bytes behind
    // its text.
    const ReadInput input(objectText, 0);
    od::document doc;
    od::object obj;
    if (lease.parser().iterate(input.view()).get(doc) != simdjson::SUCCESS
        || doc.get_object().get(obj) != simdjson::SUCCESS) {
        return {};
    }
    JsonReader reader(doc, input.text().data() + input.text().size());
    QStringList keys;
    for (auto result : obj) {
        od::field field;
        if (std::move(result).get(field) != simdjson::SUCCESS)
            return {};
        od::value &v = field.value();
        QByteArrayView rawKey;
        if (!JsonReader::keyOf(field, v, rawKey))
            return {};
        QString key;
        if (!hasBackslash(rawKey))
            key = QString::fromUtf8(rawKey);
        else if (!decodeInner(rawKey, &key))
            return {};
        // The value is walked as well, so a key is listed only when its value is readable.
        if (!reader.skip(v, 2))
            return {};
        keys.append(std::move(key));
    }
    return keys;
}

// Expects one whole string token with its quotes. Unlike the tokens given to stringValue, this one
// has not been checked before, so a bad escape has to be reported as none.
std::optional<QString> JsonRead::decodeString(QByteArrayView token)
{
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        return std::nullopt;
    const QByteArrayView inner = stringInner(token);
    if (!hasBackslash(inner))
        return QString::fromUtf8(inner);
    QString out;
    if (!decodeInner(inner, &out))
        return std::nullopt;
    return out;
}
