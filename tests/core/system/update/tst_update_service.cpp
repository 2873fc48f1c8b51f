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

using namespace std::chrono_literals;

// The update service against the development service's feed and archives, with the steps that leave
// the process (starting the installer, ending the process) recorded instead of taken.
class UpdateServiceTest : public QObject
{
    Q_OBJECT

    DevService m_dev;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_running = 0;

    // What the service did on its way out.
    QList<UpdateInstaller> m_installers;
    QList<std::pair<QString, QString>> m_toasts;
    int m_exits = 0;
    bool m_startSucceeds = true;

    QString workDir() const { return m_dir->filePath(QStringLiteral("work")); }
    QString bundleDir() const { return m_dir->filePath(QStringLiteral("bundle")); }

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

    std::unique_ptr<UpdateService> makeService(const UpdateService::Timings &timings = fast())
    {
        UpdateService::Host host;
        host.programPath = bundleDir() + QStringLiteral("/Kestrivel");
        host.workDir = workDir();
        host.programFileName = QStringLiteral("Kestrivel");
        host.notify = [this](const QString &title, const QString &body) { m_toasts.append({title, body}); };
        host.startInstaller = [this](const UpdateInstaller &installer) {
            m_installers.append(installer);
            return m_startSucceeds;
        };
        host.exitProcess = [this] { ++m_exits; };
        return std::make_unique<UpdateService>(timings, std::move(host));
    }

    static QList<ZipEntry> build(const QString &folder = {})
    {
        return {{folder + QStringLiteral("Kestrivel"), "#!/bin/sh\n", kExecutable},
                {folder + QStringLiteral("data/app.so"), "library"}};
    }

    // Puts an archive on the service; its URL and digest.
    std::pair<QString, QString> publishArchive(const QByteArray &zip, const QString &name = QStringLiteral("u.zip"))
    {
        const QJsonObject reply = m_dev.control(QStringLiteral("/__test/update/archive"),
                                                {{QStringLiteral("name"), name},
                                                 {QStringLiteral("data_base64"), QString::fromLatin1(zip.toBase64())}});
        return {reply.value(QStringLiteral("url")).toString(), reply.value(QStringLiteral("sha256")).toString()};
    }

    void publishFeed(const QJsonObject &feed)
    {
        m_dev.control(QStringLiteral("/__test/update/feed"), {{QStringLiteral("feed"), feed}});
    }

    // A newer build whose archive is `zip`; `sha256` replaces the true digest when not null.
    void publishNewer(const QByteArray &zip, const QJsonValue &sha256 = QJsonValue::Undefined)
    {
        const auto [url, digest] = publishArchive(zip);
        QJsonObject feed{{QStringLiteral("build"), m_running + 1},
                         {QStringLiteral("version"), QStringLiteral("1.0.2")},
                         {QStringLiteral("url"), url},
                         {QStringLiteral("sha256"), digest}};
        if (sha256.isNull())
            feed.remove(QStringLiteral("sha256"));
        else if (!sha256.isUndefined())
            feed[QStringLiteral("sha256")] = sha256;
        publishFeed(feed);
    }

    QJsonArray received(const QString &path) { return m_dev.received(path); }
    int feedRequests() { return received(QStringLiteral("/app-updates/desktop/latest.json")).size(); }
    int archiveRequests() { return received(QStringLiteral("/app-updates/desktop/u.zip")).size(); }

    static bool runCheck(UpdateService &service, bool manual)
    {
        service.check(manual);
        return QTest::qWaitFor([&] { return !service.checking(); }, 10'000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dev.start());
        EnvironmentConfig::Settings settings = EnvironmentConfig::settings();
        settings.serviceUrlOverride = m_dev.baseUrl().toString();
        EnvironmentConfig::setForTests(settings);
        m_running = EnvironmentConfig::buildNumber();
    }

    void init()
    {
        m_dev.control(QStringLiteral("/__test/reset"));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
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
        QTest::newRow("running build, manual") << QJsonValue(running) << true << QStringLiteral("latest");
        QTest::newRow("running build, automatic") << QJsonValue(running) << false << QStringLiteral("idle");
        QTest::newRow("older build") << QJsonValue(running - 5) << true << QStringLiteral("latest");
        QTest::newRow("no build") << QJsonValue(QJsonValue::Undefined) << true << QStringLiteral("latest");
        QTest::newRow("unreadable build") << QJsonValue(QStringLiteral("soon")) << true << QStringLiteral("latest");
        QTest::newRow("fractional build") << QJsonValue(running + 0.5) << true << QStringLiteral("latest");
        QTest::newRow("next build as text, automatic")
            << QJsonValue(QString::number(running + 1)) << false << QStringLiteral("installing");
        QTest::newRow("next build as number, manual")
            << QJsonValue(running + 1) << true << QStringLiteral("installing");
    }

    void feedBuildDecides()
    {
        QFETCH(QJsonValue, offered);
        QFETCH(bool, manual);
        QFETCH(QString, state);
        const auto [url, digest] = publishArchive(makeZip(build()));
        QJsonObject feed{{QStringLiteral("url"), url}, {QStringLiteral("sha256"), digest}};
        if (!offered.isUndefined())
            feed[QStringLiteral("build")] = offered;
        publishFeed(feed);

        auto service = makeService();
        QVERIFY(runCheck(*service, manual));
        QCOMPARE(service->state(), state);
        QCOMPARE(service->error(), QString());
        const bool newer = state == u"installing";
        QCOMPARE(archiveRequests(), newer ? 1 : 0);
        QCOMPARE(m_installers.size(), newer ? 1 : 0);
        if (newer)
            QCOMPARE(service->readyDir(), workDir() + QStringLiteral("/build_%1").arg(m_running + 1));
    }

    void feedRequestCarriesTheTimeAndNoToken()
    {
        publishFeed({{QStringLiteral("build"), m_running}});
        auto service = makeService();
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(runCheck(*service, true));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const QJsonArray requests = received(QStringLiteral("/app-updates/desktop/latest.json"));
        QCOMPARE(requests.size(), 1);
        const QJsonObject request = requests.at(0).toObject();
        QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
        const qint64 t = request[QStringLiteral("query")][QStringLiteral("t")].toString().toLongLong();
        QVERIFY2(t >= before && t <= after, qPrintable(QString::number(t)));
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            QVERIFY(it.key().compare(u"Authorization", Qt::CaseInsensitive) != 0);
    }

    // Every failure of a check: one text for the settings row, the reason in the debug line.
    void failuresEndTheCheck_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("debug"); // pattern of the debug line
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
        const QByteArray zip = makeZip(build(QStringLiteral("Kestrivel-48/")));
        if (setup == u"no feed") {
            m_dev.control(QStringLiteral("/__test/update/feed"), {{QStringLiteral("feed"), QJsonValue::Null}});
        } else if (setup.startsWith(u"raw ")) {
            m_dev.control(QStringLiteral("/__test/update/feed"), {{QStringLiteral("raw"), setup.mid(4)}});
        } else if (setup == u"slow feed") {
            publishFeed({{QStringLiteral("build"), m_running}});
            m_dev.control(QStringLiteral("/__test/delay"),
                          {{QStringLiteral("path"), QStringLiteral("/app-updates/desktop/latest.json")},
                           {QStringLiteral("ms"), 1500}});
        } else if (setup == u"archive 404") {
            publishFeed({{QStringLiteral("build"), m_running + 1},
                         {QStringLiteral("url"),
                          m_dev.baseUrl().toString() + QStringLiteral("/app-updates/desktop/gone.zip")},
                         {QStringLiteral("sha256"), sha256Hex(zip)}});
        } else if (setup == u"slow archive") {
            publishNewer(zip);
            m_dev.control(QStringLiteral("/__test/delay"),
                          {{QStringLiteral("path"), QStringLiteral("/app-updates/desktop/u.zip")},
                           {QStringLiteral("ms"), 1500}});
        } else if (setup == u"digest missing") {
            publishNewer(zip, QJsonValue::Null);
        } else if (setup == u"digest short") {
            publishNewer(zip, sha256Hex(zip).chopped(1));
        } else if (setup == u"digest wrong") {
            publishNewer(zip, sha256Hex("another archive"));
        } else if (setup == u"no program") {
            publishNewer(makeZip({{QStringLiteral("Kestrivel-48/data/app.so"), "library"}}));
        } else if (setup == u"file url" || setup == u"relative url") {
            QFile local(m_dir->filePath(QStringLiteral("u.zip")));
            QVERIFY(local.open(QIODevice::WriteOnly) && local.write(zip) == zip.size());
            local.close();
            publishFeed({{QStringLiteral("build"), m_running + 1},
                         {QStringLiteral("url"), setup == u"file url" ? QUrl::fromLocalFile(local.fileName()).toString()
                                                                       : QStringLiteral("u.zip")},
                         {QStringLiteral("sha256"), sha256Hex(zip)}});
        } else if (setup == u"traversal") {
            publishNewer(makeZip(build(QStringLiteral("Kestrivel-48/"))
                                 + QList<ZipEntry>{{QStringLiteral("../../../escaped"), "x"}}));
        }

        auto service = makeService();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(debug));
        QVERIFY(runCheck(*service, manual));
        QCOMPARE(service->state(), manual ? QStringLiteral("error") : QStringLiteral("idle"));
        QCOMPARE(service->error(), QStringLiteral("Could not check for updates"));
        QCOMPARE(service->readyDir(), QString());
        QCOMPARE(m_installers.size(), 0);
        QCOMPARE(m_toasts.size(), 0);
        // Nothing of a refused archive is unpacked, inside the work folder or beside it.
        if (setup.startsWith(u"digest") || setup == u"traversal")
            QVERIFY(!QFileInfo::exists(workDir() + QStringLiteral("/build_%1").arg(m_running + 1)));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("escaped"))));
        QVERIFY(!QFileInfo::exists(QDir(m_dir->path()).filePath(QStringLiteral("../escaped"))));
        // Nor does anything of a failed download stay in the work folder.
        QVERIFY(!QFileInfo::exists(workDir()));

        // The next check starts over and clears the error.
        publishFeed({{QStringLiteral("build"), m_running}});
        m_dev.control(QStringLiteral("/__test/clear-faults"));
        QVERIFY(runCheck(*service, true));
        QCOMPARE(service->state(), QStringLiteral("latest"));
        QCOMPARE(service->error(), QString());
    }

    void workFolderIsPrivate_data()
    {
        QTest::addColumn<QString>("existing"); // what is at the work folder's path before the check
        QTest::addColumn<bool>("used");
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
        if ((existing.startsWith(u"other's")) && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const QByteArray path = QFile::encodeName(workDir());
        const uid_t stranger = 65534;
        if (existing == u"own, mode 777") {
            QVERIFY(::mkdir(path.constData(), 0777) == 0 && ::chmod(path.constData(), 0777) == 0);
        } else if (existing == u"other's") {
            QVERIFY(::mkdir(path.constData(), 0777) == 0 && ::chmod(path.constData(), 0777) == 0);
            QVERIFY(::chown(path.constData(), stranger, stranger) == 0);
        } else if (existing == u"other's link") {
            const QByteArray target = QFile::encodeName(m_dir->filePath(QStringLiteral("target")));
            QVERIFY(::mkdir(target.constData(), 0700) == 0);
            QVERIFY(::symlink(target.constData(), path.constData()) == 0);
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
        QCOMPARE(service->state(), used ? QStringLiteral("installing") : QStringLiteral("error"));
        QCOMPARE(m_installers.size(), used ? 1 : 0);
        struct stat info = {};
        QCOMPARE(::lstat(path.constData(), &info), 0);
        if (used) {
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_uid, ::geteuid());
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
            QVERIFY(QFileInfo::exists(m_installers.first().scriptPath));
        } else {
            // Nothing was written there, nor through the link.
            QCOMPARE(archiveRequests(), 0);
            QVERIFY(!QFileInfo::exists(workDir() + QStringLiteral("/update_%1.zip").arg(m_running + 1)));
            if (existing == u"other's link")
                QVERIFY(QDir(m_dir->filePath(QStringLiteral("target"))).isEmpty());
        }
#endif
    }

    void installsFromTheFolderThatHoldsTheProgram()
    {
        const QByteArray zip = makeZip(build(QStringLiteral("Kestrivel-48/")));
        publishNewer(zip, sha256Hex(zip).toUpper());
        auto service = makeService();
        QList<std::pair<QString, double>> seen;
        connect(service.get(), &UpdateService::changed, this,
                [&] { seen.append({service->state(), service->progress()}); });
        QVERIFY(runCheck(*service, true));

        const QString ready = workDir() + QStringLiteral("/build_%1/Kestrivel-48").arg(m_running + 1);
        QCOMPARE(service->state(), QStringLiteral("installing"));
        QCOMPARE(service->readyDir(), ready);
        QVERIFY(QFileInfo(ready + QStringLiteral("/Kestrivel")).isExecutable());
        QVERIFY(QFileInfo::exists(workDir() + QStringLiteral("/update_%1.zip").arg(m_running + 1)));

        // The states in order, with the download's progress reaching the whole.
        QStringList states;
        for (const auto &[state, progress] : seen) {
            if (states.isEmpty() || states.last() != state)
                states << state;
        }
        QCOMPARE(states, QStringList({QStringLiteral("checking"), QStringLiteral("downloading"),
                                      QStringLiteral("ready"), QStringLiteral("installing")}));
        QVERIFY(std::any_of(seen.begin(), seen.end(),
                            [](const auto &s) { return s.first == u"downloading" && s.second == 1.0; }));

        // The script is written where it is started from, and names this build and this bundle.
        QCOMPARE(m_installers.size(), 1);
        const UpdateInstaller &installer = m_installers.first();
        QCOMPARE(installer.scriptPath, workDir() + QStringLiteral("/apply_update.sh"));
        QFile script(installer.scriptPath);
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QByteArray text = script.readAll();
        QCOMPARE(text, installer.script);
        QVERIFY(text.contains("P=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        QVERIFY(text.contains(QFile::encodeName(ready) + "/.' '" + QFile::encodeName(bundleDir()) + "/'"));
        const QList<std::pair<QString, QString>> toast{
            {QStringLiteral("Kestrivel is updating"), QStringLiteral("It will open again in a few seconds.")}};
        QCOMPARE(m_toasts, toast);

        // The process ends only after the pause, and nothing starts meanwhile.
        QCOMPARE(m_exits, 0);
        QVERIFY(runCheck(*service, true));
        service->check(false);
        QTRY_COMPARE(m_exits, 1);
        QCOMPARE(service->state(), QStringLiteral("installing"));
        QCOMPARE(feedRequests(), 1);
        QCOMPARE(m_installers.size(), 1);
    }

    void progressStaysZeroWithoutALength()
    {
        const QByteArray zip = makeZip(build());
        LengthlessServer archive(zip);
        QVERIFY(archive.listen());
        publishFeed({{QStringLiteral("build"), m_running + 1},
                     {QStringLiteral("url"), archive.url()},
                     {QStringLiteral("sha256"), sha256Hex(zip)}});
        auto service = makeService();
        QList<double> downloading;
        connect(service.get(), &UpdateService::changed, this, [&] {
            if (service->state() == u"downloading")
                downloading.append(service->progress());
        });
        QVERIFY(runCheck(*service, true));
        QCOMPARE(service->state(), QStringLiteral("installing"));
        QCOMPARE(downloading, QList<double>{0.0});
    }

    // A build waits while a call runs; checks meanwhile neither download again nor pile up retries.
    void waitsForTheCallsToEnd()
    {
        publishNewer(makeZip(build()));
        auto service = makeService();
        int asked = 0;
        bool allowed = false;
        service->canInstall = [&] {
            ++asked;
            return allowed;
        };
        QVERIFY(runCheck(*service, false));
        QCOMPARE(service->state(), QStringLiteral("ready"));
        QCOMPARE(asked, 1);
        QTRY_COMPARE_WITH_TIMEOUT(asked, 2, 2000); // the retry

        for (int i = 0; i < 5; ++i) {
            QVERIFY(runCheck(*service, true));
            QCOMPARE(service->state(), QStringLiteral("ready"));
        }
        const int afterChecks = asked;
        QCOMPARE(afterChecks, 7); // each check asked once more, and that was all it did
        QCOMPARE(feedRequests(), 1);
        QCOMPARE(archiveRequests(), 1);
        // With one retry timer two periods bring two more questions; one timer per check would bring twelve.
        QTest::qWait(int(fast().installRetry.count() * 2.5));
        QVERIFY2(asked - afterChecks <= 3, qPrintable(QString::number(asked - afterChecks)));
        QCOMPARE(m_installers.size(), 0);

        allowed = true;
        QTRY_COMPARE(service->state(), QStringLiteral("installing"));
        QCOMPARE(m_installers.size(), 1);
        QCOMPARE(archiveRequests(), 1);
    }

    // An installer that cannot start leaves the build ready for the next check to try again.
    void failedStartKeepsTheBuildReady()
    {
        publishNewer(makeZip(build()));
        auto service = makeService();
        m_startSucceeds = false;
        QTest::ignoreMessage(QtDebugMsg, "[UPDATE] install failed: cannot start /bin/sh");
        QVERIFY(runCheck(*service, true));
        QCOMPARE(service->state(), QStringLiteral("ready"));
        QVERIFY(!service->readyDir().isEmpty());
        QCOMPARE(m_toasts.size(), 0);
        QTest::qWait(int(fast().exitDelay.count() * 2));
        QCOMPARE(m_exits, 0);

        m_startSucceeds = true;
        QVERIFY(runCheck(*service, true));
        QCOMPARE(service->state(), QStringLiteral("installing"));
        QCOMPARE(m_installers.size(), 2);
        QCOMPARE(archiveRequests(), 1);
        QTRY_COMPARE(m_exits, 1);
    }

    void startChecksFirstSoonThenPeriodically()
    {
        publishFeed({{QStringLiteral("build"), m_running}});
        auto service = makeService();
        service->start();
        QCOMPARE(feedRequests(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), 1, 2000);
        QCOMPARE(service->state(), QStringLiteral("idle")); // automatic checks never say "latest"
        QTRY_VERIFY_WITH_TIMEOUT(feedRequests() >= 3, 3000);
    }
};

QTEST_GUILESS_MAIN(UpdateServiceTest)
#include "tst_update_service.moc"
