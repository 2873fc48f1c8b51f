#pragma once

#include "core/models/conv.h"
#include "keyed_list_model.h"

// The conversations the conversation list shows, one row per conversation, keyed by id.
class ConversationListModel : public KeyedListModel<Conv>
{
    Q_OBJECT
public:
    enum Role {
        ConvIdRole = Qt::UserRole + 1,
        TypeRole,
        TitleRole,
        AvatarRole,
        OtherUserIdRole,
        LastMessageContentRole,
        LastMessageTypeRole,
        LastMessageAtRole,
        UnreadCountRole,
        PinnedRole,
        MutedRole,
        LanOnlyRole,
        IsAiBotRole,
        VerifiedRole,
        OnlineRole,
        LastMessageSenderIdRole,
        WaShadowRole,
        ChannelRole,
        UsernameRole,
        StatusMessageRole,
        PhoneRole,
        IsGroupRole,
        PreviewRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    qint64 key(const Conv &conv) const override { return conv.id; }
    QVariant value(const Conv &conv, int role) const override;
};
