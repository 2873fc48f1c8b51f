/*
 * Gives an avatar the address of its photo once the cache holds the bytes. `show` publishes the
 * address or clears it and calls `fetch`; a successful fetch leads back to `show`, a failed one
 * starts the retry timer, which calls `fetch` again.
 */
#include "cached_photo_controller.h"

#include "photo_cache.h"
#include "photo_image_provider.h"

#include <QPointer>
#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

CachedPhotoController::CachedPhotoController(QObject *parent)
    : QObject(parent)
    , m_cache(PhotoCache::instance())
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(m_cache->timings().viewRetry);
    connect(&m_retry, &QTimer::timeout, this, &CachedPhotoController::fetch);
}

void CachedPhotoController::classBegin()
{
    // Several controllers share one engine, so the provider is added by the first; the engine then
    // owns it.
    if (QQmlEngine *engine = qmlEngine(this); engine && !engine->imageProvider(QString::fromLatin1(PhotoImageProvider::name)))
        engine->addImageProvider(QString::fromLatin1(PhotoImageProvider::name), new PhotoImageProvider(m_cache));
}

void CachedPhotoController::componentComplete()
{
    // Until this is set, `setUrl` just stores the address, so nothing is fetched while QML is
    // still assigning properties.
    m_complete = true;
    show();
}

void CachedPhotoController::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    if (m_complete)
        show();
}

void CachedPhotoController::show()
{
    if (m_url.isEmpty()) {
        m_retry.stop();
        setSource({});
        return;
    }
    if (m_cache->peek(m_url)) {
        setSource(QUrl(u"image://%1/%2"_s.arg(QLatin1String(PhotoImageProvider::name), PhotoCache::keyOf(m_url))));
        return;
    }
    setSource({});
    fetch();
}

void CachedPhotoController::fetch()
{
    if (m_url.isEmpty())
        return;
    const QString asked = m_url;
    QPointer<CachedPhotoController> self(this);
    // Everything is passed as parameters, which live in the coroutine's frame; captures would die
    // with the temporary lambda at the first suspension.
    [](QPointer<CachedPhotoController> self, PhotoCache *cache, QString asked) -> QCoro::Task<void> {
        const auto bytes = co_await cache->get(asked);
        // A result for an address the view no longer shows is dropped.
        if (!self || self->m_url != asked)
            co_return;
        if (bytes) {
            self->show();
        } else {
            self->m_retry.start();
        }
    }(self, m_cache, asked);
}

void CachedPhotoController::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
}
