#include "blocked_user.h"

#include "core/api/abs_url.h"
#include "core/models/json_read.h"

using namespace Qt::Literals::StringLiterals;

BlockedUser BlockedUser::fromJson(const QJsonObject &record)
{
    BlockedUser user;
    user.id = JsonRead::intOr(record.value("id"_L1), 0);
    // A display name sent empty still wins over the user name.
    for (const auto key : {"display_name"_L1, "username"_L1}) {
        const QJsonValue value = record.value(key);
        if (!value.isUndefined() && !value.isNull()) {
            user.name = JsonRead::text(value);
            break;
        }
    }
    user.avatar = absUrl(record.value("avatar"_L1));
    return user;
}
