/*
 * Builds device and link request records from JSON objects by the lenient JsonRead rules, so a
 * missing or null text member ends as "" instead of a failure.
 */
#include "linked_device.h"

#include "core/api/server_time.h"
#include "core/models/json_read.h"

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

QString firstText(const QJsonObject &record, std::initializer_list<QLatin1StringView> keys)
{
    return JsonRead::text(JsonRead::firstValue(record, keys));
}

} // namespace

LinkedDevice LinkedDevice::fromJson(const QJsonObject &record)
{
    LinkedDevice device;
    device.id = firstText(record, {"device_id"_L1, "id"_L1});
    device.name = firstText(record, {"device_name"_L1, "name"_L1});
    // Read without the fallback: {"device_name": null, "name": "Tablet"} gives name "Tablet" but
    // deviceName "".
    device.deviceName = JsonRead::text(record.value("device_name"_L1));
    device.lastActive = parseServerTime(JsonRead::firstValue(record, {"last_active"_L1, "created_at"_L1}));
    return device;
}

LinkRequest LinkRequest::fromJson(const QJsonObject &record)
{
    return LinkRequest{firstText(record, {"request_id"_L1, "id"_L1}), firstText(record, {"device_name"_L1})};
}
