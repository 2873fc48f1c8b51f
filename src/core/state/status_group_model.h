#pragma once

#include "keyed_list_model.h"

#include "core/models/status_group.h"

// One section of the status groups, in their stored order, keyed by the poster's user id: the user's own groups,
// the others' groups not all viewed ("recent") or all viewed ("viewed"), or the others' groups that have
// statuses (the stories row). Photos and media are absolute addresses, times local date-times.
class StatusGroupModel : public KeyedListModel<StatusGroup>
{
    Q_OBJECT
public:
    enum class Section { Mine, Recent, Viewed, Stories };

    enum Role {
        UserIdRole = Qt::UserRole + 1,
        DisplayNameRole, // display_name, else username, else "User"
        UsernameRole,
        AvatarRole,
        IsMeRole,
        AllViewedRole,
        UnseenRole,      // has statuses and not all viewed
        StatusesRole,    // [{id, type, content, bgColor, mediaUrl, createdAt}]
        StatusCountRole,
        LastStatusRole,  // the last of them, or none
        GroupRole,       // the StatusGroup itself, for the viewer
    };
    Q_ENUM(Role)

    explicit StatusGroupModel(Section section, QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    // All groups; this model keeps those of its section.
    void show(const QList<StatusGroup> &groups);
    bool belongs(const StatusGroup &group) const;

protected:
    qint64 key(const StatusGroup &group) const override;
    QVariant value(const StatusGroup &group, int role) const override;

private:
    Section m_section;
};
