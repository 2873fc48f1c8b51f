#pragma once

// What the account pages read from the service's records.

#include "core/models/json_read.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariantList>

#include <initializer_list>

namespace AccountRecord {

// The first of `keys` that the record holds with a value; undefined when none.
inline QJsonValue firstValue(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return QJsonValue();
}

inline QString firstText(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    return JsonRead::text(firstValue(object, keys));
}

// A page's rows, one for each record the service listed.
template<typename RowOf>
QVariantList rowsOf(const QList<QJsonObject> &records, RowOf rowOf)
{
    QVariantList rows;
    rows.reserve(records.size());
    for (const QJsonObject &record : records)
        rows.append(rowOf(record));
    return rows;
}

} // namespace AccountRecord
