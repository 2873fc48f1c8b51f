/*
 * Answers, role by role, what the views read of conversation and message records, and tells them
 * which rows to read again. Each model derives its values on demand in value(), so text, glyphs
 * and flags are computed from the record and are not stored in it. What a record does not hold
 * needs separate signals: the user and the reachable peers come through setContext(), the current
 * date through refreshDates(), and a message's older neighbour through follow(). Message lists
 * enter by show(), are reversed to newest first and filtered by the search, and then either
 * replace the rows or are merged into them.
 */
#include "call_summary.h"
#include "chat_when.h"
#include "conversation_list_model.h"
#include "message_list_model.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

// A role needs both a name here, which delegates bind to, and a case in value(); without the case
// it reads as an invalid QVariant.
QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {
        {ConvIdRole, "convId"},
        {TypeRole, "type"},
        {TitleRole, "title"},
        {AvatarRole, "avatar"},
        {OtherUserIdRole, "otherUserId"},
        {LastMessageContentRole, "lastMessageContent"},
        {LastMessageTypeRole, "lastMessageType"},
        {LastMessageAtRole, "lastMessageAt"},
        {UnreadCountRole, "unreadCount"},
        {PinnedRole, "pinned"},
        {MutedRole, "muted"},
        {LanOnlyRole, "lanOnly"},
        {IsAiBotRole, "isAiBot"},
        {VerifiedRole, "verified"},
        {OnlineRole, "online"},
        {LastMessageSenderIdRole, "lastMessageSenderId"},
        {WaShadowRole, "waShadow"},
        {ChannelRole, "channel"},
        {UsernameRole, "username"},
        {StatusMessageRole, "statusMessage"},
        {PhoneRole, "phone"},
        {IsGroupRole, "isGroup"},
        {PreviewRole, "preview"},
        {OnLanRole, "onLan"},
        {WhenRole, "when"},
        {LastFromMeRole, "lastFromMe"},
        {CallTextRole, "callText"},
        {CallGlyphRole, "callGlyph"},
        {CallToneRole, "callTone"},
        {LineRole, "line"},
        {LineGlyphRole, "lineGlyph"},
    };
}

bool ConversationListModel::isOnLan(const Conv &conv) const
{
    // The peers are those of the last setContext(), so the answer changes only with a new context.
    // A row without another user, or any row of the WhatsApp channel, is never on the local
    // network.
    return !m_context.whatsApp && conv.otherUserId && m_context.lanUsers.contains(*conv.otherUserId);
}

// Reads the context-dependent values before and after the change and signals only real
// differences. If user 7 joins lanUsers, only rows whose otherUserId is 7 are signalled, and only
// for OnLanRole.
void ConversationListModel::setContext(Context context)
{
    if (context == m_context)
        return;
    // The roles whose value depends on m_context, directly or through callSummary() and
    // LastFromMeRole. A role that starts to read the context must be added here, or views keep
    // showing its old value.
    static const QList<int> bound{OnLanRole, LastFromMeRole, CallTextRole, CallGlyphRole, CallToneRole, LineRole,
                                  LineGlyphRole};
    // Collected before m_context is replaced, because value() reads the member and could not give
    // the old answers afterwards.
    QList<QVariantList> before;
    before.reserve(rows().size());
    for (const Conv &c : rows()) {
        QVariantList values;
        for (const int role : bound)
            values.append(value(c, role));
        before.append(values);
    }
    m_context = std::move(context);
    for (qsizetype row = 0; row < rows().size(); ++row) {
        QList<int> changed;
        for (qsizetype i = 0; i < bound.size(); ++i) {
            // before[row][i] belongs to bound[i], so both loops must go through the roles in the
            // same order.
            if (value(rows()[row], bound[i]) != before[row][i])
                changed.append(bound[i]);
        }
        if (!changed.isEmpty())
            Q_EMIT dataChanged(index(int(row)), index(int(row)), changed);
    }
}

void ConversationListModel::refreshDates()
{
    // No record changes at midnight, only the wording chatWhen() gives for the same time, so the
    // rows have to be signalled explicitly.
    rowsChanged({WhenRole});
}

QVariant ConversationListModel::value(const Conv &c, int role) const
{
    switch (role) {
    case ConvIdRole: return c.id;
    case TypeRole: return c.type;
    case TitleRole: return c.title;
    case AvatarRole: return optionalValue(c.avatar);
    case OtherUserIdRole: return optionalValue(c.otherUserId);
    case LastMessageContentRole: return optionalValue(c.lastMessageContent);
    case LastMessageTypeRole: return optionalValue(c.lastMessageType);
    case LastMessageAtRole: return optionalValue(c.lastMessageAt);
    case UnreadCountRole: return c.unreadCount;
    case PinnedRole: return c.pinned;
    case MutedRole: return c.muted;
    case LanOnlyRole: return c.lanOnly;
    case IsAiBotRole: return c.isAiBot;
    case VerifiedRole: return c.verified;
    case OnlineRole: return c.online;
    case LastMessageSenderIdRole: return optionalValue(c.lastMessageSenderId);
    case WaShadowRole: return c.waShadow;
    case ChannelRole: return c.channel;
    case UsernameRole: return c.username;
    case StatusMessageRole: return c.statusMessage;
    case PhoneRole: return c.phone;
    case IsGroupRole: return c.isGroup();
    case PreviewRole: return c.preview();
    case OnLanRole: return isOnLan(c);
    case WhenRole: return chatWhen(c.lastMessageAt);
    // A call is not counted as the user's own message, which keeps "You: " off its line. An absent
    // sender compares unequal to any id, even when myId is 0.
    case LastFromMeRole: return c.lastMessageType != u"call" && c.lastMessageSenderId == m_context.myId;
    case CallTextRole:
    case CallGlyphRole:
    case CallToneRole: {
        const std::optional<CallSummary> call = callSummary(c, m_context.myId);
        // A row whose last message gives no call summary returns an empty string, so a text
        // binding still receives a string.
        if (!call)
            return QString();
        return role == CallTextRole ? call->text : role == CallGlyphRole ? call->glyph : call->tone;
    }
    case LineRole: {
        // A call's summary as it is; "You: " before the user's own message.
        if (const std::optional<CallSummary> call = callSummary(c, m_context.myId); call && !call->text.isEmpty())
            return call->text;
        // The user's own "Hello" becomes "You: Hello", another sender's stays "Hello". A call
        // whose summary has no text also ends here and shows its plain preview.
        return value(c, LastFromMeRole).toBool() ? u"You: "_s + c.preview() : c.preview();
    }
    case LineGlyphRole: {
        const std::optional<CallSummary> call = callSummary(c, m_context.myId);
        // The call's glyph wins; without one the glyph follows the last message's type, with an
        // empty string standing for no type.
        return call && !call->glyph.isEmpty() ? call->glyph : Msg::mediaGlyph(c.lastMessageType.value_or(QString()));
    }
    }
    return {};
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        {MsgIdRole, "msgId"},
        {SenderIdRole, "senderId"},
        {TypeRole, "type"},
        {CreatedAtRole, "createdAt"},
        {ContentRole, "content"},
        {FileUrlRole, "fileUrl"},
        {FileNameRole, "fileName"},
        {SenderNameRole, "senderName"},
        {StatusRole, "status"},
        {DeletedRole, "deleted"},
        {ViaLanRole, "viaLan"},
        {ReplyToIdRole, "replyToId"},
        {ReplyContentRole, "replyContent"},
        {ReplySenderNameRole, "replySenderName"},
        {ReplyTypeRole, "replyType"},
        {ReactionsRole, "reactions"},
        {DurationRole, "duration"},
        {EditedRole, "edited"},
        {WaIdRole, "waId"},
        {StarredRole, "starred"},
        {IsFileRole, "isFile"},
        {IsVideoRole, "isVideo"},
        {IsAudioRole, "isAudio"},
        {IsImageRole, "isImage"},
        {IsCallRole, "isCall"},
        {IsSystemRole, "isSystem"},
        {DayChipRole, "dayChip"},
        {DayTextRole, "dayText"},
    };
}

// The day chip is answered here and not in value(), which is given one record and cannot see the
// row next to it.
QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    // The index is checked before its row is used; an invalid one falls through to the base class.
    if (role == DayChipRole && checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return dayChipAt(index.row());
    return KeyedListModel::data(index, role);
}

// True on the oldest message of each day. For rows dated 3 May, 3 May and 2 May the answers are
// false, true, true: the last row has no older neighbour and always carries a chip.
bool MessageListModel::dayChipAt(qsizetype row) const
{
    // Newest first: the older neighbour is the next row.
    return row + 1 >= rows().size() || rows()[row].createdAt.date() != rows()[row + 1].createdAt.date();
}

// Expects messages oldest first. m_all keeps the full list only while a search is set; otherwise
// the rows themselves are the full list.
void MessageListModel::show(QList<Msg> messages, qint64 conversationId)
{
    // Newest first, as listed. A list shared with the store is copied in reverse at once: reversing it in place
    // would first copy it and then swap every record.
    if (messages.isDetached()) {
        std::reverse(messages.begin(), messages.end());
    } else {
        QList<Msg> reversed;
        reversed.reserve(messages.size());
        // Const iterators read the shared list without detaching it, so each record is copied
        // once.
        std::copy(messages.crbegin(), messages.crend(), std::back_inserter(reversed));
        messages = std::move(reversed);
    }
    // Both lines test the same condition so that the list is moved once: into the rows without a
    // search, or into m_all after matching() has read it.
    QList<Msg> shown = m_query.isEmpty() ? std::move(messages) : matching(messages);
    m_all = m_query.isEmpty() ? QList<Msg>{} : std::move(messages);
    if (conversationId == m_conversationId) {
        follow(std::move(shown));
        return;
    }
    // Another conversation: its rows replace the others whole, with no diff.
    m_conversationId = conversationId;
    // The new id is stored first and the signal comes last, so a handler of conversationChanged
    // finds both the new id and the new rows.
    reset(std::move(shown));
    Q_EMIT conversationChanged();
}

void MessageListModel::setQuery(const QString &query)
{
    // Read before storeQuery() is handed m_query, since the old state decides whether the rows
    // still are the full list.
    const bool wasAll = m_query.isEmpty();
    if (!storeQuery(m_query, query))
        return;
    // Without a search the rows are every message; the whole list is kept apart only while one is set.
    if (wasAll)
        m_all = rows();
    // Each search filters m_all and not the current rows, so shortening "ab" to "a" brings
    // messages back. Clearing the search hands the full list back and leaves m_all empty.
    follow(m_query.isEmpty() ? std::exchange(m_all, {}) : matching(m_all));
    Q_EMIT queryChanged();
}

QList<Msg> MessageListModel::matching(const QList<Msg> &newestFirst) const
{
    QList<Msg> shown;
    for (const Msg &m : newestFirst) {
        // A message without content never matches. Callers therefore skip this method for an empty
        // query, which would otherwise drop such messages.
        if (m.content && m.content->contains(m_query, Qt::CaseInsensitive))
            shown.append(m);
    }
    return shown;
}

// A chip depends on the neighbour: the rows whose chip is not the one they had are told so.
void MessageListModel::follow(QList<Msg> newestFirst)
{
    // Each row's day is read once: the date of a local time is not cheap to read.
    const auto days = [this] {
        QList<QDate> out;
        out.reserve(rows().size());
        for (const Msg &m : rows())
            out.append(m.createdAt.date());
        return out;
    };
    // The same rule as dayChipAt(), applied to the collected days; the two must agree, or views
    // miss a chip that changed.
    const auto chipAt = [](const QList<QDate> &days, qsizetype row) {
        return row + 1 >= days.size() || days[row] != days[row + 1];
    };
    // Keyed by message id, because inserted or removed rows shift the row numbers.
    QHash<qint64, bool> before;
    {
        const QList<QDate> daysBefore = days();
        before.reserve(daysBefore.size());
        for (qsizetype row = 0; row < daysBefore.size(); ++row)
            before.insert(rows()[row].id, chipAt(daysBefore, row));
    }
    sync(std::move(newestFirst));
    const QList<QDate> daysAfter = days();
    for (qsizetype row = 0; row < daysAfter.size(); ++row) {
        const auto was = before.constFind(rows()[row].id);
        // If a search hides the older of two messages from one day, the newer one's chip turns
        // from false to true and its row is signalled, though its record is unchanged. Rows that
        // were not there before are signalled too.
        if (was == before.cend() || *was != chipAt(daysAfter, row))
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {DayChipRole});
    }
}

void MessageListModel::refreshDates()
{
    // Only the text depends on the current date. Whether a row has a chip depends on two stored
    // dates and stays as it is.
    rowsChanged({DayTextRole});
}

QVariant MessageListModel::value(const Msg &m, int role) const
{
    switch (role) {
    case MsgIdRole: return m.id;
    case SenderIdRole: return m.senderId;
    case TypeRole: return m.type;
    case CreatedAtRole: return m.createdAt;
    case ContentRole: return optionalValue(m.content);
    case FileUrlRole: return optionalValue(m.fileUrl);
    case FileNameRole: return optionalValue(m.fileName);
    case SenderNameRole: return optionalValue(m.senderName);
    case StatusRole: return m.status;
    case DeletedRole: return m.deleted;
    case ViaLanRole: return m.viaLan;
    case ReplyToIdRole: return optionalValue(m.replyToId);
    case ReplyContentRole: return optionalValue(m.replyContent);
    case ReplySenderNameRole: return optionalValue(m.replySenderName);
    case ReplyTypeRole: return optionalValue(m.replyType);
    case ReactionsRole: {
        // [{emoji, users}] in first-seen order.
        QVariantList list;
        for (const auto &[emoji, users] : m.reactions) {
            QVariantList ids;
            // The ids go into a QVariantList because QML reads that as an array.
            for (const int id : users)
                ids.append(id);
            list.append(QVariantMap{{u"emoji"_s, emoji}, {u"users"_s, ids}});
        }
        return list;
    }
    case DurationRole: return m.duration;
    case EditedRole: return m.edited;
    case WaIdRole: return m.waId;
    case StarredRole: return m.starred;
    case IsFileRole: return m.isFile();
    case IsVideoRole: return m.isVideo();
    case IsAudioRole: return m.isAudio();
    case IsImageRole: return m.isImage();
    case IsCallRole: return m.isCall();
    case IsSystemRole: return m.isSystem();
    // Given for every row, with or without a chip; DayChipRole says whether it marks a day's
    // start.
    case DayTextRole: return dayChipText(m.createdAt.date());
    }
    return {};
}
