/*
 * Keeps the program up to date: it reads a release feed, downloads and prepares a newer build, and
 * hands over to an installer script before ending the process. Timers or a manual request lead to
 * runCheck, which awaits the feed and the download in turn. m_state tells listeners how far this
 * has come, and m_readyDir remembers a prepared build so that later checks only retry the install.
 * The object may be deleted during an await, so the coroutines test a QPointer to it before
 * touching members again.
 */
#include "update_service.h"

#include "config/environment_config.h"
#include "core/system/update_archive.h"
#include "core/system/update_download.h"
#include "core/system/update_installer.h"
#include "core/system/window_service.h"
#include "log.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A full update passes through checking, downloading, ready and installing. A check that finds
// nothing or fails ends in latest or error when the user asked for it, and in idle otherwise.
const QString kIdle = u"idle"_s;
const QString kChecking = u"checking"_s;
const QString kLatest = u"latest"_s;
const QString kError = u"error"_s;
const QString kDownloading = u"downloading"_s;
const QString kReady = u"ready"_s;
const QString kInstalling = u"installing"_s;

void debugLine(const QString &text)
{
    qCDebug(lcUpdate).noquote() << u"[UPDATE] "_s + text;
}

// A whole number, also from its text form; 0 when absent or unreadable.
qint64 feedInt(const QJsonValue &value)
{
    // So 42 and " 42 " both give 42, while "4x" gives 0.
    if (value.isDouble())
        return value.toInteger(0);
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? number : 0;
    }
    return 0;
}

// The installer must outlive this process, so it is started detached. Its variables are added to a
// copy of the current environment, which keeps the existing ones such as PATH.
bool startDetached(const UpdateInstaller &installer)
{
    QProcess process;
    process.setProgram(installer.program);
    process.setArguments(installer.arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : installer.environment) {
        // Only the first equals sign separates, so "A=b=c" sets A to "b=c".
        const qsizetype equals = entry.indexOf(u'=');
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

} // namespace

UpdateService::Host UpdateService::Host::current()
{
    Host host;
    host.programPath = QCoreApplication::applicationFilePath();
    host.workDir = QDir::tempPath() + u"/kestrivel_update"_s;
    host.programFileName = platformProgramFileName();
    host.notify = [](const QString &title, const QString &body) { WindowService::instance()->toast(title, body); };
    host.startInstaller = startDetached;
    // The updater ends the process itself, whatever loop the launcher runs.
    host.exitProcess = [] {
        // _Exit runs no destructors or exit handlers and does not flush C streams, so pending
        // output is written first.
        std::fflush(nullptr);
        std::_Exit(0);
    };
    return host;
}

UpdateService *UpdateService::instance()
{
    // Only the pointer is static; the object is never deleted, so it does not take part in
    // destruction at exit.
    static UpdateService *const service = new UpdateService();
    return service;
}

UpdateService::UpdateService()
    : UpdateService(Timings{}, Host::current())
{
}

UpdateService::UpdateService(const Timings &timings, Host host, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , m_host(std::move(host))
{
    // The first check and the retry fire once per start, while m_checkTimer repeats. Both check
    // timers ask for a quiet check, whose failure is not shown as an error state.
    m_firstCheckTimer.setSingleShot(true);
    connect(&m_firstCheckTimer, &QTimer::timeout, this, [this] { check(false); });
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { check(false); });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &UpdateService::attemptInstall);
    m_exitTimer.setSingleShot(true);
    connect(&m_exitTimer, &QTimer::timeout, this, [this] { m_host.exitProcess(); });
}

UpdateService::~UpdateService() = default;

void UpdateService::start()
{
    // Both periods count from now; the interval does not wait for the first check.
    m_firstCheckTimer.start(m_timings.firstCheck);
    m_checkTimer.start(m_timings.checkInterval);
}

void UpdateService::check(bool manual)
{
    // The returned task is dropped on purpose: a QCoro task runs without being awaited, and the
    // result arrives through changed().
    runCheck(manual);
}

QCoro::Task<void> UpdateService::runCheck(bool manual)
{
    // While the installer is on its way nothing else may start.
    if (m_checking || m_state == kInstalling)
        co_return;
    // A build prepared earlier is installed without asking the feed again.
    if (!m_readyDir.isEmpty()) {
        attemptInstall();
        co_return;
    }
    // Set before the first await, so a timer firing meanwhile cannot start a second check.
    m_checking = true;
    m_error.clear();
    setState(kChecking);

    QPointer self(this);
    const QString failure = co_await fetchAndPrepare(manual);
    if (!self)
        co_return;
    // Listeners get a general message and the details go to the log. On success the state is left
    // alone, since fetchAndPrepare has already set it.
    if (!failure.isEmpty()) {
        m_error = u"Could not check for updates"_s;
        m_state = manual ? kError : kIdle;
        debugLine(failure);
    }
    m_checking = false;
    Q_EMIT changed();
}

// Returns the failure text, or an empty text both when there is nothing newer and when a build was
// prepared; m_state tells these two apart.
QCoro::Task<QString> UpdateService::fetchAndPrepare(bool manual)
{
    QUrl feedUrl(EnvironmentConfig::siteUrl(u"app-updates/desktop/latest.json"_s));
    QUrlQuery query(feedUrl);
    // The changing time makes each address different, so a cached copy of the feed is not served
    // in its place.
    query.addQueryItem(u"t"_s, QString::number(QDateTime::currentMSecsSinceEpoch()));
    feedUrl.setQuery(query);

    QPointer self(this);
    const QPointer<QNetworkReply> reply = m_network.get(QNetworkRequest(feedUrl));
    // Releases the reply on each way out of the coroutine. The QPointer covers a reply that has
    // been deleted in the meantime.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    limit.start(m_timings.feedTimeout);
    co_await reply.data();
    if (!self || !reply)
        co_return {};
    limit.stop();
    // An aborted reply also carries an error, so the flag is tested first to log the real reason.
    if (timedOut)
        co_return u"feed timed out"_s;
    if (reply->error() != QNetworkReply::NoError)
        co_return u"feed: "_s + reply->errorString();
    const QJsonDocument feed = QJsonDocument::fromJson(reply->readAll());
    if (!feed.isObject())
        co_return u"feed is not a JSON object"_s;

    const QJsonObject object = feed.object();
    const qint64 build = feedInt(object.value(u"build"_s));
    // With build 120 running, a feed that says 120 or less ends here and 121 is downloaded. A
    // missing or unreadable number counts as 0.
    if (build <= EnvironmentConfig::buildNumber()) {
        m_state = manual ? kLatest : kIdle;
        co_return {};
    }
    co_return co_await downloadAndPrepare(QUrl(object.value(u"url"_s).toString()),
                                          object.value(u"sha256"_s).toString(), build);
}

// The url and checksum are references to temporaries of the caller, which stay alive because the
// caller awaits this task in the same expression. Do not start it without awaiting it.
QCoro::Task<QString> UpdateService::downloadAndPrepare(const QUrl &url, const QString &sha256, qint64 build)
{
    // Anything but a web address would read a file of this machine, or worse.
    if (url.scheme() != u"http" && url.scheme() != u"https")
        co_return u"archive address is not http or https: "_s + url.toString();
    m_progress = 0;
    setState(kDownloading);
    // Must come before `work` is declared: a folder that was refused may belong to someone else
    // and must not be deleted by the cleanup.
    if (const QString refused = platformPrivateFolder(m_host.workDir); !refused.isEmpty())
        co_return refused;
    // The folder is ours from here on: a failure leaves nothing of the download or the unpack in it.
    struct WorkFolder
    {
        QString path;
        bool keep = false;
        ~WorkFolder()
        {
            if (!keep)
                QDir(path).removeRecursively();
        }
    } work{m_host.workDir};
    const QString archive =
        m_host.workDir + u"/update_"_s + QString::number(build) + u".zip"_s;
    const QString unpackDir = m_host.workDir + u"/build_"_s + QString::number(build);

    QPointer self(this);
    // Declared after `work` and so destroyed before it, which closes the archive file before the
    // folder is removed.
    const auto download = std::make_unique<ArchiveDownload>(
        url, archive, ArchiveDownload::Limits{m_timings.headTimeout, m_timings.chunkTimeout});
    connect(download.get(), &ArchiveDownload::progress, this, [this](double fraction) {
        m_progress = fraction;
        Q_EMIT changed();
    });
    download->start();
    // If start() has already failed, finished() has been emitted and waiting for it would never
    // end.
    if (!download->done())
        co_await qCoro(download.get(), &ArchiveDownload::finished);
    if (!self)
        co_return {};
    if (!download->error().isEmpty())
        co_return download->error();

    // Hashing and unpacking a whole build would stall the window; they touch nothing of this object.
    const PreparedBuild prepared =
        co_await QtConcurrent::run(prepareBuild, archive, sha256, unpackDir, m_host.programFileName);
    if (!self)
        co_return {};
    if (!prepared.error.isEmpty())
        co_return prepared.error;

    // From here the folder has to survive this coroutine, because the installer script copies the
    // build out of it.
    work.keep = true;
    m_readyDir = prepared.folder;
    setState(kReady);
    attemptInstall();
    co_return {};
}

// Reached after a download, from a later check and from the retry timer. It does nothing until a
// build is ready.
void UpdateService::attemptInstall()
{
    if (m_readyDir.isEmpty())
        return;
    // An unset callback means that nothing stands in the way of installing.
    if (canInstall && !canInstall()) {
        // One pending retry at most, however many checks come meanwhile.
        if (!m_retryTimer.isActive())
            m_retryTimer.start(m_timings.installRetry);
        return;
    }
    // A check may have come here ahead of a pending retry, which would otherwise fire during the
    // install.
    m_retryTimer.stop();
    install();
}

void UpdateService::install()
{
    // This state makes runCheck return at once. Each failure below sets it back to ready, and
    // m_readyDir is kept, so a later check can try again.
    setState(kInstalling);
    const UpdateInstaller installer = platformUpdateInstaller(QCoreApplication::applicationPid(), m_readyDir,
                                                              m_host.programPath, m_host.workDir);
    // The script runs as this user: it is written only where no one else can change it.
    if (const QString refused = platformPrivateFolder(m_host.workDir); !refused.isEmpty()) {
        debugLine(u"install failed: "_s + refused);
        setState(kReady);
        return;
    }
    QFile script(installer.scriptPath);
    // The tests run in order and stop at the first failure. flush() makes sure that the whole
    // script is in the file before another process reads it.
    const bool written = script.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && script.write(installer.script) == installer.script.size() && script.flush();
    script.close();
    // A failed start keeps the build ready, so the next check tries again.
    if (!written) {
        debugLine(u"install failed: cannot write "_s + installer.scriptPath);
        setState(kReady);
        return;
    }
    if (!m_host.startInstaller(installer)) {
        debugLine(u"install failed: cannot start "_s + installer.program);
        setState(kReady);
        return;
    }
    m_host.notify(u"Kestrivel is updating"_s, u"It will open again in a few seconds."_s);
    // The script is already waiting for this process id, so copying begins only after this timer
    // has ended the process.
    m_exitTimer.start(m_timings.exitDelay);
}

// Emits changed() even when the state stays the same. Code that sets m_state directly has to leave
// the signal to a later step, as fetchAndPrepare leaves it to runCheck.
void UpdateService::setState(const QString &state)
{
    m_state = state;
    Q_EMIT changed();
}
