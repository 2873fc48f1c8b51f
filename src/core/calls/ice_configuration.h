#pragma once

#include "realtime_media.h"

#include <QJsonArray>
#include <QJsonObject>

// The ICE configuration of peer calls: the built-in one and the servers the service hands out.
namespace IceConfiguration {

// The built-in configuration map. Its servers come from the build settings (relay host, STUN host, TURN user
// and credential); in development mode only the loopback servers named in KESTRIVEL_ICE_SERVERS, else none.
QJsonObject builtIn();
// `base` with the "iceServers" of a turn-config.php reply in place of its own when that list is not empty;
// without a "turn:" entry of its own the list gets the built-in TURN entries appended.
QJsonObject withServiceServers(const QJsonObject &base, const QJsonValue &iceServers);
// The peer connection's configuration; development runs gather on their loopback address only.
PeerConnectionConfig toPeerConnectionConfig(const QJsonObject &map);

// Whether an ICE URL ("stun:127.0.0.1:3478", "turn:localhost:3478?transport=tcp") names a loopback host.
bool isLoopbackUrl(const QString &url);
// Keeps the server entries all of whose URLs are loopback ones (development mode never leaves the machine).
QJsonArray loopbackOnly(const QJsonArray &servers);

} // namespace IceConfiguration
