/*
 * Turns a conversation's last message into the text, glyph and tone of its row when that message
 * is a call. The content is split into kind and status, then the sender and the status choose the
 * wording.
 */
#include "call_summary.h"

using namespace Qt::Literals::StringLiterals;

std::optional<CallSummary> callSummary(const Conv &conv, int myId)
{
    if (conv.lastMessageType != u"call")
        return std::nullopt;
    const QString content = conv.lastMessageContent.value_or(QString()).trimmed();
    // These defaults stand when the content is empty: an incoming call then reads "Missed voice
    // call", the user's own "No answer".
    QString kind = u"audio"_s;
    QString status = u"missed"_s;
    if (content.contains(u'|')) {
        const QStringList parts = content.split(u'|');
        kind = parts.value(0);
        status = parts.value(1);
    } else if (!content.isEmpty()) {
        // Content without a bar is shown as it is, whoever sent it.
        return CallSummary{content, u"handset"_s, u"secondary"_s};
    }
    const bool mine = conv.lastMessageSenderId == myId;
    const bool answered = status == u"answered" || status == u"completed";
    const bool video = kind == u"video";
    if (!answered && !mine)
        return CallSummary{video ? u"Missed video call"_s : u"Missed voice call"_s, u"missed"_s, u"missed"_s};
    // Only the user's own calls get here: "audio|rejected|0" gives "Call declined", any other
    // unanswered status "No answer".
    if (!answered)
        return CallSummary{status == u"rejected" ? u"Call declined"_s : u"No answer"_s, u"outgoing"_s, u"secondary"_s};
    return CallSummary{(mine ? u"Outgoing "_s : u"Incoming "_s) + (video ? u"video"_s : u"voice"_s) + u" call"_s,
                       mine ? u"outgoing"_s : u"incoming"_s, u"answered"_s};
}
