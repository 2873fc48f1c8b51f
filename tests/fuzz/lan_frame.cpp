// One local-network connection's bytes: assembled into its length-prefixed frame however they arrive, and the
// frame's JSON read as the service reads signals and messages.
#include "core/lan/lan_frame_reader.h"
#include "core/lan/lan_protocol.h"
#include "core/lan/lan_service.h"
#include "fuzz_support.h"

#include <QtEndian>

namespace {

// Feeds the same stream to two frame readers, once whole and once in chunks, and requires equal
// state and body. A completed frame is then checked against the raw input, and its JSON fields are
// converted by type only to show that no value breaks the conversions.
LanFrameReader read(const QList<QByteArrayView> &chunks)
{
    LanFrameReader reader(LanTimings{}.maxFrameLength);
    for (const QByteArrayView chunk : chunks) {
        // Stops at the first state other than NeedMore, so a finished or refused reader gets no
        // further bytes.
        if (reader.append(chunk.toByteArray()) != LanFrameReader::State::NeedMore)
            break;
    }
    return reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace LanProtocol;
    const Fuzz::Chunked input = Fuzz::chunked(Fuzz::bytes(data, size));
    const LanFrameReader whole = read({input.stream});
    const LanFrameReader pieces = read(input.chunks);
    FUZZ_CHECK(whole.state() == pieces.state());
    FUZZ_CHECK(whole.body() == pieces.body());
    if (whole.state() != LanFrameReader::State::Complete)
        return 0;
    const QByteArray body = whole.body();
    // A complete frame implies that the four length bytes arrived, so reading them here stays in
    // bounds. For 00 00 00 05 the body is the five bytes from offset 4; later bytes are ignored.
    FUZZ_CHECK(body.size() == qFromBigEndian<quint32>(input.stream.data()));
    FUZZ_CHECK(body == input.stream.sliced(4, body.size()));

    const auto object = parseObject(body);
    if (!object)
        return 0;
    const QString type = object->value(u"t").toString();
    if (type == u"signal" && object->value(u"data").isObject()) {
        (void)lenientUid(object->value(u"uid"));
        (void)object->value(u"data").toObject().toVariantMap();
    } else if (type == u"msg") {
        (void)lenientUid(object->value(u"uid"));
        (void)jsonText(object->value(u"text"));
        (void)jsonText(object->value(u"name"));
        (void)QDateTime::fromString(jsonText(object->value(u"at")), Qt::ISODateWithMs).toLocalTime();
    }
    return 0;
}
