#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

// A peer-call signal as this side sends it: a JSON object whose keys stay in the order they were written
// ("type" first, then "target_user_id", ...), on every carrier. A QJsonObject would sort them.
class CallSignal
{
public:
    using Field = std::pair<QString, QJsonValue>;

    CallSignal() = default;
    CallSignal(std::initializer_list<Field> fields) : m_fields(fields) {}

    // The value of `key`; undefined when absent.
    QJsonValue value(QStringView key) const;
    // The object for reading (its keys sorted).
    QJsonObject toObject() const;
    operator QJsonObject() const { return toObject(); }
    // Compact UTF-8 JSON with the keys in their order.
    QByteArray toJson() const;

    const QList<Field> &fields() const { return m_fields; }

private:
    QList<Field> m_fields;
};
