#pragma once

#include "core/models/conv.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The conversation's WhatsApp number (digits; may be empty).
QString waPhoneOf(const Conv &conv);
// The name and photo of the WhatsApp caller with this number, found by its last 9 digits: WhatsApp
// conversations first, then the own ones, groups left out.
std::pair<QString, std::optional<QString>> waPeerIn(const QList<Conv> &waChats, const QList<Conv> &chats,
                                                    const QString &number);
