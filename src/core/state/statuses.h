#pragma once

#include "core/state/multipart_upload.h"
#include "core/state/status_group_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AppState;

// The statuses family of AppState: the status groups as the service last listed them, shown to QML through the
// four section models, and the posts (text, or media uploaded first) and views of statuses.
class Statuses : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool statusLoading READ statusLoading NOTIFY statusLoadingChanged)
    // Some other user's status group is not all viewed.
    Q_PROPERTY(bool hasUnseenStatuses READ hasUnseenStatuses NOTIFY hasUnseenStatusesChanged)
    Q_PROPERTY(StatusGroupModel *myStatus READ myStatusModel CONSTANT)
    Q_PROPERTY(StatusGroupModel *recentStatuses READ recentStatusModel CONSTANT)
    Q_PROPERTY(StatusGroupModel *viewedStatuses READ viewedStatusModel CONSTANT)
    Q_PROPERTY(StatusGroupModel *storyGroups READ storyGroupModel CONSTANT)

public:
    explicit Statuses(AppState &root);

    // Failures keep the groups shown.
    QCoro::Task<void> loadStatuses();
    QCoro::Task<std::optional<QString>> postTextStatus(QString text, QString bgColor);
    QCoro::Task<std::optional<QString>> postMediaStatus(QByteArray bytes, QString fileName, QString caption);
    QCoro::Task<std::optional<QString>> postMediaStatusAt(QString path, QString fileName, QString caption);
    QCoro::Task<void> markStatusViewed(int statusId);

    const QList<StatusGroup> &statusGroups() const { return m_statusGroups; }
    bool statusLoading() const { return m_statusLoading; }
    bool hasUnseenStatuses() const { return m_hasUnseenStatuses; }
    StatusGroupModel *myStatusModel() const { return m_myStatusModel; }
    StatusGroupModel *recentStatusModel() const { return m_recentStatusModel; }
    StatusGroupModel *viewedStatusModel() const { return m_viewedStatusModel; }
    StatusGroupModel *storyGroupModel() const { return m_storyGroupModel; }

Q_SIGNALS:
    void statusLoadingChanged();
    void hasUnseenStatusesChanged();
    // The groups were replaced by different ones.
    void statusGroupsChanged();

private:
    void setStatusLoading(bool loading);
    void setStatusGroups(QList<StatusGroup> groups);
    QString statusPostPath() const;
    QCoro::Task<std::optional<QString>> postStatusUpload(MultipartUpload::File file, QString caption);

    AppState &m_root;
    QList<StatusGroup> m_statusGroups;
    bool m_statusLoading = false;
    bool m_hasUnseenStatuses = false;
    StatusGroupModel *m_myStatusModel = nullptr;
    StatusGroupModel *m_recentStatusModel = nullptr;
    StatusGroupModel *m_viewedStatusModel = nullptr;
    StatusGroupModel *m_storyGroupModel = nullptr;
};
