#pragma once

#include "core/models/status_group.h"
#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

// The "Updates" panel: the own row (the user's first own group, or a placeholder without statuses), what the
// panel shows while the groups load, opening a group, and posting what the composer returns. The lists of
// cards and rows are the state's status models.
class StatusPanelController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    Q_PROPERTY(StatusGroup ownGroup READ ownGroup NOTIFY groupsChanged)
    Q_PROPERTY(QString ownSubtitle READ ownSubtitle NOTIFY groupsChanged)
    Q_PROPERTY(QString ownAvatar READ ownAvatar NOTIFY groupsChanged)
    Q_PROPERTY(bool ownUnseen READ ownUnseen NOTIFY groupsChanged)
    // Only the spinner: the first load, with nothing to show yet.
    Q_PROPERTY(bool spinnerOnly READ spinnerOnly NOTIFY groupsChanged)
    // Nobody else has a group: the empty state.
    Q_PROPERTY(bool othersEmpty READ othersEmpty NOTIFY groupsChanged)
public:
    explicit StatusPanelController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);

    StatusGroup ownGroup() const;
    QString ownSubtitle() const;
    QString ownAvatar() const;
    bool ownUnseen() const;
    bool spinnerOnly() const;
    bool othersEmpty() const;

    Q_INVOKABLE void load();
    // A tapped card or row: its statuses in the viewer; an own group without any opens the composer.
    Q_INVOKABLE void open(const StatusGroup &group);
    // The composer, then the post of what it returns, also when this panel has gone meanwhile; a failure
    // comes back as `message` while the panel is there.
    Q_INVOKABLE void post();

    QCoro::Task<void> posting();

Q_SIGNALS:
    void stateChanged();
    void groupsChanged();
    void message(const QString &text);

private:
    QPointer<AppState> m_state;
};
