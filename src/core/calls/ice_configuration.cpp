/*
 * Builds the ICE server map for a peer connection and converts it to a PeerConnectionConfig. The
 * base map comes from the environment settings; servers offered by the service can replace its
 * list while its policies stay. In development mode both lists are cut down to loopback servers
 * and the connection gets a single host address.
 */
#include "ice_configuration.h"

#include "call_json.h"
#include "config/environment_config.h"

#include <QHostAddress>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace IceConfiguration {

namespace {

QJsonObject withPolicies(QJsonArray servers)
{
    return QJsonObject{{u"iceServers"_s, servers},
                       {u"sdpSemantics"_s, u"unified-plan"_s},
                       {u"iceTransportPolicy"_s, u"all"_s},
                       {u"bundlePolicy"_s, u"max-bundle"_s},
                       {u"rtcpMuxPolicy"_s, u"require"_s}};
}

bool isTurnEntry(const QJsonValue &entry)
{
    return entry.isObject() && CallJson::toText(entry.toObject().value(u"urls")).startsWith(u"turn:");
}

} // namespace

bool isLoopbackUrl(const QString &url)
{
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0)
        return false;
    QString rest = url.mid(colon + 1);
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0)
        rest = rest.mid(at + 1);
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0)
        rest.truncate(q);
    QString host;
    if (rest.startsWith(u'[')) {
        const qsizetype end = rest.indexOf(u']');
        if (end < 0)
            return false;
        host = rest.mid(1, end - 1);
    } else {
        host = rest.section(u':', 0, 0);
    }
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses literals and looks up no names, so a host name other than localhost
    // counts as not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QJsonArray loopbackOnly(const QJsonArray &servers)
{
    QJsonArray kept;
    for (const QJsonValue &entry : servers) {
        if (!entry.isObject())
            continue;
        const QJsonValue urls = entry.toObject().value(u"urls");
        QStringList list;
        if (urls.isString())
            list << urls.toString();
        // "urls" may be one string or an array; toArray() on a string is empty, so nothing is
        // added twice. An element that is not a string becomes "" and fails the test, which drops
        // its whole entry.
        for (const QJsonValue &u : urls.toArray())
            list << u.toString();
        // all_of is true for an empty list, so an entry without URLs has to be excluded
        // separately.
        if (!list.isEmpty() && std::all_of(list.cbegin(), list.cend(), isLoopbackUrl))
            kept.append(entry);
    }
    return kept;
}

QJsonObject builtIn()
{
    const auto &s = EnvironmentConfig::settings();
    if (EnvironmentConfig::developmentMode()) {
        const QJsonDocument doc = QJsonDocument::fromJson(s.iceServersJson.toUtf8());
        // The setting may be a bare array or an object holding "iceServers"; unreadable JSON ends
        // as an empty list.
        const QJsonArray named = doc.isArray() ? doc.array() : doc.object().value(u"iceServers").toArray();
        return withPolicies(loopbackOnly(named));
    }
    const QString turn = u"turn:%1:3478"_s.arg(s.relayHost);
    QJsonArray servers{
        QJsonObject{{u"urls"_s, u"stun:%1:3478"_s.arg(s.relayHost)}},
        QJsonObject{{u"urls"_s, u"stun:%1:19302"_s.arg(s.stunHost)}},
        QJsonObject{{u"urls"_s, turn},
                    {u"username"_s, s.turnUser},
                    {u"credential"_s, s.turnCredential}},
        QJsonObject{{u"urls"_s, turn + u"?transport=tcp"_s},
                    {u"username"_s, s.turnUser},
                    {u"credential"_s, s.turnCredential}},
    };
    return withPolicies(servers);
}

QJsonObject withServiceServers(const QJsonObject &base, const QJsonValue &iceServers)
{
    QJsonArray offered = iceServers.toArray();
    if (EnvironmentConfig::developmentMode())
        offered = loopbackOnly(offered);
    if (offered.isEmpty())
        return base;
    // A list without TURN would lose the relay path, so the base's TURN entries are added: one
    // offered STUN server plus the two built-in TURN entries makes three.
    if (!std::any_of(offered.cbegin(), offered.cend(), isTurnEntry)) {
        for (const QJsonValue &entry : base.value(u"iceServers").toArray())
            if (isTurnEntry(entry))
                offered.append(entry);
    }
    QJsonObject result = base;
    result.insert(u"iceServers"_s, offered);
    return result;
}

PeerConnectionConfig toPeerConnectionConfig(const QJsonObject &map)
{
    PeerConnectionConfig config = PeerConnectionConfig::fromMap(map);
    if (EnvironmentConfig::developmentMode()) {
        const QHostAddress bind(EnvironmentConfig::settings().lanBind);
        const bool specific = !bind.isNull() && bind != QHostAddress::Any && bind != QHostAddress::AnyIPv4
            && bind.protocol() == QAbstractSocket::IPv4Protocol;
        config.hostAddresses = {specific ? bind.toString() : u"127.0.0.1"_s};
    }
    return config;
}

} // namespace IceConfiguration
