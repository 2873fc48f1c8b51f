#pragma once

#include "core/models/conv.h"
#include "keyed_list_model.h"

#include <QSet>

// The conversations the conversation list shows, one row per conversation, keyed by id. Besides the record's
// fields a row tells whether its other user is on the local network, its time stamp and, when the last message
// is a call, the call's summary; these follow the context (the shown channel, the peers heard on the network,
// the signed-in user).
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
        OnLanRole,        // the other user is on the local network now (never in the WhatsApp channel)
        WhenRole,         // the row's time stamp
        LastFromMeRole,   // the last message is the user's own and not a call ("You: " before the preview)
        CallTextRole,     // the call summary's text, "" unless the last message is a call
        CallGlyphRole,    // "handset", "missed", "outgoing", "incoming", or ""
        CallToneRole,     // "secondary", "missed", "answered", or ""
        LineRole,         // the second line: the call summary, else the preview ("You: " before the user's own)
        LineGlyphRole,    // the second line's glyph: the call's, else the media type's, or ""
    };
    Q_ENUM(Role)

    struct Context
    {
        bool whatsApp = false;
        QSet<int> lanUsers; // user ids of the peers heard on the local network
        int myId = 0;       // 0 without a signed-in user
        bool operator==(const Context &) const = default;
    };

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

    // A new context: rows whose context-bound roles differ are told so.
    void setContext(Context context);
    const Context &context() const { return m_context; }
    bool isOnLan(const Conv &conv) const;
    // The day changed: every time stamp is read again.
    void refreshDates();

protected:
    qint64 key(const Conv &conv) const override { return conv.id; }
    QVariant value(const Conv &conv, int role) const override;

private:
    Context m_context;
};
