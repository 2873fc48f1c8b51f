#pragma once

#include "core/models/person.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The forms in which operation results reach QML: an invalid QVariant becomes undefined, null() becomes null,
// maps become objects and lists arrays.
namespace QmlValues {

QVariant null();
// The text, or undefined for none.
QVariant text(const std::optional<QString> &value);
QVariant object(const std::optional<QJsonObject> &value);
QVariant objects(const QList<QJsonObject> &list);
// Keys as the models name them: id, displayName, username, phone, avatar, online, verified; a missing text is null.
QVariantMap person(const Person &person);
QVariant people(const QList<Person> &people);

} // namespace QmlValues
