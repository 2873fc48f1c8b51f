#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <initializer_list>

// The shared lenient reading rules, as call signals and bridge replies use them.
namespace CallJson {

// The value as text parsed as a decimal integer; anything else (missing, a real, a word) gives `fallback`.
qint64 toInt64(const QJsonValue &value, qint64 fallback = 0);
int toInt(const QJsonValue &value, int fallback = 0);
// The text form of a value ("" when missing or null).
QString toText(const QJsonValue &value);
// True for true, 1 and "1".
bool toFlag(const QJsonValue &value);
// The first of `keys` whose text is not empty, else "".
QString firstText(const QJsonObject &map, std::initializer_list<const char *> keys);
// A photo address made absolute on the service host; "" gives none.
QUrl absoluteUrl(const QString &text);

} // namespace CallJson
