#pragma once

#include "core/state/app_state.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQmlIntegration>

#include <QCoro/QCoroTask>

// The account pages the settings rows open. Each controller is created by its page, loads once when started and
// again after its own changes, and reports results through `toast`; a reply that comes after the page went
// away changes nothing.

// Name, user name, about text and photo of the signed-in user.
class EditProfileController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY nameChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY usernameChanged)
    Q_PROPERTY(QString about MEMBER m_about NOTIFY aboutChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(QString usernameFooter READ usernameFooter CONSTANT)
public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    // The name fields take the signed-in user's values once, and the profile's about text is loaded.
    void setState(AppState *state);
    bool saving() const { return m_saving; }
    bool uploading() const { return m_uploading; }
    static QString usernameFooter();

    // The profile's about text: "status_message", else "about", else none.
    static QString aboutOf(const std::optional<MyProfile> &profile);
    // The picture file as the dialog names it (a local path or a file: URL); empty: nothing chosen.
    static QString localPath(const QUrl &file);

    Q_INVOKABLE void save();
    Q_INVOKABLE void uploadPhoto(const QUrl &file);

Q_SIGNALS:
    void stateChanged();
    void nameChanged();
    void usernameChanged();
    void aboutChanged();
    void savingChanged();
    void uploadingChanged();
    void toast(const QString &text);

private:
    QCoro::Task<void> loadAbout();
    QCoro::Task<void> runSave();
    QCoro::Task<void> runUpload(QString path);

    QPointer<AppState> m_state;
    QString m_name;
    QString m_username;
    QString m_about;
    bool m_saving = false;
    bool m_uploading = false;
};
