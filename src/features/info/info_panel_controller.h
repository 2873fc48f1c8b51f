#pragma once

#include "core/models/conv.h"
#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

// The information panel of one conversation (the one selected when the state is given): the contact's or the
// group's details, and for a group its description and members, loaded through the store when the panel is made.
class InfoPanelController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY changed REQUIRED)
    Q_PROPERTY(int convId READ convId NOTIFY changed)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool voiceEnabled READ voiceEnabled NOTIFY changed)
    Q_PROPERTY(bool shareShown READ shareShown NOTIFY changed)
    Q_PROPERTY(int otherUserId READ otherUserId NOTIFY changed)
    Q_PROPERTY(QString aboutText READ aboutText NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString profileLink READ profileLink NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY membersChanged)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY membersChanged)
    // The rows shown: all members, or those the query finds.
    Q_PROPERTY(QVariantList members READ members NOTIFY membersChanged)
    Q_PROPERTY(QString description READ description NOTIFY membersChanged)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY membersChanged)
    Q_PROPERTY(QString query READ query NOTIFY membersChanged)
public:
    explicit InfoPanelController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    int convId() const { return m_convId; }

    bool isGroup() const;
    QString title() const;
    QString avatar() const;
    bool online() const;
    bool verified() const;
    QString subtitle() const;
    bool voiceEnabled() const;
    bool shareShown() const;
    int otherUserId() const;
    QString aboutText() const;
    QString phone() const;
    QString profileLink() const;

    bool loading() const { return m_loading; }
    int memberCount() const { return int(m_members.size()); }
    QVariantList members() const;
    QString description() const { return m_description; }
    bool searchOpen() const { return m_searchOpen; }
    QString query() const { return m_query; }

    Q_INVOKABLE void toggleSearch();
    // Stored trimmed.
    Q_INVOKABLE void setQuery(const QString &text);
    // Copies the profile link; false when there is none to copy.
    Q_INVOKABLE bool copyProfileLink() const;
    // The user a tap on this row opens a chat with; 0 for the own row or a member without an id.
    Q_INVOKABLE int memberToOpen(int userId, bool hasId) const;

Q_SIGNALS:
    void changed();
    void membersChanged();

private:
    std::optional<Conv> conversation() const;
    int myId() const;
    QCoro::Task<void> loadDetails();

    QPointer<AppState> m_state;
    int m_convId = 0;
    QList<QVariantMap> m_members;
    QString m_description;
    bool m_loading = false;
    bool m_searchOpen = false;
    QString m_query;
    QList<QMetaObject::Connection> m_connections;
};
