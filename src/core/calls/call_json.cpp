/*
 * Reads single fields of call signals through the application's shared JSON rules, so a missing
 * value gives a fallback, an empty text or an empty URL instead of an error.
 */
#include "call_json.h"

#include "core/api/abs_url.h"
#include "core/models/json_read.h"

namespace CallJson {

qint64 toInt64(const QJsonValue &value, qint64 fallback)
{
    return JsonRead::int64OrNone(value).value_or(fallback);
}

int toInt(const QJsonValue &value, int fallback)
{
    return JsonRead::intOr(value, fallback);
}

QString toText(const QJsonValue &value)
{
    return JsonRead::text(value);
}

bool toFlag(const QJsonValue &value)
{
    return JsonRead::flagPlus(value);
}

QString firstText(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString text = toText(map.value(QLatin1String(key)));
        // An empty name does not end the search: "caller_name" "" with "caller_username" "ann"
        // gives "ann".
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QUrl absoluteUrl(const QString &text)
{
    const std::optional<QString> url = absUrl(text);
    return url ? QUrl(*url) : QUrl();
}

} // namespace CallJson
