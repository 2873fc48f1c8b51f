#include "lan_frame_reader.h"

#include <QtEndian>

LanFrameReader::State LanFrameReader::append(const QByteArray &chunk)
{
    if (m_state != State::NeedMore)
        return m_state;
    if (m_length < 0) {
        m_buffer += chunk;
        if (m_buffer.size() < 4)
            return m_state;
        m_length = qFromBigEndian<quint32>(m_buffer.constData());
        // Checked before buffering any more, so an announced length never grows the buffer past the limit.
        if (m_length < 1 || m_length > m_maxLength) {
            m_buffer.clear();
            return m_state = State::Invalid;
        }
    } else {
        // Only what the frame still needs is kept.
        m_buffer += chunk.left(4 + m_length - m_buffer.size());
    }
    if (m_buffer.size() >= 4 + m_length) {
        m_buffer.truncate(4 + m_length);
        m_state = State::Complete;
    }
    return m_state;
}
