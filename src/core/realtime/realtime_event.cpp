/*
 * Sorts events into kinds by comparing their type text, case-sensitively, with fixed names and one
 * prefix for call signals; a missing type reads as empty text and so ends up as Other.
 */
#include "realtime_event.h"

#include "core/models/json_read.h"

QString realtimeEventType(const QJsonObject &event)
{
    return JsonRead::text(event.value(QLatin1StringView("type")));
}

RealtimeEventKind classifyRealtimeEvent(const QString &type)
{
    if (type == u"sse_reconnect")
        return RealtimeEventKind::Reconnect;
    if (type == u"sse_busy" || type == u"ping" || type == u"error")
        return RealtimeEventKind::Ignored;
    if (type.startsWith(u"call_") || type == u"incoming_call")
        return RealtimeEventKind::Call;
    if (type == u"new_message" || type == u"message")
        return RealtimeEventKind::Message;
    return RealtimeEventKind::Other;
}
