#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// A media address from the service made absolute: full http(s) and data: addresses as they are, anything else a
// path on the service host; none for a missing value or an empty text.
std::optional<QString> absUrl(const QJsonValue &value);
std::optional<QString> absUrl(const QString &text);
