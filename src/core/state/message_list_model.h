#pragma once

#include "core/models/msg.h"
#include "keyed_list_model.h"

// The messages of the selected conversation, oldest first, keyed by message id.
class MessageListModel : public KeyedListModel<Msg>
{
    Q_OBJECT
public:
    enum Role {
        MsgIdRole = Qt::UserRole + 1,
        SenderIdRole,
        TypeRole,
        CreatedAtRole,
        ContentRole,
        FileUrlRole,
        FileNameRole,
        SenderNameRole,
        StatusRole,
        DeletedRole,
        ViaLanRole,
        ReplyToIdRole,
        ReplyContentRole,
        ReplySenderNameRole,
        ReplyTypeRole,
        ReactionsRole,
        DurationRole,
        EditedRole,
        WaIdRole,
        StarredRole,
        IsFileRole,
        IsVideoRole,
        IsAudioRole,
        IsImageRole,
        IsCallRole,
        IsSystemRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    qint64 key(const Msg &message) const override { return message.id; }
    QVariant value(const Msg &message, int role) const override;
};
