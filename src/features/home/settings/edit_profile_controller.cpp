/*
 * Fills the profile form from the signed-in user and sends edits and a new photo to the account
 * service. setState copies the name fields from the session at once, while the about text follows
 * later through loadAbout. save and uploadPhoto check their preconditions and then start a
 * coroutine, which holds m_saving or m_uploading while its request runs. Each flag blocks only a
 * second run of its own kind, so a save and an upload may overlap.
 */
#include "edit_profile_controller.h"

#include "settings_controller.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

void EditProfileController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
    if (!m_state)
        return;
    const std::optional<Me> &me = m_state->sessionState()->me();
    m_name = me ? me->displayName : QString();
    m_username = me ? me->username.value_or(QString()) : QString();
    Q_EMIT nameChanged();
    Q_EMIT usernameChanged();
    loadAbout();
}

QString EditProfileController::usernameFooter()
{
    return u"People can find you with "_s + SettingsController::webHost() + u"/s/username"_s;
}

QString EditProfileController::aboutOf(const std::optional<MyProfile> &profile)
{
    return profile ? profile->about : QString();
}

QString EditProfileController::localPath(const QUrl &file)
{
    if (file.isEmpty())
        return QString();
    return file.isLocalFile() ? file.toLocalFile() : file.toString();
}

QCoro::Task<void> EditProfileController::loadAbout()
{
    // The page may destroy this controller during the wait; after resuming, members may be touched
    // only while self is still set.
    QPointer self(this);
    const std::optional<MyProfile> profile = co_await m_state->account()->loadMyProfile();
    if (!self)
        co_return;
    m_about = aboutOf(profile);
    Q_EMIT aboutChanged();
}

void EditProfileController::save()
{
    if (!m_state || m_saving)
        return;
    if (m_name.trimmed().isEmpty()) {
        Q_EMIT toast(u"Please enter your name"_s);
        return;
    }
    runSave();
}

QCoro::Task<void> EditProfileController::runSave()
{
    QPointer self(this);
    // Keeps the state the save began with, so the page closes there even if m_state changes
    // meanwhile. It turns null if that state is destroyed, which closePage accepts.
    QPointer state(m_state);
    m_saving = true;
    Q_EMIT savingChanged();
    const std::optional<QString> error =
        co_await m_state->account()->updateProfile(m_about.trimmed(), m_name.trimmed(), m_username.trimmed());
    if (!self)
        co_return;
    m_saving = false;
    Q_EMIT savingChanged();
    Q_EMIT toast(error.value_or(u"Profile updated"_s));
    if (!error)
        SettingsController::closePage(state);
}

void EditProfileController::uploadPhoto(const QUrl &file)
{
    const QString path = localPath(file);
    if (!m_state || m_uploading || path.isEmpty())
        return;
    runUpload(path);
}

QCoro::Task<void> EditProfileController::runUpload(QString path)
{
    QFile file(path);
    // Both early returns come before m_uploading is set, so there is no flag to reset.
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        co_return;
    QPointer self(this);
    m_uploading = true;
    Q_EMIT uploadingChanged();
    const std::optional<QString> error = co_await m_state->account()->uploadAvatar(bytes, QFileInfo(path).fileName());
    if (!self)
        co_return;
    m_uploading = false;
    Q_EMIT uploadingChanged();
    Q_EMIT toast(error.value_or(u"Profile photo updated"_s));
}
