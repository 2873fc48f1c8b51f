#include "ice_configuration.h"

#include "call_json.h"
#include "config/environment_config.h"

#include <QHostAddress>
#include <QJsonDocument>

namespace IceConfiguration {

namespace {

QJsonObject withPolicies(QJsonArray servers)
{
    return QJsonObject{{QStringLiteral("iceServers"), servers},
                       {QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")},
                       {QStringLiteral("iceTransportPolicy"), QStringLiteral("all")},
                       {QStringLiteral("bundlePolicy"), QStringLiteral("max-bundle")},
                       {QStringLiteral("rtcpMuxPolicy"), QStringLiteral("require")}};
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
        for (const QJsonValue &u : urls.toArray())
            list << u.toString();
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
        const QJsonArray named = doc.isArray() ? doc.array() : doc.object().value(u"iceServers").toArray();
        return withPolicies(loopbackOnly(named));
    }
    const QString turn = QStringLiteral("turn:%1:3478").arg(s.relayHost);
    QJsonArray servers{
        QJsonObject{{QStringLiteral("urls"), QStringLiteral("stun:%1:3478").arg(s.relayHost)}},
        QJsonObject{{QStringLiteral("urls"), QStringLiteral("stun:%1:19302").arg(s.stunHost)}},
        QJsonObject{{QStringLiteral("urls"), turn},
                    {QStringLiteral("username"), s.turnUser},
                    {QStringLiteral("credential"), s.turnCredential}},
        QJsonObject{{QStringLiteral("urls"), turn + QStringLiteral("?transport=tcp")},
                    {QStringLiteral("username"), s.turnUser},
                    {QStringLiteral("credential"), s.turnCredential}},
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
    if (!std::any_of(offered.cbegin(), offered.cend(), isTurnEntry)) {
        for (const QJsonValue &entry : base.value(u"iceServers").toArray())
            if (isTurnEntry(entry))
                offered.append(entry);
    }
    QJsonObject result = base;
    result.insert(QStringLiteral("iceServers"), offered);
    return result;
}

PeerConnectionConfig toPeerConnectionConfig(const QJsonObject &map)
{
    PeerConnectionConfig config = PeerConnectionConfig::fromMap(map);
    if (EnvironmentConfig::developmentMode()) {
        const QHostAddress bind(EnvironmentConfig::settings().lanBind);
        const bool specific = !bind.isNull() && bind != QHostAddress::Any && bind != QHostAddress::AnyIPv4
            && bind.protocol() == QAbstractSocket::IPv4Protocol;
        config.hostAddresses = {specific ? bind.toString() : QStringLiteral("127.0.0.1")};
    }
    return config;
}

} // namespace IceConfiguration
