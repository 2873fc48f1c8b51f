#pragma once

#include <QJsonObject>
#include <QString>

// What the event stream and the WebSocket relay deliver, sorted by the event's "type".
enum class RealtimeEventKind {
    Reconnect, // "sse_reconnect": carries the stream's resume point
    Ignored,   // "sse_busy", "ping", "error"
    Call,      // "call_..." and "incoming_call": peer-call signals
    Message,   // "new_message", "message"
    Other,     // anything else: a change somewhere that the lists should pick up
};

// The event's "type" as text (empty when missing).
QString realtimeEventType(const QJsonObject &event);
RealtimeEventKind classifyRealtimeEvent(const QString &type);
