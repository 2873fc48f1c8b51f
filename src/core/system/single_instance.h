#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <chrono>
#include <optional>

class QTcpServer;

// One running copy per machine: the loopback hand-off, the browser hand-off and the URL-scheme registration.
class SingleInstance
{
public:
    struct Timings
    {
        std::chrono::milliseconds connectTimeout{500};
        std::chrono::milliseconds connectionLifetime{5000}; // a hand-off connection is closed after this
    };
    static constexpr qsizetype maxConnectionBytes = 8 * 1024;

    // What one received chunk asks for.
    struct Request
    {
        std::optional<QString> push; // deep link to hand to the router
        bool bringToFront = true;
        QByteArray reply;            // bytes to write back, then close; empty: write nothing
    };

    static QCoro::Task<bool> claim(QStringList arguments);
    static QCoro::Task<void> registerProtocol();

    static Request readRequest(const QByteArray &chunk);
    static QByteArray handOffReplyBody();
    static QString ownLink(const QStringList &arguments);

    static void setTimings(const Timings &timings);
    static QTcpServer *server(); // the hand-off server of this process, if it listens
    static void stopServerForTests();

private:
    static QCoro::Task<bool> handOff(QString message);
    static bool listen();
};
