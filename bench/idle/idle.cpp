// What a still window costs, signed in as alice with 2,000 conversations (the newest holding 10,000 messages),
// beside a bare Qt Quick window idle in the same run (`ref-*`):
// - `welcome-cpu`, `welcome-frames-per-s`: the home screen of the real root (the screen harness, in this
//   process) with nothing open, the welcome pane showing;
// - `visible-cpu`, `visible-frames-per-s`: the same with the newest conversation open and nothing arriving;
// - `visible-seen-cpu`, `visible-seen-frames-per-s`: the same once every story is seen (the rings stand still);
// - `rss`: the resident memory of the bundle signed in, its window shown; `minimised-rss` after the run below;
// - `minimised-cpu`: the bundle while its window is minimised (closed by the window manager's close request,
//   which the application turns into minimising).
// KV_IDLE_SMAPS=file keeps the bundle's /proc/PID/smaps when `rss` is read (the bare window's in file.ref);
// KV_IDLE_WRAP="tool args" runs the bundle under a tool such as heaptrack.
// CPU is a percentage of one core. Runs itself on a private X server and session bus with an unlocked keyring,
// where the bundle's session is stored.
#include "dev_service.h"
#include "screen_harness.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int idleSeconds = 60;
constexpr int visibleSeconds = 20;
constexpr int conversationCount = 2000;
constexpr int messageCount = 10000;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    for (int waited = 0; waited < ms; waited += 100) {
        if (done())
            return true;
        wait(100);
    }
    return done();
}

// utime + stime of a process and all its threads, in clock ticks.
std::optional<long long> cpuTicks(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces: count fields after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Resident memory of a process, in MB: all of it (`VmRSS`), or one part (`RssAnon`, `RssFile`).
double residentMb(qint64 pid, QByteArrayView field = "VmRSS")
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field) && line.at(field.size()) == ':')
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

int framesIn(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll().toInt() : 0;
}

bool storeSecret(const QString &key, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(u"Kestrivel"_s);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    const bool ok = job->error() == QKeychain::NoError;
    if (!ok)
        std::fprintf(stderr, "idle: cannot store %s: %s\n", qPrintable(key), qPrintable(job->errorString()));
    delete job;
    return ok;
}

// Asks the window of the process to close, as a window manager's close button does.
bool requestClose(qint64 pid)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom netPid = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool sent = false;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !sent; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(display, children[i], netPid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success && data && items == 1) {
                const long owner = *reinterpret_cast<long *>(data);
                XWindowAttributes attributes;
                if (owner == pid && XGetWindowAttributes(display, children[i], &attributes)
                    && attributes.map_state == IsViewable) {
                    XEvent event{};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = children[i];
                    event.xclient.message_type = protocols;
                    event.xclient.format = 32;
                    event.xclient.data.l[0] = long(deleteWindow);
                    event.xclient.data.l[1] = CurrentTime;
                    XSendEvent(display, children[i], False, NoEventMask, &event);
                    sent = true;
                }
            }
            if (data)
                XFree(data);
        }
        XFree(children);
    }
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

// The CPU (percent of one core) and frames per second of this process and of the bare window over `seconds`.
struct Stretch
{
    double cpu = 0, framesPerS = 0, refCpu = 0, refFramesPerS = 0;
};

std::optional<Stretch> measure(const char *what, QQuickWindow *window, qint64 bare, const QString &bareFrames,
                              int seconds)
{
    // Said on stderr, so that a profiler can be pointed at the stretch.
    std::fprintf(stderr, "idle: measuring %s for %d s (process %lld)\n", what, seconds,
                 QCoreApplication::applicationPid());
    FrameCounter counter(window);
    const int bareStartFrames = framesIn(bareFrames);
    const auto selfStart = cpuTicks(QCoreApplication::applicationPid());
    const auto bareStart = cpuTicks(bare);
    const int frames = counter.in(seconds * 1000);
    const auto selfEnd = cpuTicks(QCoreApplication::applicationPid());
    const auto bareEnd = cpuTicks(bare);
    if (!selfStart || !bareStart || !selfEnd || !bareEnd)
        return std::nullopt;
    const double ticks = double(sysconf(_SC_CLK_TCK)) * seconds;
    return Stretch{100.0 * double(*selfEnd - *selfStart) / ticks, double(frames) / seconds,
                   100.0 * double(*bareEnd - *bareStart) / ticks,
                   double(framesIn(bareFrames) - bareStartFrames) / seconds};
}

// The real root in this process: the welcome pane, then the newest conversation open.
bool visiblePhase(DevService &service, qint64 bare, const QString &bareFrames, qint64 newest)
{
    ScreenHarness h;
    AppState::Timings timings; // as the application runs, update checks included
    if (!h.start({.user = u"alice"_s, .service = &service, .timings = timings})) {
        std::fprintf(stderr, "idle: the screen did not start\n");
        return false;
    }
    const QString row = u"sidebar.row.%1"_s.arg(newest);
    if (!waitFor([&] { return h.find(row, true) != nullptr && h.find(u"home.welcome"_s, true); },
                 30000)) {
        std::fprintf(stderr, "idle: the conversation list did not show\n");
        return false;
    }
    wait(5000); // the top conversations' prefetch and the chat pane's warm-up
    const auto welcome = measure("welcome", h.window(), bare, bareFrames, visibleSeconds);
    if (!h.click(row)) {
        std::fprintf(stderr, "idle: cannot open the conversation\n");
        return false;
    }
    if (!waitFor([&] {
            QQuickItem *list = h.find(u"chat.list"_s, true);
            return list && list->property("count").toInt() > 0;
        }, 30000)) {
        std::fprintf(stderr, "idle: the conversation did not open\n");
        return false;
    }
    wait(3000);
    const auto open = measure("conversation open", h.window(), bare, bareFrames, visibleSeconds);
    // Every story seen: the rings stop, only the background moves.
    if (!h.viewAllStatuses(u"alice"_s)) {
        std::fprintf(stderr, "idle: the stories stayed unseen\n");
        return false;
    }
    wait(2000);
    const auto seen = measure("conversation open, stories seen", h.window(), bare, bareFrames, visibleSeconds);
    if (!welcome || !open || !seen) {
        std::fprintf(stderr, "idle: the bare window ended during the run\n");
        return false;
    }
    std::printf("welcome-cpu: %.2f %%\nwelcome-frames-per-s: %.2f\n", welcome->cpu, welcome->framesPerS);
    std::printf("welcome-ref-cpu: %.2f %%\nwelcome-ref-frames-per-s: %.2f\n", welcome->refCpu,
                welcome->refFramesPerS);
    std::printf("visible-cpu: %.2f %%\nvisible-frames-per-s: %.2f\n", open->cpu, open->framesPerS);
    std::printf("ref-cpu: %.2f %%\nref-frames-per-s: %.2f\n", open->refCpu, open->refFramesPerS);
    std::printf("visible-seen-cpu: %.2f %%\nvisible-seen-frames-per-s: %.2f\n", seen->cpu, seen->framesPerS);
    std::printf("seen-ref-cpu: %.2f %%\nseen-ref-frames-per-s: %.2f\n", seen->refCpu, seen->refFramesPerS);
    std::fflush(stdout);
    return true;
}

int insideSession()
{
    DevService service;
    if (!service.start())
        return 1;
    const QJsonObject made = service.control(
        u"bulk"_s, {{u"user"_s, u"alice"_s},
                                 {u"conversations"_s, conversationCount},
                                 {u"messages"_s, messageCount}});
    const qint64 newest = made.value(u"conversation_ids"_s).toArray().last().toInteger();
    if (newest == 0) {
        std::fprintf(stderr, "idle: no conversations from the development service\n");
        return 1;
    }

    // The bundle's stored session.
    const QJsonObject issued = service.control(u"token"_s, {{u"user"_s, u"alice"_s}});
    const QString token = issued.value(u"token"_s).toString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "idle: no session from the development service\n");
        return 1;
    }
    if (!storeSecret(u"kestrivel_desktop_token"_s, token)
        || !storeSecret(u"kestrivel_desktop_user"_s,
                        QString::fromUtf8(QJsonDocument(issued.value(u"user"_s).toObject())
                                              .toJson(QJsonDocument::Compact))))
        return 1;

    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    QString url = service.baseUrl().toString();
    while (url.endsWith(u'/'))
        url.chop(1);
    env.insert(u"KESTRIVEL_SERVICE_URL"_s, url);
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"KESTRIVEL_SUPPORT_DIR"_s, home.filePath(u"support"_s));
    env.insert(u"TMPDIR"_s, home.path());
    env.insert(u"KESTRIVEL_INSTANCE_PORT"_s, QString::number(freePort()));
    env.insert(u"KESTRIVEL_LAN_UDP_PORT"_s, QString::number(freePort()));
    env.insert(u"KESTRIVEL_LAN_TCP_PORT"_s, QString::number(freePort()));
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);

    QProcess bundle, bare;
    for (QProcess *p : {&bundle, &bare}) {
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
    }
    const QString bareFrames = home.filePath(u"bare-frames"_s);
    bare.start(QStringLiteral(KV_BARE_PROGRAM), {bareFrames});
    const auto stop = [&] {
        for (QProcess *p : {&bundle, &bare}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    };
    if (!bare.waitForStarted()) {
        std::fprintf(stderr, "idle: the bare window did not start\n");
        return 1;
    }
    if (!visiblePhase(service, bare.processId(), bareFrames, newest)) {
        stop();
        return 1;
    }

    service.control(u"received/clear"_s);
    // KV_IDLE_WRAP runs the bundle under a tool ("heaptrack -o /tmp/idle"): the figures are then the tool's.
    if (QStringList wrap = qEnvironmentVariable("KV_IDLE_WRAP").split(u' ', Qt::SkipEmptyParts); !wrap.isEmpty())
        bundle.start(wrap.takeFirst(), wrap << QStringLiteral(KV_BUNDLE_PROGRAM));
    else
        bundle.start(QStringLiteral(KV_BUNDLE_PROGRAM), {});
    if (!bundle.waitForStarted()) {
        std::fprintf(stderr, "idle: the bundle did not start\n");
        stop();
        return 1;
    }
    // Signed in: the restored session has loaded its conversations.
    const bool wrapped = qEnvironmentVariableIsSet("KV_IDLE_WRAP");
    if (!waitFor([&] { return !service.received(u"conversations"_s).isEmpty(); }, wrapped ? 180000 : 30000)) {
        std::fprintf(stderr, "idle: the bundle did not sign in\n");
        stop();
        return 1;
    }
    wait(wrapped ? 40000 : 8000); // the top conversations' prefetch and the chat pane's warm-up
    const double rss = residentMb(bundle.processId());
    const double refRss = residentMb(bare.processId());
    const double anon = residentMb(bundle.processId(), "RssAnon");
    const double refAnon = residentMb(bare.processId(), "RssAnon");
    // The bundle's mappings at this moment, for splitting the figure up (a /proc file reports no size: read it).
    if (const QString dump = qEnvironmentVariable("KV_IDLE_SMAPS"); !dump.isEmpty()) {
        for (const auto &[pid, path] : {std::pair(bundle.processId(), dump), std::pair(bare.processId(), dump + u".ref"_s)}) {
            QFile smaps(u"/proc/%1/smaps"_s.arg(pid)), out(path);
            if (smaps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                out.write(smaps.readAll());
        }
    }
    if (!waitFor([&] { return requestClose(bundle.processId()); }, 5000)) {
        std::fprintf(stderr, "idle: the bundle's window was not found\n");
        stop();
        return 1;
    }
    wait(3000);
    if (bundle.state() != QProcess::Running) {
        std::fprintf(stderr, "idle: closing the window ended the bundle\n");
        stop();
        return 1;
    }

    std::fprintf(stderr, "idle: measuring minimised for %d s (process %lld)\n", idleSeconds, bundle.processId());
    const auto bundleStart = cpuTicks(bundle.processId());
    const auto bareStart = cpuTicks(bare.processId());
    wait(idleSeconds * 1000);
    const auto bundleEnd = cpuTicks(bundle.processId());
    const auto bareEnd = cpuTicks(bare.processId());
    const double minimisedRss = residentMb(bundle.processId());
    stop();
    if (!bundleStart || !bareStart || !bundleEnd || !bareEnd) {
        std::fprintf(stderr, "idle: a program ended during the run\n");
        return 1;
    }
    const double ticks = double(sysconf(_SC_CLK_TCK)) * idleSeconds;
    std::printf("minimised-cpu: %.2f %%\nminimised-ref-cpu: %.2f %%\n",
                100.0 * double(*bundleEnd - *bundleStart) / ticks, 100.0 * double(*bareEnd - *bareStart) / ticks);
    std::printf("rss: %.1f MB\nminimised-rss: %.1f MB\nref-rss: %.1f MB\nrss-ratio: %.2f\n", rss, minimisedRss,
                refRss, refRss > 0 ? rss / refRss : 0.0);
    std::printf("rss-anon: %.1f MB\nref-rss-anon: %.1f MB\n", anon, refAnon);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("KV_IDLE_SESSION")) {
        QGuiApplication app(argc, argv);
        return insideSession();
    }
    QCoreApplication app(argc, argv);
    // A private X server and session bus, with an unlocked keyring for the stored session.
    const QString script = u"eval \"$(printf kestrivel | gnome-keyring-daemon --unlock --components=secrets)\" >/dev/null; "
        "export KV_IDLE_SESSION=1; exec \"$0\""_s;
    return QProcess::execute(u"xvfb-run"_s,
                             {u"-a"_s, u"-s"_s, u"-screen 0 1920x1080x24"_s,
                              u"dbus-run-session"_s, u"--"_s, u"bash"_s,
                              u"-c"_s, script, QCoreApplication::applicationFilePath()});
}
