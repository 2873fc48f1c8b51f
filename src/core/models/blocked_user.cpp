#include "blocked_user.h"

#include "core/api/abs_url.h"
#include "core/models/json_read.h"

using namespace Qt::Literals::StringLiterals;

BlockedUser BlockedUser::fromJson(const QJsonObject &record)
{
    BlockedUser user;
    user.id = JsonRead::intOr(record.value("id"_L1), 0);
    // A display name sent empty still wins over the user name.
    user.name = JsonRead::text(JsonRead::firstValue(record, {"display_name"_L1, "username"_L1}));
    user.avatar = absUrl(record.value("avatar"_L1));
    return user;
}
