// Time from process start to the first frame on screen: the bundle against a bare Qt Quick window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double timeToFirstFrame(const QString &program, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    double ms = -1;
    QByteArray out;
    while (timer.elapsed() < 20000) {
        if (!process.waitForReadyRead(200) && process.state() == QProcess::NotRunning)
            break;
        out += process.readAllStandardOutput();
        if (out.contains("kv-first-frame")) {
            ms = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KV_ENGINE_TRACE_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("KESTRIVEL_SUPPORT_DIR"), home.filePath(QStringLiteral("support")));
    env.remove(QStringLiteral("KESTRIVEL_SERVICE_URL"));

    const int runs = 9;
    std::vector<double> bundle, bare;
    for (int i = 0; i < runs; ++i) {
        env.insert(QStringLiteral("KESTRIVEL_INSTANCE_PORT"), QString::number(freePort()));
        bare.push_back(timeToFirstFrame(QStringLiteral(KV_BARE_PROGRAM), env));
        bundle.push_back(timeToFirstFrame(QStringLiteral(KV_BUNDLE_PROGRAM), env));
    }
    if (std::count(bundle.begin(), bundle.end(), -1.0) || std::count(bare.begin(), bare.end(), -1.0)) {
        std::fprintf(stderr, "startup: a program did not report its first frame\n");
        return 1;
    }
    const double b = median(bundle), y = median(bare);
    std::printf("bundle: %.1f ms\nbare: %.1f ms\nratio: %.2f\n", b, y, b / y);
    return 0;
}
