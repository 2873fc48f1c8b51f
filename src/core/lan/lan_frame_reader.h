#pragma once

#include <QByteArray>

// Collects the chunks of one connection until its single length-prefixed frame is whole.
class LanFrameReader
{
public:
    enum class State { NeedMore, Complete, Invalid };

    explicit LanFrameReader(qint64 maxLength) : m_maxLength(maxLength) {}

    // Adds a chunk; bytes after a complete frame are ignored.
    State append(const QByteArray &chunk);
    State state() const { return m_state; }
    // Whether the 4-byte length has arrived.
    bool hasLength() const { return m_length >= 0; }
    // The frame's body once Complete.
    QByteArray body() const { return m_state == State::Complete ? m_buffer.mid(4, m_length) : QByteArray(); }

private:
    qint64 m_maxLength;
    qint64 m_length = -1;
    QByteArray m_buffer;
    State m_state = State::NeedMore;
};
