/*
 * Writes and reads the JSON of beacons and frames, and works out where a beacon is sent. The
 * encoders build on orderedObject, because QJsonObject would sort the keys. Received bytes pass
 * through parseObject, after which the lenient readers turn a badly typed field into a fallback
 * value instead of an error. An encoded body has no length prefix until frame adds it. No state is
 * kept between calls.
 */
#include "lan_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QtEndian>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace LanProtocol {

qint64 lenientInt(const QJsonValue &value, qint64 fallback)
{
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok, 10);
        return ok ? parsed : fallback;
    }
    if (value.isDouble()) {
        // Integral JSON numbers come back as integers; anything else is a real number.
        const QVariant variant = value.toVariant();
        // 42 arrives here as a 64-bit integer, while 1.5 stays a double and gives the fallback.
        return variant.typeId() == QMetaType::LongLong ? variant.toLongLong() : fallback;
    }
    return fallback;
}

int lenientUid(const QJsonValue &value)
{
    const qint64 uid = lenientInt(value);
    // The range is checked before narrowing: 2147483648 gives 0 instead of wrapping to a negative
    // id. Callers treat 0 as no user.
    return uid > 0 && uid <= std::numeric_limits<int>::max() ? int(uid) : 0;
}

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        // Going through the variant keeps whole numbers as integers, so 12345678 is written with
        // all its digits and not in exponent form.
        return value.toVariant().toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    // The JSON parser rejects malformed UTF-8 outright; the peer's text is kept with replacements instead.
    const QByteArray clean = QString::fromUtf8(bytes).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(clean, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

namespace {

// QJsonDocument writes only arrays and objects, so a single value is wrapped in an array and the
// brackets are cut off again: ["a"] becomes "a", quotes and escaping included.
QByteArray encodeValue(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray orderedObject(const QList<std::pair<QString, QJsonValue>> &fields)
{
    QByteArray out("{");
    for (const auto &[key, value] : fields) {
        // The opening brace is one byte, so a greater size means that a field is already there and
        // a comma is due.
        if (out.size() > 1)
            out += ',';
        out += encodeValue(key);
        out += ':';
        out += encodeValue(value);
    }
    out += '}';
    return out;
}

QByteArray encodeBeacon(int uid, const QString &name, int tcpPort, int maxNameLength)
{
    // The length counts UTF-16 units. With a limit of 3, two letters and an emoji (4 units) are
    // cut to the letters and half the emoji, and that half is then removed.
    QString shortName = name.left(maxNameLength);
    // Never end on half of a surrogate pair: the receiver would show a broken character.
    if (shortName.size() < name.size() && !shortName.isEmpty() && shortName.back().isHighSurrogate())
        shortName.chop(1);
    return orderedObject({{u"t"_s, u"lan"_s},
                          {u"uid"_s, uid},
                          {u"name"_s, shortName},
                          {u"p"_s, tcpPort},
                          {u"v"_s, kBeaconVersion}});
}

std::optional<Beacon> parseBeacon(const QByteArray &datagram)
{
    const auto object = parseObject(datagram);
    if (!object || object->value(u"t") != QJsonValue(u"lan"_s))
        return std::nullopt;
    Beacon beacon;
    // A missing or unusable id gives 0 and the beacon is still returned; the caller has to reject
    // it.
    beacon.uid = lenientUid(object->value(u"uid"));
    beacon.name = jsonText(object->value(u"name")).trimmed();
    // A missing or unreadable port means the default. The value stays 64-bit until its range is
    // checked, as 4295015075 would wrap to 47779 in an int.
    const qint64 port = lenientInt(object->value(u"p"), kDefaultTcpPort);
    // A port below 1024 or beyond 65535 cannot be a peer's listener; such a beacon is not trusted at all.
    if (port < kMinBeaconPort || port > kMaxBeaconPort)
        return std::nullopt;
    beacon.port = int(port);
    return beacon;
}

QByteArray encodeMessage(int uid, const QString &name, const QString &text, const QDateTime &atUtc,
                         qint64 conversationId)
{
    QList<std::pair<QString, QJsonValue>> fields{
        {u"t"_s, u"msg"_s},
        {u"uid"_s, uid},
        {u"name"_s, name},
        {u"text"_s, text},
        {u"at"_s, atUtc.toUTC().toString(Qt::ISODateWithMs)},
    };
    // Zero or a negative number means no conversation, and the key is then left out altogether.
    if (conversationId > 0)
        fields.append({u"cid"_s, conversationId});
    return orderedObject(fields);
}

// The map's keys come out sorted; a caller that needs its own key order uses the overload taking
// written JSON.
QByteArray encodeSignal(int uid, const QString &name, const QVariantMap &data)
{
    return encodeSignal(uid, name, QJsonDocument(QJsonObject::fromVariantMap(data)).toJson(QJsonDocument::Compact));
}

QByteArray encodeSignal(int uid, const QString &name, const QByteArray &dataJson)
{
    QByteArray out = orderedObject({{u"t"_s, u"signal"_s},
                                    {u"uid"_s, uid},
                                    {u"name"_s, name}});
    // The closing brace is removed so that "data" can be appended as the last field. dataJson is
    // not checked here: if it is malformed, the receiver's parseObject rejects the whole frame.
    out.chop(1);
    out += ",\"data\":" + dataJson + '}';
    return out;
}

// The body {} becomes 00 00 00 02 7B 7D. LanFrameReader refuses a length below 1, so an empty body
// does not get through.
QByteArray frame(const QByteArray &body)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    out += body;
    return out;
}

QList<QHostAddress> beaconDestinations(const LanNetwork &network, bool sweep, const QList<LanPeer> &peers,
                                       const QList<QNetworkAddressEntry> &ownAddresses)
{
    QList<QHostAddress> out;
    QSet<quint32> seen;
    const auto add = [&](const QHostAddress &address) {
        bool ok = false;
        // Comparing the numeric form makes an IPv4-mapped IPv6 address and its plain form count as
        // one. An address without an IPv4 form is skipped.
        const quint32 ip = address.toIPv4Address(&ok);
        if (!ok || !network.allows(address) || seen.contains(ip))
            return;
        seen.insert(ip);
        out.append(QHostAddress(ip));
    };

    if (network.broadcast)
        add(QHostAddress(QHostAddress::Broadcast));
    for (const QHostAddress &target : network.beaconTargets)
        add(target);
    for (const LanPeer &peer : peers)
        add(peer.address);
    for (const QNetworkAddressEntry &entry : ownAddresses) {
        bool ok = false;
        const quint32 own = entry.ip().toIPv4Address(&ok);
        if (!ok || entry.ip().isLoopback() || entry.ip().isLinkLocal())
            continue;
        const quint32 subnet = own & 0xFFFFFF00u;
        if (network.broadcast) {
            add(QHostAddress(subnet | 0xFFu));
            // The /24 form is a guess; the interface knows its real broadcast address.
            if (!entry.broadcast().isNull())
                add(entry.broadcast());
        }
        // The caller must ask for a sweep and the network must permit it, since it adds up to 253
        // destinations per own address. Peers already listed above are not repeated.
        if (sweep && network.sweep) {
            for (quint32 i = 1; i <= 254; ++i) {
                if ((subnet | i) != own)
                    add(QHostAddress(subnet | i));
            }
        }
    }
    return out;
}

} // namespace LanProtocol
