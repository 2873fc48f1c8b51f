#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

// The one place where service addresses and the development/test seams are decided.
// The environment is read once (at first use or by `reload`); nothing else reads it.
class EnvironmentConfig
{
public:
    struct Settings
    {
        QString serviceHost;          // build setting
        QString serviceUrlOverride;   // KESTRIVEL_SERVICE_URL, e.g. http://127.0.0.1:8787
        QString relayHost;
        QString stunHost;
        QString turnUser;
        QString turnCredential;
        QString iceServersJson;       // KESTRIVEL_ICE_SERVERS (development mode only)
        QString lanBind;              // KESTRIVEL_LAN_BIND
        QList<QHostAddress> lanPeers; // KESTRIVEL_LAN_PEERS, comma-separated
        quint16 lanUdpPort = 47778;
        quint16 lanTcpPort = 47779;
        quint16 instancePort = 47790;
        QString supportDirOverride;   // KESTRIVEL_SUPPORT_DIR (tests)
    };

    static const Settings &settings();
    static void reload();                 // re-reads the process environment
    static void setForTests(const Settings &settings);

    static bool developmentMode();        // a service URL override is set
    static QString serviceHost();         // host name (with port in development mode)
    static QString siteOrigin();          // "https://" + host, or the override
    static QString apiBase();             // siteOrigin() + "/api"
    static QString webSocketUrl();        // wss://host/realtime/ or ws://override/realtime/
    static QString siteUrl(const QString &path); // an address at the site root, e.g. "voip-bridge.php"
    static int buildNumber();
};
