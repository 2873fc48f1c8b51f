/*
 * Supplies the settings pages with display texts and a few actions, all as static functions that
 * keep no data here. The text functions turn values passed in by the page into row and card
 * strings, with a fallback for missing or unknown input. The actions look up the launcher, the
 * update service or the page host when called and do nothing if it is absent.
 */
#include "settings_controller.h"

#include "config/environment_config.h"
#include "core/state/app_state.h"
#include "core/state/page_host.h"
#include "core/system/update_service.h"
#include "plugin_registry.h"
#include "url_launcher.h"

#include <QUrl>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

QString SettingsController::webHost()
{
    return AppState::webHost();
}

QString SettingsController::version()
{
    return AppState::version();
}

QString SettingsController::siteUrl(const QString &path)
{
    // The site's origin: "https://" and the web host (the development service's own address when one is set).
    return EnvironmentConfig::siteOrigin() + path;
}

void SettingsController::openSite(const QString &path)
{
    if (UrlLauncher *launcher = PluginRegistry::instance().get<UrlLauncher>())
        launcher->openUrl(QUrl(siteUrl(path)));
}

QString SettingsController::updateSubtitle(const QString &state, double progress, const QString &error)
{
    if (state == u"checking")
        return u"Checking…"_s;
    if (state == u"downloading") {
        // Rounded to a millionth first, so that a progress written as 0.425 counts as the half it stands for.
        const double percent = std::round(std::round(progress * 1e6) / 1e4);
        return u"Downloading update %1%"_s.arg(static_cast<qint64>(percent));
    }
    if (state == u"ready")
        return u"Update ready, installs when no call is running"_s;
    if (state == u"installing")
        return u"Installing…"_s;
    if (state == u"latest")
        return u"You're up to date"_s;
    if (state == u"error")
        return error.isEmpty() ? u"Could not check"_s : error;
    // Reached by any state not named above, an empty one included.
    return u"Updates install automatically"_s;
}

QString SettingsController::whatsAppValue(const QVariant &online)
{
    // The type is tested before the value, because toBool() on an undefined value gives false and
    // would show "Off" for a link whose state is unknown.
    if (online.metaType().id() != QMetaType::Bool)
        return QString();
    return online.toBool() ? u"Connected"_s : u"Off"_s;
}

QString SettingsController::lanValue(bool running, int peers)
{
    return running ? u"%1 nearby"_s.arg(peers) : u"Off"_s;
}

QString SettingsController::cardAvatarName(const QVariantMap &me)
{
    // "Me" stands in only for an empty map; a stored user without a display name gives an empty
    // string, as in cardName.
    return me.isEmpty() ? u"Me"_s : me.value(u"displayName"_s).toString();
}

QString SettingsController::cardName(const QVariantMap &me)
{
    return me.value(u"displayName"_s).toString();
}

QString SettingsController::cardHandle(const QVariantMap &me)
{
    const QString name = me.value(u"username"_s).toString();
    return name.isEmpty() ? QString() : u"@"_s + name;
}

QString SettingsController::cardPhoto(const QVariantMap &me)
{
    return me.value(u"avatar"_s).toString();
}

bool SettingsController::confirmsSignOut(const QVariant &answer)
{
    // toBool() alone would also accept values that convert to true, such as the number 1 or the
    // text "true".
    return answer.metaType().id() == QMetaType::Bool && answer.toBool();
}

void SettingsController::checkForUpdates()
{
    if (UpdateService *updates = UpdateService::instance())
        updates->check(true);
}

void SettingsController::closePage(AppState *state)
{
    if (!state)
        return;
    // The host can be null, so it is tested before canPop().
    if (PageHost *host = state->navigation()->pageHost(); host && host->canPop())
        host->pop();
}
