/*
 * Presents a queue of byte blocks and devices as one sequential stream. append adds to the total
 * length, readData walks the pieces in order, and bytesAvailable and atEnd compare the total with
 * what was read. Append everything before calling prepare, which writes the length known at that
 * moment into the header.
 */
#include "once_body.h"

#include <QNetworkRequest>

OnceBody::OnceBody(QObject *parent)
    : QIODevice(parent)
{
    open(QIODevice::ReadOnly);
}

void OnceBody::append(QByteArray bytes)
{
    // The size has to be taken before the move below empties bytes.
    m_length += bytes.size();
    m_pieces.append(Piece{std::move(bytes), nullptr});
}

void OnceBody::append(QIODevice *file)
{
    file->setParent(this);
    // Counts from the current position: a 100-byte file at position 40 adds 60.
    m_length += file->size() - file->pos();
    m_pieces.append(Piece{QByteArray(), file});
}

void OnceBody::prepare(QNetworkRequest &request) const
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, m_length);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
}

qint64 OnceBody::bytesAvailable() const
{
    return m_length - m_read + QIODevice::bytesAvailable();
}

bool OnceBody::atEnd() const
{
    return m_read >= m_length && QIODevice::bytesAvailable() == 0;
}

qint64 OnceBody::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize && m_current < m_pieces.size()) {
        Piece &piece = m_pieces[m_current];
        qint64 got = 0;
        if (piece.device) {
            got = piece.device->read(data + done, maxSize - done);
            if (got < 0)
                return done > 0 ? done : -1;
        } else {
            got = qMin(maxSize - done, qint64(piece.bytes.size()) - m_offset);
            memcpy(data + done, piece.bytes.constData() + m_offset, size_t(got));
            m_offset += got;
        }
        done += got;
        // An empty block also yields 0 and is stepped over here, so the loop cannot stall on it.
        if (got == 0 || (!piece.device && m_offset >= piece.bytes.size())) {
            // A file that ends early ends the body short: the length sent says so to the server.
            ++m_current;
            m_offset = 0;
        }
    }
    m_read += done;
    return done;
}
