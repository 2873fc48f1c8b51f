#pragma once

#include "core/models/msg.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

// A message of this user that the service has not taken: failed, or cut short by the end of the run while
// sending. It stays in its conversation, across restarts, until it is sent again or deleted.
struct UnsentMessage
{
    int convId = 0;
    Msg msg;          // local id (negative), sender, type, time, text or file name, duration
    QString file;     // a file message: the kept copy of its file
    qint64 replyTo = 0; // the message it answered, above 0 when one

    bool operator==(const UnsentMessage &) const = default;
};

// The "unsent" store: {"messages": [{"c", "id", "s", "type", "at", "t", "name", "dur", "file", "r"}, ...]} in the
// order the messages were written. Every message reads back as "failed".
namespace UnsentStore {

QByteArray encode(const QList<UnsentMessage> &messages);
// Entries that are not objects, or lack a conversation or a local id, are skipped; `now` stands for an
// unreadable time. Anything but such an object reads as no messages.
QList<UnsentMessage> decode(QByteArrayView json, const QDateTime &now);

} // namespace UnsentStore
