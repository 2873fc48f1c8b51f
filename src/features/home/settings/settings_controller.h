#pragma once

#include "core/state/app_state.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQmlIntegration>


// What the settings panel and its pages show and do beyond layout: the rows' values, the update row's subtitle,
// the profile card's lines, the web pages it opens and the Back of a pushed page.
class SettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString webHost READ webHost CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
public:
    using QObject::QObject;

    static QString webHost();
    static QString version();

    // The site's origin, then `path` ("" for the site root, "/privacy.html", ...).
    Q_INVOKABLE static QString siteUrl(const QString &path = QString());
    // Opens siteUrl(path) in the default browser; a browser that does not start is ignored.
    Q_INVOKABLE static void openSite(const QString &path = QString());

    // The update row's subtitle for the update service's state, progress (0 to 1) and error text.
    Q_INVOKABLE static QString updateSubtitle(const QString &state, double progress, const QString &error);
    // The WhatsApp row's value: "Connected", "Off", or none while the link state is not known (undefined).
    Q_INVOKABLE static QString whatsAppValue(const QVariant &online);
    // The local-network row's value: "<peers> nearby" while the service runs, else "Off".
    Q_INVOKABLE static QString lanValue(bool running, int peers);

    // The profile card, from AppState.me (empty while no user is stored).
    Q_INVOKABLE static QString cardAvatarName(const QVariantMap &me);
    Q_INVOKABLE static QString cardName(const QVariantMap &me);
    // "@" and the user name; empty (no line) when the user name is empty or absent.
    Q_INVOKABLE static QString cardHandle(const QVariantMap &me);
    Q_INVOKABLE static QString cardPhoto(const QVariantMap &me);

    // Only an explicit yes of the sign-out alert signs out.
    Q_INVOKABLE static bool confirmsSignOut(const QVariant &answer);

    // A manual update check; it leaves "latest" or "error" for the row to show.
    Q_INVOKABLE static void checkForUpdates();
    // Back of a pushed page: closes the top page when the state's page stack can, and does nothing otherwise.
    Q_INVOKABLE static void closePage(AppState *state);
};
