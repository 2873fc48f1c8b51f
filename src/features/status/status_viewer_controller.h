#pragma once

#include "core/models/status_group.h"
#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantAnimation>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// Plays one group's statuses: each for its time with the bar of the one shown filling, taps back and forth,
// and every status of somebody else reported as viewed each time it is shown. The statuses are the viewer's
// own copy, given once; reloads of the groups leave them alone.
class StatusViewerController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(StatusGroup group READ group WRITE setGroup NOTIFY groupChanged)
    Q_PROPERTY(QVariantList statuses READ statuses WRITE setStatuses NOTIFY groupChanged)
    Q_PROPERTY(int count READ count NOTIFY groupChanged)
    Q_PROPERTY(QString name READ name NOTIFY groupChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY groupChanged)
    // The name the avatar's initial comes from: one's own for one's own status.
    Q_PROPERTY(QString avatarName READ avatarName NOTIFY groupChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    // One fill per bar: full before the status shown, its progress, empty after.
    Q_PROPERTY(QVariantList fills READ fills NOTIFY progressChanged)
    Q_PROPERTY(bool closed READ isClosed NOTIFY finished)
public:
    struct Timings
    {
        std::chrono::milliseconds perStatus{6000};
    };

    explicit StatusViewerController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    StatusGroup group() const { return m_group; }
    void setGroup(const StatusGroup &group);
    QVariantList statuses() const { return m_statuses; }
    void setStatuses(const QVariantList &statuses);
    void setTimings(const Timings &timings);

    int count() const { return int(m_statuses.size()); }
    QString name() const;
    QString avatar() const;
    QString avatarName() const;
    int index() const { return m_index; }
    qreal progress() const { return m_progress; }
    QVariantList fills() const;
    bool isClosed() const { return m_closed; }

    // Shows the first status (QML does it when the viewer is complete).
    Q_INVOKABLE void begin();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // Stops for good; `finished` tells the page to go.
    Q_INVOKABLE void close();

    void classBegin() override {}
    void componentComplete() override { begin(); }

Q_SIGNALS:
    void stateChanged();
    void groupChanged();
    void indexChanged();
    void progressChanged();
    // Once: after the last status, or on close.
    void finished();
    // A status was reported as viewed.
    void reported(int statusId);

private:
    void show();
    void restart();

    QPointer<AppState> m_state;
    StatusGroup m_group;
    QVariantList m_statuses;
    Timings m_timings;
    QVariantAnimation m_clock;
    int m_index = 0;
    qreal m_progress = 0;
    bool m_begun = false;
    bool m_closed = false;
};
