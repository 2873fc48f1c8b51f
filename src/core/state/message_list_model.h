#pragma once

#include "core/models/msg.h"
#include "keyed_list_model.h"

// The messages of the selected conversation, keyed by message id. `show` takes them oldest first and lists them
// newest first, for a list laid out from the bottom up; with a search text only the messages whose content holds
// it (case ignored) stay. A row carries a day chip when it is the oldest shown or its calendar day differs from
// the one of the shown message just older. Another conversation replaces the rows whole (a reset); a view made
// for a conversation can wait for `conversationId` to be its own.
class MessageListModel : public KeyedListModel<Msg>
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(qint64 conversationId READ conversationId NOTIFY conversationChanged)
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
        DayChipRole, // a day chip stands above this message
        DayTextRole, // the chip's text: "Today", "Yesterday" or "7 Mar 2025"
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The conversation's messages, oldest first; `conversationId` 0 for messages of no conversation.
    void show(QList<Msg> oldestFirst, qint64 conversationId = 0);
    qint64 conversationId() const { return m_conversationId; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    // The day changed: every chip's text is read again.
    void refreshDates();

Q_SIGNALS:
    void queryChanged();
    // After the rows of another conversation were shown.
    void conversationChanged();

protected:
    qint64 key(const Msg &message) const override { return message.id; }
    QVariant value(const Msg &message, int role) const override;

private:
    bool dayChipAt(qsizetype row) const;
    QList<Msg> matching(const QList<Msg> &newestFirst) const;
    // The same conversation's rows changed: keyed changes, and the chips that moved with them.
    void follow(QList<Msg> newestFirst);

    QList<Msg> m_all;   // newest first, every message while a search is set (else the rows are all)
    QString m_query;    // trimmed
    qint64 m_conversationId = 0;
};
