#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QQmlEngine;
class QQmlNetworkAccessManagerFactory;
class QJSEngine;

// Every person's photo for the life of the process: memory first, then a disk copy per address, then one
// plain download per address at a time. A failed address is refused for a while so lists do not hammer it.
// Every picture from outside comes in bounded by `byteLimit`: these photos, and what the views' images load
// through the engine's network (message photos, link previews, statuses, the viewer), see `networkFactory`.
class PhotoCache : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Timings
    {
        std::chrono::milliseconds requestLimit{15000}; // the whole response of one try
        std::chrono::milliseconds retryStep{700};      // wait after try n: (n + 1) x step
        std::chrono::milliseconds refusal{20000};      // a failed address is refused this long
        std::chrono::milliseconds viewRetry{25000};    // a view retries a failed photo after this
        int tries = 3;
    };

    // folder empty: the temporary folder's "kestrivel_photos_v2".
    explicit PhotoCache(Timings timings, QString folder = {}, QObject *parent = nullptr);
    explicit PhotoCache(QObject *parent = nullptr);
    ~PhotoCache() override;

    static constexpr qint64 byteLimit = 40 * 1024 * 1024;
    // Aborts `reply` as soon as its announced length or the bytes received pass the limit; the reply then
    // ends with OperationCanceledError and the property "tooLarge" set.
    static void bound(QNetworkReply *reply, qint64 limit = byteLimit);
    // For QQmlEngine::setNetworkAccessManagerFactory: networks whose downloads are all bounded.
    static QQmlNetworkAccessManagerFactory *networkFactory();

    static PhotoCache *instance();
    // Tests put their own cache (short timings, private folder) behind every view; null restores the default.
    static void setInstance(PhotoCache *cache);
    static PhotoCache *create(QQmlEngine *, QJSEngine *);

    QCoro::Task<std::optional<QByteArray>> get(QString url);
    std::optional<QByteArray> peek(const QString &url) const;
    // The bytes by key, from any thread (the image provider decodes on its own thread).
    std::optional<QByteArray> peekKey(const QString &key) const;
    // Bytes that do not decode as an image: dropped from memory and disk, so a later run downloads again.
    void forget(const QString &key);

    // The lower-case hex MD5 of the address's UTF-8 bytes: the disk name and the image provider's id.
    static QString keyOf(const QString &url);
    QString folder() const { return m_folder; }
    QString fileOf(const QString &url) const;
    const Timings &timings() const { return m_timings; }

private:
    class Pending;
    QCoro::Task<void> load(QString url, std::shared_ptr<Pending> pending);
    bool prepareFolder();
    std::optional<QByteArray> readDisk(const QString &file);
    QCoro::Task<std::optional<QByteArray>> download(QString url);
    void remember(const QString &url, const QByteArray &bytes);

    Timings m_timings;
    QString m_folder;
    bool m_folderChecked = false;
    bool m_diskUsable = false;
    QNetworkAccessManager *m_network;

    mutable QMutex m_memLock;
    QHash<QString, QByteArray> m_mem;      // by address
    QHash<QString, QString> m_urlOfKey;    // key -> address
    // by address; the load and every waiter hold it, so it outlives the queued wake-up of the last waiter
    QHash<QString, std::shared_ptr<Pending>> m_inflight;
    QHash<QString, QElapsedTimer> m_failedAt;
};
