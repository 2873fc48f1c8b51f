#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QList>

#include <cstring>

// A forward-only cursor over JSON text for the raw readers: it finds where values end and checks little else.
// Every step stays inside the text. Internal to core/models.
class RawJsonScanner
{
public:
    explicit RawJsonScanner(QByteArrayView text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
    }

    const char *pos() const { return m_p; }
    QByteArrayView rest() const { return QByteArrayView(m_p, m_end - m_p); }
    void advance(qsizetype n) { m_p = n < m_end - m_p ? m_p + n : m_end; }
    char peek() const { return m_p < m_end ? *m_p : '\0'; }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool consume(char c)
    {
        skipSpace();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    // At the opening quote; leaves the cursor after the closing quote.
    bool skipString()
    {
        const char *from = m_p + 1;
        for (;;) {
            const void *hit = from < m_end ? std::memchr(from, '"', size_t(m_end - from)) : nullptr;
            if (!hit)
                return false;
            const char *q = static_cast<const char *>(hit);
            const char *b = q;
            while (b > m_p + 1 && b[-1] == '\\')
                --b;
            if (((q - b) & 1) == 0) {
                m_p = q + 1;
                return true;
            }
            from = q + 1;
        }
    }

    // Skips one value of any kind, from its first character.
    bool skipValue()
    {
        skipSpace();
        if (m_p >= m_end)
            return false;
        const char c = *m_p;
        if (c == '"')
            return skipString();
        if (c != '{' && c != '[') {
            const char *start = m_p;
            while (m_p < m_end && isScalarChar(*m_p))
                ++m_p;
            return m_p > start;
        }
        int depth = 0;
        while (m_p < m_end) {
            switch (*m_p) {
            case '"':
                if (!skipString())
                    return false;
                continue;
            case '{':
            case '[':
                ++depth;
                break;
            case '}':
            case ']':
                if (--depth == 0) {
                    ++m_p;
                    return true;
                }
                break;
            default:
                break;
            }
            ++m_p;
        }
        return false;
    }

    // Walks the members of the object at the cursor: `onMember(rawKey)` is called with the cursor on the
    // value's first character and must leave it after the value.
    template<typename OnMember>
    bool walkObject(OnMember &&onMember)
    {
        if (!consume('{'))
            return false;
        if (consume('}'))
            return true;
        for (;;) {
            skipSpace();
            if (peek() != '"')
                return false;
            const char *keyStart = m_p;
            if (!skipString())
                return false;
            const QByteArrayView rawKey(keyStart, m_p - keyStart);
            if (!consume(':'))
                return false;
            skipSpace();
            if (!onMember(rawKey))
                return false;
            if (consume(','))
                continue;
            return consume('}');
        }
    }

    // Splits the array at the cursor into its elements' texts.
    bool splitArray(QList<QByteArrayView> &elements)
    {
        if (!consume('['))
            return false;
        if (consume(']'))
            return true;
        for (;;) {
            skipSpace();
            const char *start = m_p;
            if (!skipValue())
                return false;
            elements.append(QByteArrayView(start, m_p - start));
            if (consume(','))
                continue;
            return consume(']');
        }
    }

    // A raw key token against a plain key; escaped keys are decoded first.
    static bool keyEquals(QByteArrayView rawKey, QLatin1StringView key);

private:
    static bool isScalarChar(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '+' || c == '.' || c == 'E';
    }

    const char *m_p;
    const char *m_end;
};
