#pragma once

#include "core/models/conv.h"

#include <QString>

// What a conversation row shows when its last message is a call (content "kind|status|seconds").
struct CallSummary
{
    QString text;
    QString glyph; // "handset", "missed", "outgoing" or "incoming"
    QString tone;  // "secondary", "missed" (red) or "answered" (green)
};

// None unless the last message is a call. `myId` is the signed-in user's id, 0 without one.
std::optional<CallSummary> callSummary(const Conv &conv, int myId);
