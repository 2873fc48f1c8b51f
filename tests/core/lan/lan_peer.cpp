// One LanService in a process of its own, for the tests that run copies in separate network namespaces.
// Usage: lan_peer <uid> <name> [--netns <name>] [--no-sweep]; without development mode it runs only
// inside the named network namespace.
// Reads one JSON command per line on stdin:  {"cmd":"text","uid":2,"text":"hi"}, {"cmd":"signal","uid":2,
// "data":{...}}, {"cmd":"quit"}. Writes one JSON event per line on stdout: ready, peers, text, signal, sent.

#include "core/lan/lan_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

void emitLine(const QJsonObject &event)
{
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Broadcasting is allowed only where it cannot leave the machine: inside the network namespace that the
// test made and named (ip netns keeps it under /run/netns).
bool insideNetworkNamespace(const QString &name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return false;
    struct stat own {};
    struct stat made {};
    const QByteArray path = "/run/netns/" + name.toLocal8Bit();
    return ::stat("/proc/self/ns/net", &own) == 0 && ::stat(path.constData(), &made) == 0
        && own.st_ino == made.st_ino && own.st_dev == made.st_dev;
}

QCoro::Task<void> run(LanService *lan, QJsonObject command)
{
    const QString cmd = command.value(u"cmd").toString();
    const int uid = command.value(u"uid").toInt();
    bool ok = false;
    if (cmd == u"text")
        ok = co_await lan->sendText(uid, command.value(u"text").toString());
    else if (cmd == u"signal")
        ok = co_await lan->sendSignal(uid, command.value(u"data").toObject().toVariantMap());
    else
        co_return;
    emitLine({{"event", "sent"}, {"cmd", cmd}, {"ok", ok}});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: lan_peer <uid> <name> [--netns <name>] [--no-sweep]\n");
        return 2;
    }
    LanNetwork network = LanNetwork::fromEnvironment();
    if (args.contains(u"--no-sweep"_s))
        network.sweep = false;
    const qsizetype nsAt = args.indexOf(u"--netns"_s);
    const QString ns = nsAt > 0 ? args.value(nsAt + 1) : QString();
    if (!network.loopbackOnly && !insideNetworkNamespace(ns)) {
        std::fprintf(stderr, "lan_peer: refusing to broadcast outside a test network namespace\n");
        return 3;
    }

    LanService lan(network, LanTimings{});
    QObject::connect(&lan, &LanService::peersChanged, &lan, [&lan] {
        QJsonArray peers;
        for (const LanPeer &peer : lan.peers())
            peers.append(QJsonObject{
                {"uid", peer.uid}, {"name", peer.name}, {"address", peer.addressText()}, {"port", peer.port}});
        emitLine({{"event", "peers"}, {"peers", peers}});
    });
    QObject::connect(&lan, &LanService::messageReceived, &lan, [](const LanMessage &message) {
        emitLine({{"event", "text"}, {"uid", message.uid}, {"name", message.name}, {"text", message.text}});
    });
    QObject::connect(&lan, &LanService::signalReceived, &lan, [](const QVariantMap &data) {
        emitLine({{"event", "signal"}, {"data", QJsonObject::fromVariantMap(data)}});
    });

    QCoro::waitFor(lan.start(args.at(1).toInt(), args.at(2)));
    emitLine({{"event", "ready"}, {"running", lan.running()}});

    // stdin is read on a thread of its own; each line is handled on the event loop.
    std::thread reader([&app, &lan] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QJsonObject command = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            QMetaObject::invokeMethod(&lan, [&app, &lan, command] {
                if (command.value(u"cmd").toString() == u"quit")
                    app.quit();
                else
                    run(&lan, command);
            }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    reader.detach();
    const int code = app.exec();
    lan.dispose();
    // The reader thread may still sit in getline; leave without running destructors under it.
    std::fflush(stdout);
    std::_Exit(code);
}
