#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <cstring>
#include <functional>

// Scanners over raw JSON text. The records read their members from the text itself: QJsonDocument sorts an
// object's keys (the written order of reactions matters) and stores 12.0 and 1.2e1 as the integer 12 (a real
// must read as the default). The text has normally passed QJsonDocument already; malformed text gives
// "not found" rather than an error, and no step leaves the text.
namespace RawJson {

// The elements of the array that starts `text` (anything after its closing bracket is ignored); empty when the
// text does not start with a well-formed array.
QList<QByteArrayView> arrayElements(QByteArrayView text);

// The raw value of the member `key` of the object `objectText` (the last one when written twice), or a null view.
QByteArrayView memberValue(QByteArrayView objectText, QLatin1StringView key);

// Visits the members of the object `objectText` in written order with (raw key token, raw value text).
// Returns false when the text is not a well-formed object; members visited before the fault stay visited.
bool forEachMember(QByteArrayView objectText, const std::function<void(QByteArrayView, QByteArrayView)> &visit);

// The decoded text of a raw JSON string token (with its quotes); empty for anything else.
QString decodeString(QByteArrayView token);

// Whether a raw number token is written with a fraction or an exponent.
bool isRealNumber(QByteArrayView token);

inline bool hasBackslash(QByteArrayView bytes)
{
    return !bytes.isEmpty() && std::memchr(bytes.data(), '\\', size_t(bytes.size()));
}

} // namespace RawJson

// The raw text of one JSON object, handed to a record's fromJson beside its QJsonObject. When it is given the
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
