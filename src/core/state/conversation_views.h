#pragma once

#include "core/lan/lan_types.h"
#include "core/models/conv.h"
#include "core/models/msg.h"
#include "core/storage/lan_chats.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

// The read-only views of the conversation store, as pure functions of the lists they are built from.

// The list the conversation list shows. WhatsApp channel: the WhatsApp list, newest first. Own channel: the
// own list with the local-network threads merged in (a newer local-network text becomes the last message of
// the peer's direct conversation, in `chats` itself) and a local-network-only chat for each known peer or
// thread without one, pinned first, then newest first.
QList<Conv> conversationsView(bool whatsApp, QList<Conv> &chats, const QList<Conv> &waChats,
                              const QList<LanPeer> &peers, const LanChats &lan);

// The row of `conversationsView` with this id, found without building the list (nor writing into `chats`).
std::optional<Conv> conversationInView(bool whatsApp, const QList<Conv> &chats, const QList<Conv> &waChats,
                                       const QList<LanPeer> &peers, const LanChats &lan, int id);

// What decides which server messages a channel shows.
struct ChannelContext
{
    bool whatsApp = false;
    int myUserId = 0;                      // 0 when signed out
    const QSet<qint64> *waSentIds = nullptr; // messages this client sent through the WhatsApp relay
};

// A message that went through the WhatsApp relay (or is a verification text sent there).
bool isRelayed(const Msg &message, const QSet<qint64> *waSentIds);
bool passesChannelTest(const Msg &message, const Conv &conv, const ChannelContext &context);

// The messages a conversation shows, oldest first: its server messages that pass the channel test, and
// the local-network thread of its other user.
QList<Msg> messagesForView(const Conv &conv, const QHash<int, QList<Msg>> &messages, const LanChats &lan,
                           const ChannelContext &context);
