#pragma once

#include "core/models/call_entry.h"
#include "core/models/person.h"
#include "keyed_list_model.h"

// People as a list, keyed by user id. With a search text only the people whose display name or user name holds
// it (case ignored; a text of blanks counts as none) stay, in the list's order.
class PersonListModel : public KeyedListModel<Person>
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
public:
    enum Role {
        PersonIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        UsernameRole,
        PhoneRole,
        AvatarRole,
        OnlineRole,
        VerifiedRole,
        SubtitleRole, // "@" and the user name, else the phone number, else ""
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

    void show(const QList<Person> &people);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool passes(const Person &person) const;

Q_SIGNALS:
    void queryChanged();

protected:
    qint64 key(const Person &person) const override { return person.id; }
    QVariant value(const Person &person, int role) const override;

private:
    void refilter();

    QList<Person> m_all;
    QString m_query; // trimmed
};

// The call history in the service's order. Rows have no id of their own: a row is known by its peer, its time
// and its direction.
class CallHistoryModel : public KeyedListModel<CallEntry>
{
    Q_OBJECT
public:
    enum Role {
        PeerIdRole = Qt::UserRole + 1,
        PeerNameRole,
        PeerAvatarRole,
        OutgoingRole,
        IsVideoRole,
        StatusRole,
        MissedRole,        // missed or rejected
        CreatedAtRole,
        DurationRole,      // seconds
        WhenRole,          // the time stamp
        KindTextRole,      // "Video" or "Voice"
        DurationTextRole,  // "" below 1 s, else " · " and minutes:seconds ("1:05", "60:00")
        DirectionRole,     // "missed", "outgoing" or "incoming"
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;
    void refreshDates();

    static QString durationText(int seconds);

protected:
    qint64 key(const CallEntry &entry) const override;
    QVariant value(const CallEntry &entry, int role) const override;
};
