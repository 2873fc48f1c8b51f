/*
 * Reads one service reply into a WaLinkStatus field by field; no field can fail the whole.
 */
#include "wa_link_status.h"

#include "core/models/json_read.h"

using namespace Qt::Literals::StringLiterals;

WaLinkStatus WaLinkStatus::fromJson(const QJsonObject &reply)
{
    WaLinkStatus status;
    status.connected = reply.value("connected"_L1) == QJsonValue(true);
    // An absent value differs from false, so it counts as online, while `connected` needs a real
    // true.
    status.online = reply.value("online"_L1) != QJsonValue(false);
    const QJsonValue raw = reply.value("qr_raw"_L1);
    status.qrRaw = raw.isString() ? raw.toString() : QString();
    const QJsonValue image = reply.value("qr"_L1);
    status.qrImage = image.isString() ? image.toString() : QString();
    // Turned into text first, so 30 and "30" parse alike.
    status.qrAge = JsonRead::parseInt(JsonRead::text(reply.value("qr_age"_L1)));
    const QJsonValue code = reply.value("code"_L1);
    if (!JsonRead::isMissing(code))
        status.code = JsonRead::text(code);
    status.error = JsonRead::textOrNone(reply.value("error"_L1));
    return status;
}
