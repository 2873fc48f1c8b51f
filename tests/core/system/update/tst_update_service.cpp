/*
 * Runs the update service through whole checks: it reads a feed, downloads an archive, verifies
 * and unpacks it, writes the install script and hands it to a starter. Each test first publishes a
 * feed and usually an archive on a local server, then makes a service and waits for its check to
 * end. Callbacks given to the service store what it would have started, shown or ended in members
 * of the test class, and the tests compare these with the service's state and the server's request
 * log. Faults have to be set up before the check, and init() clears records and server state
 * between tests and data rows.
 */
#include "config/environment_config.h"
#include "core/system/update_installer.h"
#include "core/system/update_service.h"
#include "dev_service.h"
#include "update_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

using namespace std::chrono_literals;

// The update service against the development service's feed and archives, with the steps that leave
// the process (starting the installer, ending the process) recorded instead of taken.
class UpdateServiceTest : public QObject
{
    Q_OBJECT

    DevService m_dev;
    // Replaced by init() before each test and data row, so files of one run cannot decide the
    // outcome of the next. The work and bundle folders both lie inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_running = 0;

    // What the service did on its way out.
    QList<UpdateInstaller> m_installers;
    QList<std::pair<QString, QString>> m_toasts;
    int m_exits = 0;
    // Read at the moment the service calls the starter, so a test can change it between two checks
    // of the same service.
    bool m_startSucceeds = true;

    QString workDir() const { return m_dir->filePath(u"work"_s); }
    QString bundleDir() const { return m_dir->filePath(u"bundle"_s); }

    // The values depend on each other and on the tests: the faults delay a reply by 1500 ms, which
    // must stay well above the 500 ms timeouts, and exitDelay must leave time to see that the
    // process has not ended yet.
    static UpdateService::Timings fast()
    {
        UpdateService::Timings t;
        t.firstCheck = 100ms;
        t.checkInterval = 400ms;
        t.feedTimeout = 500ms;
        t.headTimeout = 500ms;
        t.chunkTimeout = 500ms;
        t.installRetry = 200ms;
        t.exitDelay = 150ms;
        return t;
    }

    // The callbacks keep a pointer to this test object and write into its members. Each test holds
    // its service in a local variable, so the service is gone before init() clears those members
    // for the next run.
    std::unique_ptr<UpdateService> makeService(const UpdateService::Timings &timings = fast())
    {
        UpdateService::Host host;
        host.programPath = bundleDir() + u"/Kestrivel"_s;
        host.workDir = workDir();
        host.programFileName = u"Kestrivel"_s;
        host.notify = [this](const QString &title, const QString &body) { m_toasts.append({title, body}); };
        // The installer is recorded before the result is returned, so m_installers counts failed
        // starts too.
        host.startInstaller = [this](const UpdateInstaller &installer) {
            m_installers.append(installer);
            return m_startSucceeds;
        };
        host.exitProcess = [this] { ++m_exits; };
        return std::make_unique<UpdateService>(timings, std::move(host));
    }

    // The folder is a plain prefix and needs its own slash at the end: "Kestrivel-48/" gives
    // "Kestrivel-48/data/app.so", while an empty one puts the program at the root of the archive.
    static QList<ZipEntry> build(const QString &folder = {})
    {
        return {{folder + u"Kestrivel"_s, "#!/bin/sh\n", kExecutable},
                {folder + u"data/app.so"_s, "library"}};
    }

    // Puts an archive on the service; its URL and digest.
    std::pair<QString, QString> publishArchive(const QByteArray &zip, const QString &name = u"u.zip"_s)
    {
        // The control request is JSON, which cannot hold raw bytes, so the archive goes as base64.
        // The digest comes from the server's reply.
        const QJsonObject reply = m_dev.control(u"/__test/update/archive"_s,
                                                {{u"name"_s, name},
                                                 {u"data_base64"_s, QString::fromLatin1(zip.toBase64())}});
        return {reply.value(u"url"_s).toString(), reply.value(u"sha256"_s).toString()};
    }

    void publishFeed(const QJsonObject &feed)
    {
        m_dev.control(u"/__test/update/feed"_s, {{u"feed"_s, feed}});
    }

    // A newer build whose archive is `zip`; `sha256` replaces the true digest when not null.
    void publishNewer(const QByteArray &zip, const QJsonValue &sha256 = QJsonValue::Undefined)
    {
        // The archive goes up first because the feed needs its address and digest. It keeps the
        // default name u.zip, the one archiveRequests() counts.
        const auto [url, digest] = publishArchive(zip);
        QJsonObject feed{{u"build"_s, m_running + 1},
                         {u"version"_s, u"1.0.2"_s},
                         {u"url"_s, url},
                         {u"sha256"_s, digest}};
        // Three cases: an undefined value keeps the true digest, null takes the key out of the
        // feed, and anything else, even a malformed text, is published as it is.
        if (sha256.isNull())
            feed.remove(u"sha256"_s);
        else if (!sha256.isUndefined())
            feed[u"sha256"_s] = sha256;
        publishFeed(feed);
    }

    QJsonArray received(const QString &path) { return m_dev.received(path); }
    int feedRequests() { return received(u"/app-updates/desktop/latest.json"_s).size(); }
    // Counts only the default archive name. A download from another address, such as gone.zip or a
    // LengthlessServer, does not show here.
    int archiveRequests() { return received(u"/app-updates/desktop/u.zip"_s).size(); }

    // False means the check was still running after ten seconds. A check that ends at once, as
    // when a build is already waiting, gives true straight away. The end of the check is not the
    // end of the update: the exit pause and install retries may still be running.
    static bool runCheck(UpdateService &service, bool manual)
    {
        service.check(manual);
        return QTest::qWaitFor([&] { return !service.checking(); }, 10'000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The server has to be up before its address goes into the settings, and the settings must
        // be replaced before a service is made, or the checks would not reach the local server.
        QVERIFY(m_dev.start());
        EnvironmentConfig::Settings settings = EnvironmentConfig::settings();
        settings.serviceUrlOverride = m_dev.baseUrl().toString();
        EnvironmentConfig::setForTests(settings);
        m_running = EnvironmentConfig::buildNumber();
    }

    void init()
    {
        m_dev.control(u"/__test/reset"_s);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Only the bundle folder is made. The work folder is left to the service, since some tests
        // put something else in its place and others check that it is absent afterwards.
        QVERIFY(QDir().mkpath(bundleDir()));
        m_installers.clear();
        m_toasts.clear();
        m_exits = 0;
        m_startSucceeds = true;
    }

    void feedBuildDecides_data()
    {
        QTest::addColumn<QJsonValue>("offered");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("state");
        const int running = EnvironmentConfig::buildNumber();
        // The manual flag decides what a check without news shows: "latest" to a user who asked,
        // "idle" otherwise. A missing, unreadable or fractional build counts as no news, not as an
        // error; running + 0.5 must not be rounded up to a newer build.
        QTest::newRow("running build, manual") << QJsonValue(running) << true << u"latest"_s;
        QTest::newRow("running build, automatic") << QJsonValue(running) << false << u"idle"_s;
        QTest::newRow("older build") << QJsonValue(running - 5) << true << u"latest"_s;
        QTest::newRow("no build") << QJsonValue(QJsonValue::Undefined) << true << u"latest"_s;
        QTest::newRow("unreadable build") << QJsonValue(u"soon"_s) << true << u"latest"_s;
        QTest::newRow("fractional build") << QJsonValue(running + 0.5) << true << u"latest"_s;
        QTest::newRow("next build as text, automatic")
            << QJsonValue(QString::number(running + 1)) << false << u"installing"_s;
        QTest::newRow("next build as number, manual")
            << QJsonValue(running + 1) << true << u"installing"_s;
    }

    void feedBuildDecides()
    {
        QFETCH(QJsonValue, offered);
        QFETCH(bool, manual);
        QFETCH(QString, state);
        const auto [url, digest] = publishArchive(makeZip(build()));
        QJsonObject feed{{u"url"_s, url}, {u"sha256"_s, digest}};
        // An undefined value stands for a feed without the key, so it must not be inserted.
        if (!offered.isUndefined())
            feed[u"build"_s] = offered;
        publishFeed(feed);

        auto service = makeService();
        QVERIFY(runCheck(*service, manual));
        QCOMPARE(service->state(), state);
        QCOMPARE(service->error(), QString());
        // Only the "installing" rows may touch the archive. This archive has the program at its
        // root, so the ready folder is the unpack folder itself: with running build 47 it would be
        // build_48.
        const bool newer = state == u"installing";
        QCOMPARE(archiveRequests(), newer ? 1 : 0);
        QCOMPARE(m_installers.size(), newer ? 1 : 0);
        if (newer)
            QCOMPARE(service->readyDir(), workDir() + u"/build_%1"_s.arg(m_running + 1));
    }

    void feedRequestCarriesTheTimeAndNoToken()
    {
        // Offering the running build ends the check after the feed, which leaves exactly one
        // request to look at.
        publishFeed({{u"build"_s, m_running}});
        auto service = makeService();
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(runCheck(*service, true));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const QJsonArray requests = received(u"/app-updates/desktop/latest.json"_s);
        QCOMPARE(requests.size(), 1);
        const QJsonObject request = requests.at(0).toObject();
        QCOMPARE(request.value(u"method"_s).toString(), u"GET"_s);
        // The time is in milliseconds since the epoch and must lie between the two readings taken
        // around the check. A missing or unreadable value converts to 0 and fails the lower bound.
        const qint64 t = request[u"query"_s][u"t"_s].toString().toLongLong();
        QVERIFY2(t >= before && t <= after, qPrintable(QString::number(t)));
        const QJsonObject headers = request.value(u"headers"_s).toObject();
        // Header names are case-insensitive in HTTP, so "authorization" must be caught as well.
        for (auto it = headers.begin(); it != headers.end(); ++it)
            QVERIFY(it.key().compare(u"Authorization", Qt::CaseInsensitive) != 0);
    }

    // Every failure of a check: one text for the settings row, the reason in the debug line.
    void failuresEndTheCheck_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("debug"); // pattern of the debug line
        // The first column selects a branch in the test function; text after "raw " is the feed
        // body itself. The automatic rows are there because they must end in another state than
        // the manual ones.
        QTest::newRow("no feed") << "no feed" << true << R"(^\[UPDATE\] feed: .+)";
        QTest::newRow("no feed, automatic") << "no feed" << false << R"(^\[UPDATE\] feed: .+)";
        QTest::newRow("feed not JSON") << "raw <html>" << true << R"(^\[UPDATE\] feed is not a JSON object$)";
        QTest::newRow("feed an array") << "raw [48]" << true << R"(^\[UPDATE\] feed is not a JSON object$)";
        QTest::newRow("feed too slow") << "slow feed" << true << R"(^\[UPDATE\] feed timed out$)";
        QTest::newRow("archive missing") << "archive 404" << true << R"(^\[UPDATE\] download 404$)";
        QTest::newRow("archive head too slow") << "slow archive" << false << R"(^\[UPDATE\] download timed out$)";
        QTest::newRow("digest missing") << "digest missing" << true << R"(^\[UPDATE\] missing or malformed checksum$)";
        QTest::newRow("digest 63 digits") << "digest short" << true << R"(^\[UPDATE\] missing or malformed checksum$)";
        QTest::newRow("digest of another archive") << "digest wrong" << false << R"(^\[UPDATE\] checksum mismatch$)";
        QTest::newRow("no program") << "no program" << true << R"(^\[UPDATE\] Kestrivel missing in update$)";
        QTest::newRow("entry leaving the folder")
            << "traversal" << true << R"(^\[UPDATE\] parent reference in entry \.\./\.\./\.\./escaped$)";
        // The feed names an address to download from, never a file of this machine.
        QTest::newRow("archive address a local file")
            << "file url" << true << R"(^\[UPDATE\] archive address is not http or https: file:.+)";
        QTest::newRow("archive address without a scheme")
            << "relative url" << false << R"(^\[UPDATE\] archive address is not http or https: u\.zip$)";
    }

    void failuresEndTheCheck()
    {
        QFETCH(QString, setup);
        QFETCH(bool, manual);
        QFETCH(QString, debug);
        // The program sits one folder deep here, so the failures are met with a nested archive,
        // unlike the flat one in feedBuildDecides().
        const QByteArray zip = makeZip(build(u"Kestrivel-48/"_s));
        if (setup == u"no feed") {
            m_dev.control(u"/__test/update/feed"_s, {{u"feed"_s, QJsonValue::Null}});
        } else if (setup.startsWith(u"raw ")) {
            m_dev.control(u"/__test/update/feed"_s, {{u"raw"_s, setup.mid(4)}});
        } else if (setup == u"slow feed") {
            // The feed itself is valid, so only the delay can end this check: 1500 ms against a
            // feedTimeout of 500 ms.
            publishFeed({{u"build"_s, m_running}});
            m_dev.control(u"/__test/delay"_s,
                          {{u"path"_s, u"/app-updates/desktop/latest.json"_s},
                           {u"ms"_s, 1500}});
        } else if (setup == u"archive 404") {
            // No archive is published under this name. The digest is well formed, so the missing
            // file is the only thing wrong.
            publishFeed({{u"build"_s, m_running + 1},
                         {u"url"_s,
                          m_dev.baseUrl().toString() + u"/app-updates/desktop/gone.zip"_s},
                         {u"sha256"_s, sha256Hex(zip)}});
        } else if (setup == u"slow archive") {
            publishNewer(zip);
            m_dev.control(u"/__test/delay"_s,
                          {{u"path"_s, u"/app-updates/desktop/u.zip"_s},
                           {u"ms"_s, 1500}});
        } else if (setup == u"digest missing") {
            publishNewer(zip, QJsonValue::Null);
        } else if (setup == u"digest short") {
            // A SHA-256 digest has 64 hex digits; dropping one leaves 63, which must be refused as
            // malformed rather than reported as a mismatch.
            publishNewer(zip, sha256Hex(zip).chopped(1));
        } else if (setup == u"digest wrong") {
            // This digest has the right form but belongs to other bytes, so only the comparison
            // with the downloaded archive can refuse it.
            publishNewer(zip, sha256Hex("another archive"));
        } else if (setup == u"no program") {
            publishNewer(makeZip({{u"Kestrivel-48/data/app.so"_s, "library"}}));
        } else if (setup == u"file url" || setup == u"relative url") {
            // The file really exists and its digest matches the feed. A service that opened the
            // file address would find a good archive, so the check can fail only on the kind of
            // address.
            QFile local(m_dir->filePath(u"u.zip"_s));
            QVERIFY(local.open(QIODevice::WriteOnly) && local.write(zip) == zip.size());
            local.close();
            publishFeed({{u"build"_s, m_running + 1},
                         {u"url"_s, setup == u"file url" ? QUrl::fromLocalFile(local.fileName()).toString()
                                                                       : u"u.zip"_s},
                         {u"sha256"_s, sha256Hex(zip)}});
        } else if (setup == u"traversal") {
            // The build is complete apart from one extra entry. Counted from work/build_N,
            // "../../../escaped" passes work and the test's folder and lands beside that folder,
            // which is why the checks below also look at "../escaped".
            publishNewer(makeZip(build(u"Kestrivel-48/"_s)
                                 + QList<ZipEntry>{{u"../../../escaped"_s, "x"}}));
        }

        auto service = makeService();
        // Must be set before the check runs. If no debug line matches the pattern, Qt Test fails
        // the test, so this is also the check of the reported reason.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(debug));
        QVERIFY(runCheck(*service, manual));
        // The mode changes only the state: an automatic check goes back to "idle", yet error()
        // holds the same text in both.
        QCOMPARE(service->state(), manual ? u"error"_s : u"idle"_s);
        QCOMPARE(service->error(), u"Could not check for updates"_s);
        QCOMPARE(service->readyDir(), QString());
        QCOMPARE(m_installers.size(), 0);
        QCOMPARE(m_toasts.size(), 0);
        // Nothing of a refused archive is unpacked, inside the work folder or beside it.
        if (setup.startsWith(u"digest") || setup == u"traversal")
            QVERIFY(!QFileInfo::exists(workDir() + u"/build_%1"_s.arg(m_running + 1)));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(u"escaped"_s)));
        QVERIFY(!QFileInfo::exists(QDir(m_dir->path()).filePath(u"../escaped"_s)));
        // Nor does anything of a failed download stay in the work folder.
        QVERIFY(!QFileInfo::exists(workDir()));

        // The next check starts over and clears the error.
        publishFeed({{u"build"_s, m_running}});
        // Without this the delays set above would still apply, and the slow feed would time out
        // again. The same service is used on purpose, to show that it recovers.
        m_dev.control(u"/__test/clear-faults"_s);
        QVERIFY(runCheck(*service, true));
        QCOMPARE(service->state(), u"latest"_s);
        QCOMPARE(service->error(), QString());
    }

    void workFolderIsPrivate_data()
    {
        QTest::addColumn<QString>("existing"); // what is at the work folder's path before the check
        QTest::addColumn<bool>("used");
        // The second column tells whether the service may go on. A folder of this user is repaired
        // when its mode is too open, while anything owned by someone else, or not a folder, is
        // refused.
        QTest::newRow("none: made for this user alone") << "none" << true;
        QTest::newRow("this user's, open to all: closed") << "own, mode 777" << true;
        QTest::newRow("another user's folder") << "other's" << false;
        QTest::newRow("another user's link to a folder") << "other's link" << false;
        QTest::newRow("a file") << "file" << false;
    }

    // The archive, the unpacked build and the script that will run live in a folder no one else can change.
    void workFolderIsPrivate()
    {
#ifndef Q_OS_UNIX
        QSKIP("owners and modes of folders are those of a Unix system");
#else
        QFETCH(QString, existing);
        QFETCH(bool, used);
        // Only root can give files away, so these rows are skipped for an ordinary user instead of
        // failing. The prefix covers both the folder and the link.
        if ((existing.startsWith(u"other's")) && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const QByteArray path = QFile::encodeName(workDir());
        // The rows that use this id run only as root, whose id is 0, so it is certain to be
        // another user's.
        const uid_t stranger = 65534;
        if (existing == u"own, mode 777") {
            // mkdir() applies the umask, so 0777 would become 0755 under a umask of 022; chmod()
            // sets the full mode regardless.
            QVERIFY(::mkdir(path.constData(), 0777) == 0 && ::chmod(path.constData(), 0777) == 0);
        } else if (existing == u"other's") {
            QVERIFY(::mkdir(path.constData(), 0777) == 0 && ::chmod(path.constData(), 0777) == 0);
            QVERIFY(::chown(path.constData(), stranger, stranger) == 0);
        } else if (existing == u"other's link") {
            const QByteArray target = QFile::encodeName(m_dir->filePath(u"target"_s));
            // The target belongs to this user with mode 0700, so a service that followed the link
            // would find a perfectly private folder. Only a look at the link itself shows the
            // other owner.
            QVERIFY(::mkdir(target.constData(), 0700) == 0);
            QVERIFY(::symlink(target.constData(), path.constData()) == 0);
            // lchown() changes the link itself; chown() would follow it and give away the target
            // instead.
            QVERIFY(::lchown(path.constData(), stranger, stranger) == 0);
        } else if (existing == u"file") {
            QFile file(workDir());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QByteArray zip = makeZip(build());
        publishNewer(zip);
        auto service = makeService();
        if (!used)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(R"(^\[UPDATE\] work folder not private: .+)"));
        QVERIFY(runCheck(*service, true));
        QCOMPARE(service->state(), used ? u"installing"_s : u"error"_s);
        QCOMPARE(m_installers.size(), used ? 1 : 0);
        struct stat info = {};
        // lstat() does not follow a link, so it describes what stands at the path. It must succeed
        // for refused rows too: the service may not remove what it found there.
        QCOMPARE(::lstat(path.constData(), &info), 0);
        if (used) {
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_uid, ::geteuid());
            // The mask drops the file type and keeps the permission, set-id and sticky bits:
            // 040700 becomes 0700. A leftover special bit would fail as well.
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
            QVERIFY(QFileInfo::exists(m_installers.first().scriptPath));
        } else {
            // Nothing was written there, nor through the link.
            QCOMPARE(archiveRequests(), 0);
            QVERIFY(!QFileInfo::exists(workDir() + u"/update_%1.zip"_s.arg(m_running + 1)));
            if (existing == u"other's link")
                QVERIFY(QDir(m_dir->filePath(u"target"_s)).isEmpty());
        }
#endif
    }

    void installsFromTheFolderThatHoldsTheProgram()
    {
        const QByteArray zip = makeZip(build(u"Kestrivel-48/"_s));
        // The digest is published in capitals, so the comparison must ignore case.
        publishNewer(zip, sha256Hex(zip).toUpper());
        auto service = makeService();
        QList<std::pair<QString, double>> seen;
        // Connected before the check starts, otherwise the first change to "checking" would be
        // missed.
        connect(service.get(), &UpdateService::changed, this,
                [&] { seen.append({service->state(), service->progress()}); });
        QVERIFY(runCheck(*service, true));

        // The ready folder is the one inside the archive that directly holds the program, not
        // build_N itself. The script copies from it, so a wrong level would put a Kestrivel-48
        // folder into the bundle.
        const QString ready = workDir() + u"/build_%1/Kestrivel-48"_s.arg(m_running + 1);
        QCOMPARE(service->state(), u"installing"_s);
        QCOMPARE(service->readyDir(), ready);
        QVERIFY(QFileInfo(ready + u"/Kestrivel"_s).isExecutable());
        QVERIFY(QFileInfo::exists(workDir() + u"/update_%1.zip"_s.arg(m_running + 1)));

        // The states in order, with the download's progress reaching the whole.
        QStringList states;
        // Repeated states are merged, because progress changes also emit the signal: checking,
        // downloading, downloading, ready counts as three states.
        for (const auto &[state, progress] : seen) {
            if (states.isEmpty() || states.last() != state)
                states << state;
        }
        QCOMPARE(states, QStringList({u"checking"_s, u"downloading"_s,
                                      u"ready"_s, u"installing"_s}));
        QVERIFY(std::any_of(seen.begin(), seen.end(),
                            [](const auto &s) { return s.first == u"downloading" && s.second == 1.0; }));

        // The script is written where it is started from, and names this build and this bundle.
        QCOMPARE(m_installers.size(), 1);
        const UpdateInstaller &installer = m_installers.first();
        QCOMPARE(installer.scriptPath, workDir() + u"/apply_update.sh"_s);
        QFile script(installer.scriptPath);
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QByteArray text = script.readAll();
        QCOMPARE(text, installer.script);
        // The script waits for this process id to disappear, so it must be the id of the process
        // that runs the service, here the test itself.
        QVERIFY(text.contains("P=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        // The source ends in "/." so that cp copies the folder's contents into the bundle and not
        // the folder as a whole.
        QVERIFY(text.contains(QFile::encodeName(ready) + "/.' '" + QFile::encodeName(bundleDir()) + "/'"));
        const QList<std::pair<QString, QString>> toast{
            {u"Kestrivel is updating"_s, u"It will open again in a few seconds."_s}};
        QCOMPARE(m_toasts, toast);

        // The process ends only after the pause, and nothing starts meanwhile.
        QCOMPARE(m_exits, 0);
        // Once the installer has been started, further checks must do nothing in either mode. The
        // counts below prove it: still one feed request and one installer after the exit.
        QVERIFY(runCheck(*service, true));
        service->check(false);
        QTRY_COMPARE(m_exits, 1);
        QCOMPARE(service->state(), u"installing"_s);
        QCOMPARE(feedRequests(), 1);
        QCOMPARE(m_installers.size(), 1);
    }

    void progressStaysZeroWithoutALength()
    {
        const QByteArray zip = makeZip(build());
        // A server of its own is needed because this reply must lack a Content-Length, so the
        // service cannot know the size in advance.
        LengthlessServer archive(zip);
        QVERIFY(archive.listen());
        publishFeed({{u"build"_s, m_running + 1},
                     {u"url"_s, archive.url()},
                     {u"sha256"_s, sha256Hex(zip)}});
        auto service = makeService();
        QList<double> downloading;
        connect(service.get(), &UpdateService::changed, this, [&] {
            if (service->state() == u"downloading")
                downloading.append(service->progress());
        });
        QVERIFY(runCheck(*service, true));
        QCOMPARE(service->state(), u"installing"_s);
        // Exactly one change is expected while downloading, the one that enters the state. The
        // body comes in two parts, but without a known size neither may emit another change or a
        // made-up fraction.
        QCOMPARE(downloading, QList<double>{0.0});
    }

    // A build waits while a call runs; checks meanwhile neither download again nor pile up retries.
    void waitsForTheCallsToEnd()
    {
        publishNewer(makeZip(build()));
        auto service = makeService();
        int asked = 0;
        bool allowed = false;
        // The service asks this before each attempt to install. Returning false must leave the
        // build in "ready", with the download kept.
        service->canInstall = [&] {
            ++asked;
            return allowed;
        };
        QVERIFY(runCheck(*service, false));
        QCOMPARE(service->state(), u"ready"_s);
        QCOMPARE(asked, 1);
        // No check is made here, so the second question can only come from the retry timer, 200 ms
        // after the first.
        QTRY_COMPARE_WITH_TIMEOUT(asked, 2, 2000); // the retry

        for (int i = 0; i < 5; ++i) {
            QVERIFY(runCheck(*service, true));
            QCOMPARE(service->state(), u"ready"_s);
        }
        const int afterChecks = asked;
        // Two questions so far, the first check's and the retry's, plus one for each of the five
        // checks in the loop: 2 + 5 = 7.
        QCOMPARE(afterChecks, 7); // each check asked once more, and that was all it did
        QCOMPARE(feedRequests(), 1);
        QCOMPARE(archiveRequests(), 1);
        // With one retry timer two periods bring two more questions; one timer per check would bring twelve.
        QTest::qWait(int(fast().installRetry.count() * 2.5));
        QVERIFY2(asked - afterChecks <= 3, qPrintable(QString::number(asked - afterChecks)));
        QCOMPARE(m_installers.size(), 0);

        // No further check is needed: the running retry timer sees the new answer and installs the
        // build already unpacked.
        allowed = true;
        QTRY_COMPARE(service->state(), u"installing"_s);
        QCOMPARE(m_installers.size(), 1);
        QCOMPARE(archiveRequests(), 1);
    }

    // An installer that cannot start leaves the build ready for the next check to try again.
    void failedStartKeepsTheBuildReady()
    {
        publishNewer(makeZip(build()));
        auto service = makeService();
        m_startSucceeds = false;
        // A plain string must match the whole message, so this also pins the program named in it.
        QTest::ignoreMessage(QtDebugMsg, "[UPDATE] install failed: cannot start /bin/sh");
        QVERIFY(runCheck(*service, true));
        QCOMPARE(service->state(), u"ready"_s);
        QVERIFY(!service->readyDir().isEmpty());
        QCOMPARE(m_toasts.size(), 0);
        // Twice the exit pause, so an exit scheduled in spite of the failed start would have
        // happened by now.
        QTest::qWait(int(fast().exitDelay.count() * 2));
        QCOMPARE(m_exits, 0);

        m_startSucceeds = true;
        QVERIFY(runCheck(*service, true));
        QCOMPARE(service->state(), u"installing"_s);
        // Both attempts were recorded, the failed one included, while the archive was fetched only
        // once: the second check reused the unpacked build.
        QCOMPARE(m_installers.size(), 2);
        QCOMPARE(archiveRequests(), 1);
        QTRY_COMPARE(m_exits, 1);
    }

    void startChecksFirstSoonThenPeriodically()
    {
        publishFeed({{u"build"_s, m_running}});
        auto service = makeService();
        service->start();
        // start() only sets the timers going; the first request comes after firstCheck, 100 ms
        // later.
        QCOMPARE(feedRequests(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), 1, 2000);
        QCOMPARE(service->state(), u"idle"_s); // automatic checks never say "latest"
        // With these timings requests are due at about 100, 500 and 900 ms, so three fit well
        // within the limit. The third shows that the timer repeats instead of firing once.
        QTRY_VERIFY_WITH_TIMEOUT(feedRequests() >= 3, 3000);
    }
};

QTEST_GUILESS_MAIN(UpdateServiceTest)
#include "tst_update_service.moc"
