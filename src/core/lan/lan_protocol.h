#pragma once

#include "lan_network.h"
#include "lan_types.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QVariantMap>
#include <optional>

using namespace Qt::Literals::StringLiterals;

// The wire forms of the local network: beacons (UDP datagrams) and frames (one per TCP connection).
namespace LanProtocol {

constexpr int kDefaultTcpPort = 47779;
constexpr int kBeaconVersion = 1;
constexpr int kMinBeaconPort = 1024;
constexpr int kMaxBeaconPort = 65535;
inline QString defaultName() { return u"Kestrivel user"_s; }

// A number read leniently: its text parsed as a decimal integer, so 42 and "42" both give 42;
// anything else (a real number, a word, null) gives `fallback`.
qint64 lenientInt(const QJsonValue &value, qint64 fallback = 0);
// A user id: a lenient number that fits an int, else 0.
int lenientUid(const QJsonValue &value);
// A value turned into text; a null QString when absent or null.
QString jsonText(const QJsonValue &value);

// Decodes bytes as UTF-8 (malformed sequences replaced) and parses one JSON object.
std::optional<QJsonObject> parseObject(const QByteArray &bytes);

// A JSON object with its keys in the given order.
QByteArray orderedObject(const QList<std::pair<QString, QJsonValue>> &fields);

QByteArray encodeBeacon(int uid, const QString &name, int tcpPort, int maxNameLength);

struct Beacon
{
    int uid = 0;
    QString name; // trimmed, may be empty
    int port = kDefaultTcpPort;
};
// A beacon datagram's content; none for anything that is not a beacon or announces a port outside 1024-65535.
std::optional<Beacon> parseBeacon(const QByteArray &datagram);

// The frame bodies (JSON, without the length prefix).
QByteArray encodeMessage(int uid, const QString &name, const QString &text, const QDateTime &atUtc,
                         qint64 conversationId);
QByteArray encodeSignal(int uid, const QString &name, const QVariantMap &data);
// With "data" a JSON object already written, carried byte for byte (a call signal keeps its key order).
QByteArray encodeSignal(int uid, const QString &name, const QByteArray &dataJson);
// The 4-byte big-endian length followed by the body.
QByteArray frame(const QByteArray &body);

// Where one beacon goes, in sending order and without repeats.
QList<QHostAddress> beaconDestinations(const LanNetwork &network, bool sweep, const QList<LanPeer> &peers,
                                       const QList<QNetworkAddressEntry> &ownAddresses);

} // namespace LanProtocol
