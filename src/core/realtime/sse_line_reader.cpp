#include "sse_line_reader.h"

SseLineReader::SseLineReader(qsizetype maxLineBytes)
    : m_maxLineBytes(maxLineBytes)
{
}

SseLineReader::Result SseLineReader::feed(QByteArrayView chunk, const std::function<bool(QStringView)> &line)
{
    m_pending.append(chunk.data(), chunk.size());
    Result result = Result::Ok;
    for (;;) {
        const qsizetype lf = m_pending.indexOf('\n', m_scanned);
        if (lf < 0) {
            m_scanned = m_pending.size();
            break;
        }
        m_scanned = lf + 1;
        qsizetype end = lf;
        if (end > m_consumed && m_pending.at(end - 1) == '\r')
            --end;
        if (end - m_consumed > m_maxLineBytes) {
            result = Result::TooLong;
            break;
        }
        // The LF goes through the decoder too: a sequence cut short before it shows up as an error here.
        const QString text = m_decoder.decode(QByteArrayView(m_pending).sliced(m_consumed, lf + 1 - m_consumed));
        m_consumed = lf + 1;
        if (m_decoder.hasError()) {
            result = Result::Malformed;
            break;
        }
        QStringView view(text);
        view.chop(1); // LF
        if (view.endsWith(u'\r'))
            view.chop(1);
        if (!line(view)) {
            result = Result::Stopped;
            break;
        }
    }
    // The line still arriving counts as it will when its LF comes: a CR at the chunk's end may be the one dropped
    // before it, so that a line at the limit does not fail or pass by where the bytes were cut.
    qsizetype arriving = m_pending.size() - m_consumed;
    if (arriving > 0 && m_pending.endsWith('\r'))
        --arriving;
    if (result == Result::Ok && arriving > m_maxLineBytes)
        result = Result::TooLong;
    if (result != Result::Ok)
        return result;
    m_pending.remove(0, m_consumed);
    m_scanned -= m_consumed;
    m_consumed = 0;
    return result;
}
