/*
 * Passes complete addresses through and puts the site origin before everything else, adding a
 * slash only when the text lacks one.
 */
#include "abs_url.h"

#include "config/environment_config.h"
#include "core/models/json_read.h"

std::optional<QString> absUrl(const QJsonValue &value)
{
    if (JsonRead::isMissing(value))
        return std::nullopt;
    return absUrl(JsonRead::text(value));
}

std::optional<QString> absUrl(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(u"http") || text.startsWith(u"data:"))
        return text;
    QString origin = EnvironmentConfig::siteOrigin();
    // Both "a.png" and "/a.png" end up as the origin followed by "/a.png".
    if (!text.startsWith(u'/'))
        origin += u'/';
    return origin + text;
}
