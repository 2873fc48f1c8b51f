#pragma once

#include "core/models/msg.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// The threads exchanged directly with peers on the local network, per peer user id (oldest message first),
// with the unread counts and the last names seen. Peers keep the order in which their threads were first
// stored, which the conversation list follows.
struct LanChats
{
    QList<int> order;                 // peers with a thread, first stored first
    QHash<int, QList<Msg>> threads;
    QHash<int, int> unread;
    QHash<int, QString> names;

    // The peer's thread, created empty at the end of `order` when missing.
    QList<Msg> &thread(int peer);
    const QList<Msg> *findThread(int peer) const;
    // Sign-out empties the threads; unread counts and names stay for the next sign-in.
    void clearThreads();

    bool operator==(const LanChats &) const = default;
};

// The "lan_chats" store format: one object whose keys are the peers' ids as decimal text, each with
// {"name", "unread", "msgs"}; a message is {"id", "s", "at", "t", "n", "st"}.
namespace LanChatsStore {

inline constexpr qsizetype maxStoredMessages = 300;

// Every peer with a thread (also an empty one), in order, each thread cut to its last `maxMessages`.
QByteArray encode(const LanChats &chats, qsizetype maxMessages = maxStoredMessages);

// Reads a stored file into `chats`: each entry replaces the thread, unread count and name of its peer.
// Entries whose key is not an id above 0, or whose value is not an object, are skipped; an entry whose "msgs"
// is not a list ends the reading, keeping what came before. `now` is the time of a message whose time is
// unreadable. Returns false when the text is no JSON object (nothing is read).
bool decode(QByteArrayView json, LanChats &chats, const QDateTime &now);

} // namespace LanChatsStore
