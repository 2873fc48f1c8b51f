// A second start with a deep link while a copy runs: time from process start to its exit, having handed the
// link over, against a bare `true` started the same way in the same run (`ratio:`). The running copy is this
// program's own listener on a private hand-off port. An optional argument names another program to time.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

double timeToExit(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

// What the listener received on its next connection.
QByteArray takeMessage(QTcpServer &server)
{
    if (!server.waitForNewConnection(5000))
        return {};
    QTcpSocket *socket = server.nextPendingConnection();
    QByteArray bytes = socket->readAll();
    while (socket->waitForReadyRead(1000))
        bytes += socket->readAll();
    delete socket;
    return bytes;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString bundle = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KV_BUNDLE_PROGRAM);
    QTcpServer running;
    if (!running.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "handoff: no loopback port\n");
        return 2;
    }
    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KESTRIVEL_INSTANCE_PORT"_s, QString::number(running.serverPort()));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"KESTRIVEL_SUPPORT_DIR"_s, home.filePath(u"support"_s));
    env.remove(u"KESTRIVEL_SERVICE_URL"_s);
    const QStringList link{u"kestrivel://chat/bob"_s};

    const int runs = 15;
    std::vector<double> handOff, bare;
    // One start not counted, to fill the file caches.
    timeToExit(bundle, link, env);
    takeMessage(running);
    for (int i = 0; i < runs; ++i) {
        bare.push_back(timeToExit(u"/bin/true"_s, {}, env));
        handOff.push_back(timeToExit(bundle, link, env));
        if (takeMessage(running) != link.first().toUtf8()) {
            std::fprintf(stderr, "handoff: the running copy did not get the link\n");
            return 1;
        }
    }
    if (std::count(handOff.begin(), handOff.end(), -1.0) || std::count(bare.begin(), bare.end(), -1.0)) {
        std::fprintf(stderr, "handoff: a start did not end by itself with code 0\n");
        return 1;
    }
    const double h = median(handOff), t = median(bare);
    std::printf("handoff: %.1f ms\nbare-true: %.1f ms\nratio: %.2f\n", h, t, h / t);
    return 0;
}
