/*
 * Reads JSON text by cutting views out of it: elements, member values and key tokens are spans of
 * the caller's buffer, so they hold only while that buffer lives. The walking is left to
 * RawJsonScanner, whose cursor marks where each value starts and ends; only decodeString builds
 * new text. The scanner's keyEquals is defined here too and leans on decodeString for keys written
 * with escapes.
 */
#include "raw_json.h"

#include "core/models/raw_json_scanner.h"

namespace RawJson {

QList<QByteArrayView> arrayElements(QByteArrayView text)
{
    RawJsonScanner s(text);
    QList<QByteArrayView> elements;
    // splitArray appends as it goes, so a fault midway leaves a partial list; it is dropped here
    // and the caller gets all or nothing.
    return s.splitArray(elements) ? elements : QList<QByteArrayView>{};
}

QByteArrayView memberValue(QByteArrayView objectText, QLatin1StringView key)
{
    QByteArrayView found;
    RawJsonScanner s(objectText);
    const bool ok = s.walkObject([&](QByteArrayView rawKey) {
        const char *start = s.pos();
        if (!s.skipValue())
            return false;
        // A match does not end the walk: {"a":1,"a":2} must give 2, and a fault after the match
        // must still give a null view.
        if (RawJsonScanner::keyEquals(rawKey, key))
            found = QByteArrayView(start, s.pos() - start);
        return true;
    });
    return ok ? found : QByteArrayView{};
}

bool forEachMember(QByteArrayView objectText, const std::function<void(QByteArrayView, QByteArrayView)> &visit)
{
    RawJsonScanner s(objectText);
    return s.walkObject([&](QByteArrayView rawKey) {
        const char *start = s.pos();
        if (!s.skipValue())
            return false;
        visit(rawKey, QByteArrayView(start, s.pos() - start));
        return true;
    });
}

QString decodeString(QByteArrayView token)
{
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        return {};
    const QByteArrayView inner = token.sliced(1, token.size() - 2);
    if (!hasBackslash(inner))
        return QString::fromUtf8(inner);
    QString out;
    out.reserve(inner.size());
    qsizetype i = 0;
    while (i < inner.size()) {
        const qsizetype slash = inner.indexOf('\\', i);
        if (slash < 0) {
            out += QString::fromUtf8(inner.sliced(i));
            break;
        }
        out += QString::fromUtf8(inner.sliced(i, slash - i));
        if (slash + 1 >= inner.size())
            break;
        const char e = inner[slash + 1];
        // Steps past the escaped character as well, so the second backslash of an escaped pair is
        // not taken for the start of another escape.
        i = slash + 2;
        switch (e) {
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
            // With fewer than four characters left, the text decoded so far is the result.
            if (i + 4 > inner.size())
                return out;
            char16_t unit = 0;
            for (int k = 0; k < 4; ++k) {
                const char h = inner[i + k];
                const int v = h >= '0' && h <= '9' ? h - '0'
                        : h >= 'a' && h <= 'f'     ? h - 'a' + 10
                        : h >= 'A' && h <= 'F'     ? h - 'A' + 10
                                                   : -1;
                if (v < 0)
                    return out;
                // Each digit shifts the earlier ones up by four bits: 00e9 runs 0, 0, 14, then 14
                // * 16 + 9 = 233.
                unit = char16_t(unit * 16 + v);
            }
            i += 4;
            out += QChar(unit); // a pair of surrogates arrives as two escapes, one unit each
            break;
        }
        default:
            out += QLatin1Char(e); // \" \\ \/
            break;
        }
    }
    return out;
}

bool isRealNumber(QByteArrayView token)
{
    if (token.isEmpty())
        return false;
    const char c = token.front();
    // The first character decides whether this is a number at all; without the check the `e` in
    // true or false would count as an exponent.
    if (c != '-' && (c < '0' || c > '9'))
        return false;
    for (const char ch : token) {
        if (ch == '.' || ch == 'e' || ch == 'E')
            return true;
    }
    return false;
}

} // namespace RawJson

bool RawJsonScanner::keyEquals(QByteArrayView rawKey, QLatin1StringView key)
{
    // Needs both quotes in place, so at least two bytes; walkObject passes only tokens that
    // skipString has closed.
    const QByteArrayView inner = rawKey.sliced(1, rawKey.size() - 2);
    if (!RawJson::hasBackslash(inner))
        return inner == QByteArrayView(key.data(), key.size());
    return RawJson::decodeString(rawKey) == key;
}
