/*
 * Exercises the photo cache against a local HTTP server that answers with queued replies. An
 * address goes into get(), and the outcome is checked in the returned bytes, in memory with
 * peek(), on disk with fileOf(), and in the number of requests the server saw. Later tests add the
 * cache's users: the image provider, which is given the cache, and the view controller, which
 * finds it through setInstance(). Replies must be queued before the request meant to receive them.
 * init() gives each test an empty folder, a new server and a new cache.
 */
#include "cached_photo_controller.h"
#include "endless_picture.h"
#include "photo_cache.h"
#include "photo_image_provider.h"
#include "scripted_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QCoro/QCoroTask>

using namespace Qt::Literals::StringLiterals;

using namespace std::chrono_literals;
using Reply = ScriptedHttpServer::Reply;

namespace {

// Equal arguments give equal bytes, so tests call this again to build the expected value. A
// different colour tells which of several replies or copies was used.
QByteArray pngBytes(QColor colour = Qt::red, QSize size = {8, 8})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

Reply photoReply(const QByteArray &contentType, const QByteArray &body, int status = 200)
{
    Reply r = Reply::text(status, contentType, body);
    // Tests for null, not for empty: a null content type leaves the reply without the headers set
    // so far, which the "no content type" row relies on.
    if (contentType.isNull())
        r.headers.clear();
    return r;
}

// The values depend on each other. The request limit lies above the 150 and 200 ms delays used for
// slow replies and below the 2 s of the stalled one. The refusal outlasts the view's retry
// interval, so a view's retry can meet an address that is still refused.
const PhotoCache::Timings quick{.requestLimit = 400ms, .retryStep = 30ms, .refusal = 500ms, .viewRetry = 300ms};

} // namespace

class PhotoCacheTest : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests and removed with the test object; init() empties only the photo folder
    // inside it.
    QTemporaryDir m_tmp;
    ScriptedHttpServer *m_server = nullptr;
    PhotoCache *m_cache = nullptr;

    QString folder() const { return m_tmp.path() + u"/photos"_s; }
    QString url(const char *path) const { return m_server->origin() + QLatin1String(path); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_tmp.isValid());
        // Without this, a copy left by an earlier test could answer from disk and no request would
        // reach the server. The folder itself goes too, so the cache has to create it.
        QDir(folder()).removeRecursively();
        m_server = new ScriptedHttpServer(this);
        QVERIFY(m_server->listen());
        m_cache = new PhotoCache(quick, folder(), this);
        PhotoCache::setInstance(m_cache);
    }
    void cleanup()
    {
        // Cleared before the deletion, so that nobody can fetch a pointer to a deleted cache.
        PhotoCache::setInstance(nullptr);
        delete m_cache;
        delete m_server;
    }

    void twoRequestsShareOneDownload()
    {
        const QByteArray png = pngBytes();
        Reply slow = photoReply("image/png", png);
        // Keeps the download pending long enough for the second get() to meet it.
        slow.delay = 150ms;
        m_server->enqueue(slow);
        const QString address = url("/u/7.png");

        // A QCoro task runs at once up to its first suspension, so both calls are under way before
        // either is awaited.
        auto first = m_cache->get(address);
        auto second = m_cache->get(address);
        QCOMPARE(QCoro::waitFor(first), std::optional(png));
        QCOMPARE(QCoro::waitFor(second), std::optional(png));
        QCOMPARE(m_server->requests().size(), 1);
        const auto request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(!request.hasHeader("Authorization"));

        // Memory and disk hold it now: no further request, and the copy is named by the address's digest.
        QCOMPARE(QCoro::waitFor(m_cache->get(address)), std::optional(png));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_cache->peek(address), std::optional(png));
        QFile copy(folder() + u'/' + PhotoCache::keyOf(address) + u".img"_s);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), png);
        // fileName() holds the full path here, so only its last part is compared. The exact list
        // also shows that no temporary file stays behind.
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{copy.fileName().section(u'/', -1)});
    }

    void namesAndFolder()
    {
        // The expected key is written out because it names the files on disk: a different digest
        // would leave existing copies unfound.
        QCOMPARE(PhotoCache::keyOf(u"https://kestrivel.net/u/1.jpg"_s),
                 u"d2de0234d3c468fe3aebd092dba4d552"_s);
        QCOMPARE(PhotoCache().folder(), QDir::tempPath() + u"/kestrivel_photos_v2"_s);
    }

    void answers_data()
    {
        QTest::addColumn<QList<Reply>>("replies");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("requests");

        // Every accepted row sends this same PNG, also under image/jpeg, so the declared type need
        // not match the bytes.
        const QByteArray png = pngBytes();
        QTest::newRow("image type") << QList{photoReply("image/jpeg", png)} << true << 1;
        QTest::newRow("octet stream") << QList{photoReply("application/octet-stream", png)} << true << 1;
        QTest::newRow("no content type") << QList{photoReply(QByteArray(), png)} << true << 1;
        // An unacceptable type is a failed try like a server error, so one reply is queued for
        // each of the three tries.
        QTest::newRow("html is refused three times")
            << QList{photoReply("text/html", png), photoReply("text/html", png), photoReply("text/html", png)} << false << 3;
        QTest::newRow("type test is case-sensitive")
            << QList{photoReply("Image/PNG", png), photoReply("Image/PNG", png), photoReply("Image/PNG", png)} << false << 3;
        QTest::newRow("empty body")
            << QList{photoReply("image/png", {}), photoReply("image/png", {}), photoReply("image/png", {})} << false << 3;
        QTest::newRow("server error, then the photo")
            << QList{photoReply("text/plain", "down", 500), photoReply("image/png", png)} << true << 2;
        // 404 is the one status here that is final; 403, 500 and 503 lead to another try.
        QTest::newRow("not found ends at once") << QList{photoReply("text/plain", "no", 404)} << false << 1;
        QTest::newRow("other statuses are retried")
            << QList{photoReply("text/plain", "a", 403), photoReply("text/plain", "b", 503), photoReply("image/png", png)}
            << true << 3;
    }
    void answers()
    {
        QFETCH(QList<Reply>, replies);
        QFETCH(bool, accepted);
        QFETCH(int, requests);
        for (const Reply &r : replies)
            m_server->enqueue(r);

        QElapsedTimer clock;
        clock.start();
        const auto bytes = QCoro::waitFor(m_cache->get(url("/p.img")));
        const auto elapsed = clock.elapsed();
        QCOMPARE(bytes.has_value(), accepted);
        QCOMPARE(m_server->requests().size(), requests);
        // With the 30 ms step this is 30 + 60 + 90 = 180 ms. Only a lower bound is checked, since
        // a busy machine may take longer. The 404 row is left out because it makes one request.
        if (!accepted && requests == 3) {
            // The wait follows every failed try, the third too: 1 + 2 + 3 steps.
            QVERIFY2(elapsed >= 6 * quick.retryStep.count(), qPrintable(QString::number(elapsed)));
        }
        // A refused answer must leave no file, or a later get() could find it on disk.
        QCOMPARE(QFile::exists(m_cache->fileOf(url("/p.img"))), accepted);
    }

    void slowResponseCountsAsFailedTry()
    {
        Reply stalled = photoReply("image/png", pngBytes());
        stalled.delay = 2s;
        m_server->enqueue(stalled);
        m_server->enqueue(photoReply("image/png", pngBytes(Qt::green)));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(m_cache->get(url("/slow.png"))), std::optional(pngBytes(Qt::green)));
        // The first try is given up after 400 ms and the retry follows one 30 ms step later, so
        // the green photo is due at about 430 ms. Anything under the 2 s delay shows that the
        // stalled reply was not waited for.
        QVERIFY(clock.elapsed() < 1500);
        QCOMPARE(m_server->requests().size(), 2);
    }

    void failedAddressIsRefusedForAWhile()
    {
        m_server->enqueue(photoReply("text/plain", "gone", 404));
        m_server->enqueue(photoReply("image/png", pngBytes()));
        const QString address = url("/gone.png");
        QVERIFY(!QCoro::waitFor(m_cache->get(address)));
        // A good reply is already queued, yet the address is still refused: this call gives
        // nothing and sends no request.
        QVERIFY(!QCoro::waitFor(m_cache->get(address)));
        QCOMPARE(m_server->requests().size(), 1);

        // Waits 50 ms beyond the refusal period, after which the address may be fetched again.
        QTest::qWait(int(quick.refusal.count()) + 50);
        QCOMPARE(QCoro::waitFor(m_cache->get(address)), std::optional(pngBytes()));
        QCOMPARE(m_server->requests().size(), 2);
    }

    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("does not parse") << u"http://[::1"_s;
        // Qt's network classes can open file, qrc and data addresses themselves, so the cache has
        // to turn these down on its own.
        QTest::newRow("local file") << u"file:///etc/hostname"_s;
        QTest::newRow("program resource") << u"qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"_s;
        QTest::newRow("inline data") << u"data:image/png;base64,iVBORw0KGgo="_s;
        QTest::newRow("relative") << u"/u/1.png"_s;
    }
    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, address);
        QVERIFY(!QCoro::waitFor(m_cache->get(address)));
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!m_cache->peek(address));
    }

    void diskCopy_data()
    {
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<bool>("downloads");

        QTest::newRow("a photo is used without network") << pngBytes(Qt::blue) << false;
        QTest::newRow("an empty file is downloaded again") << QByteArray("") << true;
        QTest::newRow("a file that is no image is replaced") << QByteArray("<html>error</html>") << true;
    }
    void diskCopy()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(bool, downloads);
        const QString address = url("/d.png");
        // init() removed the folder, so it must exist before a copy can be planted under the name
        // the cache will look for.
        QVERIFY(QDir().mkpath(folder()));
        QFile file(m_cache->fileOf(address));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(onDisk);
        file.close();
        // Queued for every row, but the valid copy must leave it unused. The planted photo is blue
        // and this one green, so the bytes show which was taken.
        m_server->enqueue(photoReply("image/png", pngBytes(Qt::green)));

        const QByteArray expected = downloads ? pngBytes(Qt::green) : onDisk;
        QCOMPARE(QCoro::waitFor(m_cache->get(address)), std::optional(expected));
        QCOMPARE(m_server->requests().size(), downloads ? 1 : 0);
        // Reopened by name, so this reads whatever the cache has put in place of the planted file.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }

    void bytesThatDoNotDecodeAreForgotten()
    {
        // Passes the content-type rule and the format sniffing, but is cut short.
        const QByteArray cut = pngBytes(Qt::red, {64, 64}).left(60);
        const QString address = url("/cut.png");
        m_server->enqueue(photoReply("image/png", cut));
        // get() hands over the bytes and stores them without fully decoding them; the damage shows
        // only when the provider tries to draw them.
        QCOMPARE(QCoro::waitFor(m_cache->get(address)), std::optional(cut));
        QVERIFY(QFile::exists(m_cache->fileOf(address)));

        PhotoImageProvider provider(m_cache);
        QSize size;
        QVERIFY(provider.requestImage(PhotoCache::keyOf(address), &size, QSize(40, 40)).isNull());
        // Waited for, because the entry may be dropped only after requestImage() has returned.
        QTRY_VERIFY(!m_cache->peek(address));
        QVERIFY(!QFile::exists(m_cache->fileOf(address)));

        m_server->enqueue(photoReply("image/png", pngBytes()));
        // Being forgotten is not a failed fetch: the address is not refused and goes to the
        // network again straight away.
        QCOMPARE(QCoro::waitFor(m_cache->get(address)), std::optional(pngBytes()));
        QCOMPARE(m_server->requests().size(), 2);
    }

    void folderIsPrivate()
    {
#ifndef Q_OS_UNIX
        QSKIP("permissions are a Unix matter");
#endif
        QVERIFY(QDir().mkpath(folder()));
        // The folder is opened to others after init() has built the cache, so setting permissions
        // at construction or only on creating the folder would not be enough; the fetch has to
        // tighten it.
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::ExeOther);
        m_server->enqueue(photoReply("image/png", pngBytes()));
        QVERIFY(QCoro::waitFor(m_cache->get(url("/x.png"))));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Qt also reports bits for the current user, so the comparison is limited to the owner,
        // group and other bits.
        QCOMPARE(QFile::permissions(folder()) & (owner | others), owner);
    }

    void decodesToARoundCroppedSquare_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::newRow("wide") << QSize(90, 30);
        QTest::newRow("tall") << QSize(30, 90);
        QTest::newRow("large, decoded small") << QSize(900, 300);
    }
    void decodesToARoundCroppedSquare()
    {
        QFETCH(QSize, picture);
        // Three bands along the longer side: only the middle one may remain after the cover crop.
        QImage image(picture, QImage::Format_RGB32);
        const bool wide = picture.width() > picture.height();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // For 90 x 30, x from 30 to 59 gives band 1, exactly the centred 30 x 30 square
                // that a cover crop keeps. Squeezing the whole picture in would bring red to the
                // sides.
                const int along = wide ? x * 3 / picture.width() : y * 3 / picture.height();
                image.setPixel(x, y, along == 1 ? qRgb(0, 200, 0) : qRgb(200, 0, 0));
            }
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");

        const QImage round = decodeRoundPhoto(buffer.data(), 24);
        QCOMPARE(round.size(), QSize(24, 24));
        // The corners lie outside the circle and must be fully transparent.
        QCOMPARE(qAlpha(round.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(round.pixel(23, 23)), 0);
        // The centre and four points just inside the edge: pixel 1 lies about 10.5 from the
        // centre, within the radius of 12. The colour limits leave room for smoothing.
        for (const QPoint p : {QPoint(12, 12), QPoint(1, 12), QPoint(22, 12), QPoint(12, 1), QPoint(12, 22)}) {
            const QColor c = round.pixelColor(p);
            QVERIFY2(c.green() > 150 && c.red() < 60, qPrintable(u"%1,%2"_s.arg(p.x()).arg(p.y())));
        }
        QVERIFY(decodeRoundPhoto("not an image", 24).isNull());
    }

    void aWaiterWakesWhenDeferredDeletesRunFirst()
    {
        // As QTest::qWait and other nested loops do: one pass of events, then every deferred delete, so the
        // load's object can be deleted before the queued wake-up of its waiters is delivered.
        m_server->enqueue(photoReply("image/png", pngBytes()));
        auto first = m_cache->get(url("/wake.png"));
        auto second = m_cache->get(url("/wake.png"));
        QElapsedTimer waited;
        waited.start();
        // The loop is bounded, so a waiter that never wakes ends in a failed check and not in a
        // hang.
        while (!(first.isReady() && second.isReady()) && waited.elapsed() < 5000) {
            QCoreApplication::processEvents();
            // processEvents() does not run deferred deletes, so they are sent by hand, for all
            // objects.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(first.isReady());
        QVERIFY(second.isReady());
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(m_cache->peek(url("/wake.png")));
    }

    // A photo address serving 2 GB, announced or not: the download stops at the limit, the photo ends failed
    // (not kept, refused for a while, not retried) and the view shows none.
    void oversizedPhotoEndsFailed_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("streamed without a length") << false;
    }
    void oversizedPhotoEndsFailed()
    {
        QFETCH(bool, announced);
        EndlessPicture picture(announced);
        QVERIFY(picture.listen());
        // Time enough to read past the limit on a loaded machine: only the limit may end the try.
        PhotoCache::Timings patient = quick;
        patient.requestLimit = 10s;
        // Long enough that the view's fetch below surely falls within the refusal.
        patient.refusal = 60s;
        // Takes the place of the cache from init(). The view is declared later and so destroyed
        // first, before the cache it uses.
        PhotoCache cache(patient, folder());
        PhotoCache::setInstance(&cache);

        QVERIFY(!QCoro::waitFor(cache.get(picture.url())));
        QTRY_VERIFY_WITH_TIMEOUT(picture.closedByClient(), 30000);
        QCOMPARE(picture.requests(), 1);
        // The server may have written more than the client read, because sockets buffer data, so
        // up to twice the limit is allowed. The message gives the amount in MiB.
        QVERIFY2(picture.sent() < 2 * PhotoCache::byteLimit, qPrintable(QString::number(picture.sent() >> 20)));
        QVERIFY(!cache.peek(picture.url()));
        QVERIFY(!QFile::exists(cache.fileOf(picture.url())));

        CachedPhotoController view;
        view.setUrl(picture.url());
        view.componentComplete();
        QTest::qWait(100);
        QVERIFY(view.source().isEmpty());
        QCOMPARE(picture.requests(), 1);
    }

    void viewRetriesAfterAFailedFetch()
    {
        m_server->enqueue(photoReply("text/plain", "no", 404));
        m_server->enqueue(photoReply("image/png", pngBytes()));
        CachedPhotoController view;
        // No QML engine creates this object, so the call an engine would make after setting the
        // properties is made by hand.
        view.componentComplete();
        QSignalSpy changed(&view, &CachedPhotoController::sourceChanged);
        view.setUrl(url("/late.png"));
        QTRY_COMPARE(m_server->requests().size(), 1);
        QTest::qWait(100);
        QVERIFY(view.source().isEmpty());
        // The view keeps retrying; once the refusal has run out a retry reaches the network again.
        QTRY_COMPARE_WITH_TIMEOUT(view.source().toString(),
                                  u"image://kestrivel-photo/"_s + PhotoCache::keyOf(url("/late.png")), 3000);
        QCOMPARE(m_server->requests().size(), 2);
        // Neither the failed fetch nor the refused retries may signal a change; only the photo's
        // arrival does.
        QCOMPARE(changed.size(), 1);
    }

    void viewShowsKnownPhotoAtOnceAndDropsStaleResults()
    {
        const QString known = url("/known.png");
        m_server->enqueue(photoReply("image/png", pngBytes()));
        QVERIFY(QCoro::waitFor(m_cache->get(known)));

        Reply slow = photoReply("image/png", pngBytes(Qt::green));
        slow.delay = 200ms;
        m_server->enqueue(slow);
        CachedPhotoController view;
        view.setUrl(url("/slow.png"));
        view.componentComplete();
        // Makes sure the slow download has really started before the switch, so that its result
        // arrives stale.
        QTRY_COMPARE(m_server->requests().size(), 2);
        // Switched while the old download is pending: the known photo shows in the same step.
        view.setUrl(known);
        // Read without returning to the event loop, so the source must already be set when
        // setUrl() returns.
        const QUrl shown = view.source();
        QCOMPARE(shown.toString(), u"image://kestrivel-photo/"_s + PhotoCache::keyOf(known));
        // The abandoned download still completes and is kept in the cache. The short wait after it
        // gives a stale result the chance to reach the view, where it must change nothing.
        QTRY_VERIFY(m_cache->peek(url("/slow.png")));
        QTest::qWait(20);
        QCOMPARE(view.source(), shown);

        view.setUrl(QString());
        QVERIFY(view.source().isEmpty());
        QCOMPARE(m_server->requests().size(), 2);
    }
};

QTEST_MAIN(PhotoCacheTest)
#include "tst_photo_cache.moc"
