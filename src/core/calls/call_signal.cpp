#include "call_signal.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One value as JSON text, whatever its kind (a bare value is not a JSON document of its own).
QByteArray encodeValue(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QJsonValue CallSignal::value(QStringView key) const
{
    for (const Field &field : m_fields) {
        if (field.first == key)
            return field.second;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QJsonObject CallSignal::toObject() const
{
    QJsonObject object;
    for (const Field &field : m_fields)
        object.insert(field.first, field.second);
    return object;
}

QByteArray CallSignal::toJson() const
{
    QByteArray out("{");
    for (const Field &field : m_fields) {
        if (out.size() > 1)
            out += ',';
        out += encodeValue(field.first);
        out += ':';
        out += encodeValue(field.second);
    }
    out += '}';
    return out;
}
