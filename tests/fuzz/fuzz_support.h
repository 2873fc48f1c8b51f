#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property every input must keep; a broken one aborts, so the fuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                              \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);             \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (false)

namespace Fuzz {

inline QByteArrayView bytes(const uint8_t *data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Splits `data` the way a socket might deliver it: the first byte seeds the chunk sizes (1 to 64 bytes each),
// the rest is the stream itself.
struct Chunked
{
    QByteArrayView stream;
    QList<QByteArrayView> chunks;
};

inline Chunked chunked(QByteArrayView data)
{
    Chunked out;
    if (data.isEmpty())
        return out;
    quint32 state = quint8(data.front()) * 2654435761u + 1;
    out.stream = data.sliced(1);
    qsizetype at = 0;
    while (at < out.stream.size()) {
        state = state * 1103515245u + 12345u;
        const qsizetype length = qMin<qsizetype>(1 + (state >> 16) % 64, out.stream.size() - at);
        out.chunks.append(out.stream.sliced(at, length));
        at += length;
    }
    return out;
}

} // namespace Fuzz
