#pragma once

#include <QVariant>

#include <optional>

// A field that may be missing as a QVariant: none reads as an empty QVariant (null in QML).
template<typename V>
QVariant optionalValue(const std::optional<V> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}
