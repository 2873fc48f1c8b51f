#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A picture address on 127.0.0.1 that answers every request with 2 GB of garbage under an image type,
// announced or streamed without a length, as fast as the client reads it, for at most a minute.
class EndlessPicture : public QObject
{
public:
    static constexpr qint64 size = qint64(2) << 30;

    explicit EndlessPicture(bool announceLength, QObject *parent = nullptr);
    bool listen();
    QString url() const;
    qint64 sent() const { return m_sent; }
    int requests() const { return m_requests; }
    bool closedByClient() const { return m_closed; }

private:
    void serve(QTcpSocket *socket);
    void pump(QTcpSocket *socket);

    QTcpServer m_server;
    bool m_announce;
    QByteArray m_chunk;
    QElapsedTimer m_age;
    qint64 m_sent = 0;
    int m_requests = 0;
    bool m_closed = false;
};
