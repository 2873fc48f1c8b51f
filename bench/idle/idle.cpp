// CPU time of the signed-in bundle while its window is minimised (closed by the window manager's close
// request, which the application turns into minimising), beside a bare Qt Quick window idle in the same run.
// Runs itself on a private X server and session bus with an unlocked keyring, where the session is stored.
#include "dev_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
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

namespace {

constexpr int idleSeconds = 60;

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
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces: count fields after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

bool storeSecret(const QString &key, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(QStringLiteral("Kestrivel"));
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

int insideSession()
{
    DevService service;
    if (!service.start())
        return 1;
    const QJsonObject issued = service.control(QStringLiteral("token"), {{QStringLiteral("user"), QStringLiteral("alice")}});
    const QString token = issued.value(QStringLiteral("token")).toString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "idle: no session from the development service\n");
        return 1;
    }
    if (!storeSecret(QStringLiteral("kestrivel_desktop_token"), token)
        || !storeSecret(QStringLiteral("kestrivel_desktop_user"),
                        QString::fromUtf8(QJsonDocument(issued.value(QStringLiteral("user")).toObject())
                                              .toJson(QJsonDocument::Compact))))
        return 1;

    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    QString url = service.baseUrl().toString();
    while (url.endsWith(u'/'))
        url.chop(1);
    env.insert(QStringLiteral("KESTRIVEL_SERVICE_URL"), url);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("KESTRIVEL_SUPPORT_DIR"), home.filePath(QStringLiteral("support")));
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("KESTRIVEL_INSTANCE_PORT"), QString::number(freePort()));
    env.insert(QStringLiteral("KESTRIVEL_LAN_UDP_PORT"), QString::number(freePort()));
    env.insert(QStringLiteral("KESTRIVEL_LAN_TCP_PORT"), QString::number(freePort()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess bundle, bare;
    for (QProcess *p : {&bundle, &bare}) {
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
    }
    bundle.start(QStringLiteral(KV_BUNDLE_PROGRAM), {});
    bare.start(QStringLiteral(KV_BARE_PROGRAM), {});
    if (!bundle.waitForStarted() || !bare.waitForStarted()) {
        std::fprintf(stderr, "idle: a program did not start\n");
        return 1;
    }
    const auto stop = [&] {
        for (QProcess *p : {&bundle, &bare}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    };

    // Signed in: the restored session has loaded its conversations.
    if (!waitFor([&] { return !service.received(QStringLiteral("conversations")).isEmpty(); }, 30000)) {
        std::fprintf(stderr, "idle: the bundle did not sign in\n");
        stop();
        return 1;
    }
    wait(3000);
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

    const auto bundleStart = cpuTicks(bundle.processId());
    const auto bareStart = cpuTicks(bare.processId());
    wait(idleSeconds * 1000);
    const auto bundleEnd = cpuTicks(bundle.processId());
    const auto bareEnd = cpuTicks(bare.processId());
    stop();
    if (!bundleStart || !bareStart || !bundleEnd || !bareEnd) {
        std::fprintf(stderr, "idle: a program ended during the run\n");
        return 1;
    }
    const double ticks = double(sysconf(_SC_CLK_TCK)) * idleSeconds;
    std::printf("cpu: %.2f %%\nref-cpu: %.2f %%\n", 100.0 * double(*bundleEnd - *bundleStart) / ticks,
                100.0 * double(*bareEnd - *bareStart) / ticks);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KV_IDLE_SESSION"))
        return insideSession();
    // A private X server and session bus, with an unlocked keyring for the stored session.
    const QString script = QStringLiteral(
        "eval \"$(printf kestrivel | gnome-keyring-daemon --unlock --components=secrets)\" >/dev/null; "
        "export KV_IDLE_SESSION=1; exec \"$0\"");
    return QProcess::execute(QStringLiteral("xvfb-run"),
                             {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1080x24"),
                              QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("bash"),
                              QStringLiteral("-c"), script, QCoreApplication::applicationFilePath()});
}
