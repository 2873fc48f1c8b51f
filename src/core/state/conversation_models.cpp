#include "conversation_list_model.h"
#include "message_list_model.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

template<typename V>
QVariant optional(const std::optional<V> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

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
    };
}

QVariant ConversationListModel::value(const Conv &c, int role) const
{
    switch (role) {
    case ConvIdRole: return c.id;
    case TypeRole: return c.type;
    case TitleRole: return c.title;
    case AvatarRole: return optional(c.avatar);
    case OtherUserIdRole: return optional(c.otherUserId);
    case LastMessageContentRole: return optional(c.lastMessageContent);
    case LastMessageTypeRole: return optional(c.lastMessageType);
    case LastMessageAtRole: return optional(c.lastMessageAt);
    case UnreadCountRole: return c.unreadCount;
    case PinnedRole: return c.pinned;
    case MutedRole: return c.muted;
    case LanOnlyRole: return c.lanOnly;
    case IsAiBotRole: return c.isAiBot;
    case VerifiedRole: return c.verified;
    case OnlineRole: return c.online;
    case LastMessageSenderIdRole: return optional(c.lastMessageSenderId);
    case WaShadowRole: return c.waShadow;
    case ChannelRole: return c.channel;
    case UsernameRole: return c.username;
    case StatusMessageRole: return c.statusMessage;
    case PhoneRole: return c.phone;
    case IsGroupRole: return c.isGroup();
    case PreviewRole: return c.preview();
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
    };
}

QVariant MessageListModel::value(const Msg &m, int role) const
{
    switch (role) {
    case MsgIdRole: return m.id;
    case SenderIdRole: return m.senderId;
    case TypeRole: return m.type;
    case CreatedAtRole: return m.createdAt;
    case ContentRole: return optional(m.content);
    case FileUrlRole: return optional(m.fileUrl);
    case FileNameRole: return optional(m.fileName);
    case SenderNameRole: return optional(m.senderName);
    case StatusRole: return m.status;
    case DeletedRole: return m.deleted;
    case ViaLanRole: return m.viaLan;
    case ReplyToIdRole: return optional(m.replyToId);
    case ReplyContentRole: return optional(m.replyContent);
    case ReplySenderNameRole: return optional(m.replySenderName);
    case ReplyTypeRole: return optional(m.replyType);
    case ReactionsRole: {
        // [{emoji, users}] in first-seen order.
        QVariantList list;
        for (const auto &[emoji, users] : m.reactions) {
            QVariantList ids;
            for (const int id : users)
                ids.append(id);
            list.append(QVariantMap{{QStringLiteral("emoji"), emoji}, {QStringLiteral("users"), ids}});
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
    }
    return {};
}
