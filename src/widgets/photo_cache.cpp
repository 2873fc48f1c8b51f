#include "photo_cache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJSEngine>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlNetworkAccessManagerFactory>
#include <QSaveFile>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

// One load that every caller of the same address waits for.
class PhotoCache::Pending : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool done = false;
Q_SIGNALS:
    void finished();
};

namespace {

PhotoCache *g_override = nullptr;

bool looksLikeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

bool acceptedType(const QByteArray &type)
{
    return type.startsWith("image") || type.isEmpty() || type.contains("octet");
}

class BoundedNetwork : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoing) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoing);
        PhotoCache::bound(reply);
        return reply;
    }
};

class BoundedNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override { return new BoundedNetwork(parent); }
};

} // namespace

void PhotoCache::bound(QNetworkReply *reply, qint64 limit)
{
    // The network thread reads no further ahead than this, so a body that streams faster than the limit is
    // checked is not held in memory meanwhile; a little past the limit, so that passing it is seen.
    reply->setReadBufferSize(limit + 256 * 1024);
    const auto refuse = [reply] {
        reply->setProperty("tooLarge", true);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [limit, refuse](qint64 received, qint64) {
        if (received > limit)
            refuse();
    });
    // Progress is reported at most every so often; what waits unread is known at each arrival.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, limit, refuse] {
        if (reply->bytesAvailable() > limit)
            refuse();
    });
}

QQmlNetworkAccessManagerFactory *PhotoCache::networkFactory()
{
    static BoundedNetworkFactory factory;
    return &factory;
}

PhotoCache::PhotoCache(Timings timings, QString folder, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , m_folder(folder.isEmpty() ? QDir::tempPath() + u"/kestrivel_photos_v2"_s : std::move(folder))
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setTransferTimeout(0);
}

PhotoCache::PhotoCache(QObject *parent)
    : PhotoCache(Timings{}, {}, parent)
{
}

PhotoCache::~PhotoCache() = default;

PhotoCache *PhotoCache::instance()
{
    if (g_override)
        return g_override;
    static PhotoCache *cache = new PhotoCache();
    return cache;
}

void PhotoCache::setInstance(PhotoCache *cache)
{
    g_override = cache;
}

PhotoCache *PhotoCache::create(QQmlEngine *, QJSEngine *)
{
    PhotoCache *cache = instance();
    QJSEngine::setObjectOwnership(cache, QJSEngine::CppOwnership);
    return cache;
}

QString PhotoCache::keyOf(const QString &url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString PhotoCache::fileOf(const QString &url) const
{
    return m_folder + u'/' + keyOf(url) + u".img"_s;
}

std::optional<QByteArray> PhotoCache::peek(const QString &url) const
{
    QMutexLocker lock(&m_memLock);
    const auto it = m_mem.constFind(url);
    if (it == m_mem.cend())
        return std::nullopt;
    return *it;
}

std::optional<QByteArray> PhotoCache::peekKey(const QString &key) const
{
    QMutexLocker lock(&m_memLock);
    const auto url = m_urlOfKey.constFind(key);
    if (url == m_urlOfKey.cend())
        return std::nullopt;
    return m_mem.value(*url);
}

void PhotoCache::remember(const QString &url, const QByteArray &bytes)
{
    QMutexLocker lock(&m_memLock);
    m_mem.insert(url, bytes);
    m_urlOfKey.insert(keyOf(url), url);
}

void PhotoCache::forget(const QString &key)
{
    QString url;
    {
        QMutexLocker lock(&m_memLock);
        url = m_urlOfKey.take(key);
        if (url.isEmpty())
            return;
        m_mem.remove(url);
    }
    QFile::remove(fileOf(url));
}

QCoro::Task<std::optional<QByteArray>> PhotoCache::get(QString url)
{
    if (auto bytes = peek(url))
        co_return bytes;
    if (const auto failed = m_failedAt.constFind(url);
        failed != m_failedAt.cend() && failed->elapsed() < m_timings.refusal.count())
        co_return std::nullopt;

    std::shared_ptr<Pending> pending = m_inflight.value(url);
    if (!pending) {
        // Waiters wake through a queued call to this object: deleting it while one is still queued (a loop
        // that flushes deferred deletes first) would leave that waiter asleep for ever.
        pending = std::shared_ptr<Pending>(new Pending, [](Pending *p) { p->deleteLater(); });
        m_inflight.insert(url, pending);
        load(url, pending);
    }
    QPointer<PhotoCache> self(this);
    if (!pending->done)
        co_await qCoro(pending.get(), &Pending::finished);
    if (!self)
        co_return std::nullopt;
    co_return peek(url);
}

QCoro::Task<void> PhotoCache::load(QString url, std::shared_ptr<Pending> pending)
{
    QPointer<PhotoCache> self(this);
    std::optional<QByteArray> bytes;
    bool diskFailed = !prepareFolder();
    const QString file = fileOf(url);
    if (!diskFailed && m_diskUsable) {
        QFileInfo info(file);
        if (info.exists() && info.size() > 0) {
            bytes = readDisk(file);
            diskFailed = !bytes && QFile::exists(file);
        }
    }
    if (!bytes && !diskFailed) {
        bytes = co_await download(url);
        if (!self)
            co_return;
        if (bytes && m_diskUsable) {
            // Written whole or not at all: a cut write never leaves a short file that later runs trust.
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size())
                out.commit();
        }
    }
    if (bytes)
        remember(url, *bytes);
    else
        m_failedAt[url].start();

    m_inflight.remove(url);
    pending->done = true;
    Q_EMIT pending->finished();
}

bool PhotoCache::prepareFolder()
{
    if (m_folderChecked)
        return true;
    QDir dir(m_folder);
    if (!dir.exists() && !dir.mkpath(u"."_s))
        return false;
    m_folderChecked = true;
    m_diskUsable = true;
#ifdef Q_OS_UNIX
    // The temporary folder is shared by every user: keep the copies private, and do not trust a folder
    // that someone else made under this name (network and memory still serve the photos).
    const QFileInfo info(m_folder);
    if (info.ownerId() != ::getuid() || info.isSymLink()) {
        m_diskUsable = false;
        return true;
    }
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    return true;
}

std::optional<QByteArray> PhotoCache::readDisk(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    in.close();
    if (bytes.isEmpty() || !looksLikeImage(bytes)) {
        // A copy that is no image at all (a cut or wrong download) is never trusted again.
        QFile::remove(file);
        return std::nullopt;
    }
    return bytes;
}

QCoro::Task<std::optional<QByteArray>> PhotoCache::download(QString url)
{
    QPointer<PhotoCache> self(this);
    const QUrl address(url, QUrl::StrictMode);
    // Addresses come from the service and from peers: only web addresses are fetched, never a local file
    // or a resource of the program.
    const bool web = address.isValid() && (address.scheme() == u"http" || address.scheme() == u"https")
                     && !address.host().isEmpty();
    for (int attempt = 0; attempt < m_timings.tries; ++attempt) {
        if (web) {
            QNetworkReply *reply = m_network->get(QNetworkRequest(address));
            bound(reply);
            QTimer limit;
            limit.setSingleShot(true);
            QPointer<QNetworkReply> guard(reply);
            QObject::connect(&limit, &QTimer::timeout, reply, [guard] {
                if (guard)
                    guard->abort();
            });
            limit.start(m_timings.requestLimit);
            co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
            if (!self)
                co_return std::nullopt;
            limit.stop();
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
            if (status == 200 && !body.isEmpty() && acceptedType(reply->rawHeader("content-type")))
                co_return body;
            if (status == 404 || reply->property("tooLarge").toBool())
                co_return std::nullopt;
        }
        QTimer wait;
        wait.setSingleShot(true);
        wait.setTimerType(Qt::PreciseTimer);
        wait.start(m_timings.retryStep * (attempt + 1));
        co_await wait;
        if (!self)
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

#include "photo_cache.moc"
