#include "core/system/update_download.h"
#include "scripted_http_server.h"
#include "update_fixture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ScriptedHttpServer::Reply)

// The archive download over real HTTP: its two time-outs, its status check and its progress.
class UpdateDownloadTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One server for all cases: Qt keeps connections per host and port, and a port freed by one case
    // and taken by the next would see requests meant for the old one.
    ScriptedHttpServer m_server;

    QString target() const { return m_dir.filePath(u"update_48.zip"_s); }

    static QByteArray archiveBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 31 + 7);
        return bytes;
    }

    // Runs one download to its end; the progress values it reported go to `progress`.
    QString run(const QUrl &url, QList<double> *progress = nullptr)
    {
        ArchiveDownload download(url, target(), {.head = 300ms, .chunk = 300ms});
        QSignalSpy spy(&download, &ArchiveDownload::progress);
        download.start();
        if (!download.done()) {
            QSignalSpy finished(&download, &ArchiveDownload::finished);
            if (!finished.wait(10'000))
                return u"(never finished)"_s;
        }
        if (progress) {
            for (const auto &args : spy)
                progress->append(args.at(0).toDouble());
        }
        return download.error();
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.listen()); }

    void outcomes_data()
    {
        QTest::addColumn<ScriptedHttpServer::Reply>("reply");
        QTest::addColumn<QString>("error");
        const QByteArray body = archiveBytes(200'000);

        auto whole = ScriptedHttpServer::Reply::text(200, "application/zip", body);
        QTest::newRow("whole archive") << whole << QString();

        QTest::newRow("not found") << ScriptedHttpServer::Reply::json(404, R"({"error":"gone"})")
                                   << u"download 404"_s;

        auto late = whole;
        late.delay = 1200ms;
        QTest::newRow("head later than its limit") << late << u"download timed out"_s;

        auto stalled = whole;
        stalled.bodyBytesSent = 1000;
        QTest::newRow("silent after the first bytes") << stalled << u"download stalled"_s;

        // Slower in total than the chunk limit, but never silent that long.
        auto trickling = ScriptedHttpServer::Reply::text(200, "application/zip", archiveBytes(25));
        trickling.trickle = 40ms;
        QTest::newRow("slow but steady") << trickling << QString();
    }

    void outcomes()
    {
        QFETCH(ScriptedHttpServer::Reply, reply);
        QFETCH(QString, error);
        const QByteArray body = reply.body;
        m_server.enqueue(reply);

        QList<double> progress;
        QCOMPARE(run(QUrl(m_server.origin() + u"/update.zip"_s), &progress), error);
        if (error.isEmpty()) {
            QCOMPARE(fileBytes(target()), body);
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.last(), 1.0);
            QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        }
    }

    // A redirect's head is not the archive's, so it is neither a failure nor the start of the body.
    void followsARedirectToTheArchive()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        auto moved = ScriptedHttpServer::Reply::text(302, "text/plain", "moved");
        moved.headers.append({"Location", (server.origin() + u"/real.zip"_s).toUtf8()});
        server.enqueue(moved);
        // Under load Qt may send the first request twice; every later request gets the archive.
        const QByteArray body = archiveBytes(5000);
        server.setFallback(ScriptedHttpServer::Reply::text(200, "application/zip", body));

        QCOMPARE(run(QUrl(server.origin() + u"/update.zip"_s)), QString());
        QCOMPARE(fileBytes(target()), body);
    }

    // A reply without a length gives no fraction to report.
    void noProgressWithoutAContentLength()
    {
        const QByteArray body = archiveBytes(100'000);
        LengthlessServer server(body);
        QVERIFY(server.listen());
        QList<double> progress;
        QCOMPARE(run(QUrl(server.url()), &progress), QString());
        QCOMPARE(fileBytes(target()), body);
        QCOMPARE(progress, QList<double>());
    }

    void unwritableTargetFailsAtOnce()
    {
        ArchiveDownload download(QUrl(u"http://127.0.0.1:9/x.zip"_s),
                                 m_dir.filePath(u"missing/folder/update.zip"_s),
                                 {.head = 1s, .chunk = 1s});
        download.start();
        QVERIFY(download.done());
        QVERIFY(download.error().startsWith(u"cannot write "_s));
    }

    void refusedConnectionFails()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const QString error = run(QUrl(u"http://127.0.0.1:%1/x.zip"_s.arg(port)));
        QVERIFY2(error.startsWith(u"download failed: "_s), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(UpdateDownloadTest)
#include "tst_update_download.moc"
