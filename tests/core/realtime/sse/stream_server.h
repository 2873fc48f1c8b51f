#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

// An HTTP server on 127.0.0.1 whose replies the test writes by hand, byte by byte if it likes: the head when
// it chooses (or never), body chunks, silence, a close. One entry per connection that sent a request.
class StreamServer : public QObject
{
    Q_OBJECT
public:
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        QByteArray target; // path and query as sent
        QList<QByteArray> headerNames; // lower-cased, in the order sent
        QUrlQuery query() const;
    };

    bool listen();
    QString origin() const;

    // When set, every request is answered at once with a 200 event-stream head.
    bool autoHead = false;

    qsizetype count() const { return m_connections.size(); }
    const Connection &at(qsizetype i) const { return m_connections.at(i); }
    Connection &last() { return m_connections.last(); }
    // Waits until `n` requests have arrived.
    bool waitForCount(qsizetype n, int timeoutMs = 5000);

    void sendHead(qsizetype i, int status = 200);
    void send(qsizetype i, const QByteArray &bytes);
    void close(qsizetype i);

Q_SIGNALS:
    void requestReceived();

private:
    void onConnection();

    QTcpServer m_server;
    QList<Connection> m_connections;
};
