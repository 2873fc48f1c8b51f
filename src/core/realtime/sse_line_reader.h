#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringView>

#include <functional>

// Splits one event-stream connection's body into text lines. One UTF-8 decoder lives as long as the
// connection, so a character split across chunks decodes whole; lines end at LF, a CR before it is dropped.
class SseLineReader
{
public:
    enum class Result {
        Ok,
        Malformed, // the bytes are not UTF-8
        TooLong,   // a line, complete or still arriving, is longer than the limit
        Stopped,   // the line handler asked to stop
    };

    explicit SseLineReader(qsizetype maxLineBytes);

    // Takes the next chunk and hands each completed line to `line`, in order; `line` returns false to stop.
    // After any result other than Ok the reader is not fed again.
    Result feed(QByteArrayView chunk, const std::function<bool(QStringView)> &line);

    qsizetype pendingBytes() const { return m_pending.size() - m_consumed; }

private:
    qsizetype m_maxLineBytes;
    QByteArray m_pending;
    qsizetype m_consumed = 0; // bytes of m_pending already handed out as lines
    qsizetype m_scanned = 0;  // bytes of m_pending already searched for LF
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};
