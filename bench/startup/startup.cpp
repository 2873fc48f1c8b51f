// Time from process start to the first frame on screen: the bundle against a bare Qt Quick window started the
// same way in the same run. Warm (`ratio:`): both with caches filled by an earlier start. Cold (`cold-ratio:`):
// both with empty cache folders and a GStreamer registry not built yet, as on the first start after install.
// Every run has private folders, never the user's own. Needs a display and a session bus (scripts/bench).
// `--compare <program>` times another build of the bundle (say, one kept from before a change) in the same run,
// each of its starts between the others, and prints its figures as `compare-...`.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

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

// Caches of one program's starts: Qt's compiled QML and shaders, fontconfig, GStreamer's registry.
QProcessEnvironment withCaches(QProcessEnvironment env, const QString &folder)
{
    QDir().mkpath(folder);
    env.insert(u"XDG_CACHE_HOME"_s, folder);
    env.insert(u"GST_REGISTRY_1_0"_s, folder + u"/gstreamer-registry.bin"_s);
    env.insert(u"KESTRIVEL_INSTANCE_PORT"_s, QString::number(freePort()));
    return env;
}

struct Pair
{
    std::vector<double> bundle;
    std::vector<double> bare;
    std::vector<double> compared;
    bool failed() const
    {
        return std::count(bundle.begin(), bundle.end(), -1.0) || std::count(bare.begin(), bare.end(), -1.0)
            || std::count(compared.begin(), compared.end(), -1.0);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(u"DISPLAY"_s) || !env.contains(u"DBUS_SESSION_BUS_ADDRESS"_s)) {
        std::fprintf(stderr, "startup: needs a display and a session bus (run it through scripts/bench)\n");
        return 2;
    }
    QTemporaryDir home;
    env.insert(u"KV_ENGINE_TRACE_FIRST_FRAME"_s, u"1"_s);
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"KESTRIVEL_SUPPORT_DIR"_s, home.filePath(u"support"_s));
    env.remove(u"KESTRIVEL_SERVICE_URL"_s);
    const QString bundleProgram = QStringLiteral(KV_BUNDLE_PROGRAM);
    const QString bareProgram = QStringLiteral(KV_BARE_PROGRAM);
    const QStringList arguments = app.arguments();
    const qsizetype compareAt = arguments.indexOf(u"--compare"_s);
    const QString compareProgram = compareAt > 0 && compareAt + 1 < arguments.size() ? arguments.at(compareAt + 1) : QString();
    if (compareAt > 0 && compareProgram.isEmpty()) {
        std::fprintf(stderr, "startup: --compare needs the program to time\n");
        return 2;
    }

    const int runs = 9;
    int fresh = 0;
    const auto freshFolder = [&] { return home.filePath(u"cold-%1"_s.arg(++fresh)); };

    // Cold: each start in cache folders of its own that nothing has filled.
    Pair cold;
    for (int i = 0; i < runs; ++i) {
        cold.bare.push_back(timeToFirstFrame(bareProgram, withCaches(env, freshFolder())));
        cold.bundle.push_back(timeToFirstFrame(bundleProgram, withCaches(env, freshFolder())));
        if (!compareProgram.isEmpty())
            cold.compared.push_back(timeToFirstFrame(compareProgram, withCaches(env, freshFolder())));
    }

    // Warm: each program in its own cache folders, filled by one start that is not counted.
    const QString bareCaches = home.filePath(u"warm-bare"_s);
    const QString bundleCaches = home.filePath(u"warm-bundle"_s);
    timeToFirstFrame(bareProgram, withCaches(env, bareCaches));
    const QString comparedCaches = home.filePath(u"warm-compared"_s);
    timeToFirstFrame(bundleProgram, withCaches(env, bundleCaches));
    if (!compareProgram.isEmpty())
        timeToFirstFrame(compareProgram, withCaches(env, comparedCaches));
    Pair warm;
    for (int i = 0; i < runs; ++i) {
        warm.bare.push_back(timeToFirstFrame(bareProgram, withCaches(env, bareCaches)));
        warm.bundle.push_back(timeToFirstFrame(bundleProgram, withCaches(env, bundleCaches)));
        if (!compareProgram.isEmpty())
            warm.compared.push_back(timeToFirstFrame(compareProgram, withCaches(env, comparedCaches)));
    }

    if (cold.failed() || warm.failed()) {
        std::fprintf(stderr, "startup: a program did not report its first frame\n");
        return 1;
    }
    const double b = median(warm.bundle), y = median(warm.bare);
    const double cb = median(cold.bundle), cy = median(cold.bare);
    std::printf("bundle: %.1f ms\nbare: %.1f ms\nratio: %.2f\n", b, y, b / y);
    std::printf("cold-bundle: %.1f ms\ncold-bare: %.1f ms\ncold-ratio: %.2f\n", cb, cy, cb / cy);
    if (!compareProgram.isEmpty()) {
        const double c = median(warm.compared), cc = median(cold.compared);
        std::printf("compare-bundle: %.1f ms\ncompare-ratio: %.2f\n", c, c / y);
        std::printf("compare-cold-bundle: %.1f ms\ncompare-cold-ratio: %.2f\n", cc, cc / cy);
    }
    return 0;
}
