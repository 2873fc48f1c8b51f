#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

class QNetworkRequest;

// A request body that can be read only once, pieces of bytes and files one after the other. The network stack
// resends a request whose connection dropped before the reply, also a POST the server may already have acted
// on; it cannot rewind this body, so it reports the drop instead.
class OnceBody : public QIODevice
{
    Q_OBJECT
public:
    explicit OnceBody(QObject *parent = nullptr);

    void append(QByteArray bytes);
    // Read from `file` (open for reading) to its end; the body takes it as a child.
    void append(QIODevice *file);
    qint64 length() const { return m_length; }

    // Marks `request` as carrying this body unbuffered, with its length.
    void prepare(QNetworkRequest &request) const;

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Piece
    {
        QByteArray bytes;
        QIODevice *device = nullptr;
    };
    QList<Piece> m_pieces;
    qsizetype m_current = 0;
    qint64 m_offset = 0; // within the current piece of bytes
    qint64 m_length = 0;
    qint64 m_read = 0;
};
