/*
 * Keeps one process-wide Settings value, filled on first use from build macros and environment
 * variables, and derives the service addresses from it. A non-empty service URL override turns on
 * development mode, and the host, origin, API base and WebSocket address then follow the override
 * instead of the built-in host. reload() and setForTests() replace the whole value in place, so a
 * reference obtained from settings() shows the new contents.
 */
#include "environment_config.h"

#include <QProcessEnvironment>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A function-local static is built on the first call, whatever order other static objects are
// initialised in.
std::optional<EnvironmentConfig::Settings> &current()
{
    static std::optional<EnvironmentConfig::Settings> settings;
    return settings;
}

// An unset variable is an empty string and fails to parse, so it gives the fallback, as do 0,
// 70000 and non-numeric text.
quint16 portFrom(const QProcessEnvironment &env, const char *name, quint16 fallback)
{
    bool ok = false;
    const uint value = env.value(QString::fromLatin1(name)).toUInt(&ok);
    return ok && value > 0 && value <= 65535 ? quint16(value) : fallback;
}

EnvironmentConfig::Settings fromEnvironment()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    EnvironmentConfig::Settings s;
    s.serviceHost = QStringLiteral(KESTRIVEL_SERVICE_HOST);
    s.relayHost = QStringLiteral(KESTRIVEL_RELAY_HOST);
    s.stunHost = QStringLiteral(KESTRIVEL_STUN_HOST);
    s.turnUser = QStringLiteral(KESTRIVEL_TURN_USER);
    s.turnCredential = QStringLiteral(KESTRIVEL_TURN_CREDENTIAL);
    QString override = env.value(u"KESTRIVEL_SERVICE_URL"_s).trimmed();
    while (override.endsWith(u'/'))
        override.chop(1);
    s.serviceUrlOverride = override;
    s.iceServersJson = env.value(u"KESTRIVEL_ICE_SERVERS"_s);
    s.lanBind = env.value(u"KESTRIVEL_LAN_BIND"_s);
    // With an override set, the LAN address defaults to loopback; an explicit KESTRIVEL_LAN_BIND
    // still wins.
    if (!override.isEmpty() && s.lanBind.isEmpty())
        s.lanBind = u"127.0.0.1"_s;
    const auto peers = env.value(u"KESTRIVEL_LAN_PEERS"_s).split(u',', Qt::SkipEmptyParts);
    for (const QString &p : peers) {
        // Only literal IP addresses survive; a host name is not resolved and yields a null
        // address, which is dropped.
        QHostAddress address(p.trimmed());
        if (!address.isNull())
            s.lanPeers.append(address);
    }
    s.lanUdpPort = portFrom(env, "KESTRIVEL_LAN_UDP_PORT", 47778);
    s.lanTcpPort = portFrom(env, "KESTRIVEL_LAN_TCP_PORT", 47779);
    s.instancePort = portFrom(env, "KESTRIVEL_INSTANCE_PORT", 47790);
    s.supportDirOverride = env.value(u"KESTRIVEL_SUPPORT_DIR"_s);
    return s;
}

} // namespace

const EnvironmentConfig::Settings &EnvironmentConfig::settings()
{
    auto &s = current();
    if (!s)
        s = fromEnvironment();
    return *s;
}

void EnvironmentConfig::reload()
{
    current() = fromEnvironment();
}

void EnvironmentConfig::setForTests(const Settings &settings)
{
    current() = settings;
}

bool EnvironmentConfig::developmentMode()
{
    return !settings().serviceUrlOverride.isEmpty();
}

QString EnvironmentConfig::serviceHost()
{
    if (developmentMode())
        return QUrl(settings().serviceUrlOverride).authority();
    return settings().serviceHost;
}

QString EnvironmentConfig::siteOrigin()
{
    if (developmentMode())
        return settings().serviceUrlOverride;
    return u"https://"_s + settings().serviceHost;
}

QString EnvironmentConfig::apiBase()
{
    return siteOrigin() + u"/api"_s;
}

QString EnvironmentConfig::webSocketUrl()
{
    if (developmentMode()) {
        QUrl url(settings().serviceUrlOverride);
        url.setScheme(url.scheme() == u"https" ? u"wss"_s : u"ws"_s);
        url.setPath(u"/realtime/"_s);
        return url.toString();
    }
    return u"wss://"_s + settings().serviceHost + u"/realtime/"_s;
}

QString EnvironmentConfig::siteUrl(const QString &path)
{
    return siteOrigin() + (path.startsWith(u'/') ? path : u'/' + path);
}

int EnvironmentConfig::buildNumber()
{
    return KESTRIVEL_BUILD_NUMBER;
}
