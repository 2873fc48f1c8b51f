/*
 * Keeps one PreviewFetch per URL in a process-wide cache and fills it from link-preview.php. fetch
 * stores a new object before it starts load, and load hands the outcome to finish. Call setApi
 * first: a fetch made without a client finishes with no result and stays in the cache like that.
 */
#include "preview_service.h"

#include "api_client.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Cache
{
    QPointer<ApiClient> api;
    QHash<QString, QPointer<PreviewFetch>> fetches; // never removed: they live for the whole run
};

Cache &cache()
{
    static Cache c;
    return c;
}

QCoro::Task<void> load(QPointer<PreviewFetch> fetch, QPointer<ApiClient> api, QString url)
{
    std::optional<QVariantMap> result;
    // Without a client nothing is awaited, so finish runs before fetch returns: look at pending()
    // before waiting for finished.
    if (api) {
        ApiRequestOptions options;
        options.query = {{u"url"_s, url}};
        options.timeout = PreviewService::timeout;
        const ApiResult reply = co_await api->request(u"link-preview.php"_s, options);
        if (reply.ok() && reply.value().value(u"success"_s) == QJsonValue(true))
            result = reply.value().toVariantMap();
    }
    if (fetch)
        fetch->finish(std::move(result));
}

} // namespace

void PreviewFetch::finish(std::optional<QVariantMap> result)
{
    if (!m_pending)
        return;
    m_pending = false;
    m_result = std::move(result);
    Q_EMIT finished();
}

void PreviewService::setApi(ApiClient *api)
{
    cache().api = api;
}

ApiClient *PreviewService::api()
{
    return cache().api;
}

PreviewFetch *PreviewService::fetch(const QString &url)
{
    Cache &c = cache();
    if (PreviewFetch *known = c.fetches.value(url).data())
        return known;
    auto *fetch = new PreviewFetch(QCoreApplication::instance());
    c.fetches.insert(url, fetch);
    load(fetch, c.api, url);
    return fetch;
}
