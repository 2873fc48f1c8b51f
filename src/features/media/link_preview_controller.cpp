/*
 * Feeds one link preview card from a fetch that may be shared. Setting the address replaces the
 * fetch held, and the readers ask that fetch afresh on each call. No result is copied here, so the
 * card's texts are empty while the fetch is pending or once it is gone.
 */
#include "link_preview_controller.h"

#include "link_rules.h"

#include "core/api/preview_service.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

void LinkPreviewController::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    // The old fetch may still finish later; without the disconnect it would signal a change for an
    // address the card has left.
    if (m_fetch)
        m_fetch->disconnect(this);
    m_url = url;
    m_fetch = url.isEmpty() ? nullptr : PreviewService::fetch(url);
    if (m_fetch)
        connect(m_fetch, &PreviewFetch::finished, this, &LinkPreviewController::changed);
    Q_EMIT changed();
}

bool LinkPreviewController::loading() const
{
    return m_fetch && m_fetch->pending();
}

QString LinkPreviewController::field(const QString &key) const
{
    if (!m_fetch || m_fetch->pending() || !m_fetch->result())
        return {};
    const QVariant value = m_fetch->result()->value(key);
    return value.isNull() ? QString() : value.toString();
}

bool LinkPreviewController::shown() const
{
    if (!m_fetch || m_fetch->pending() || !m_fetch->result())
        return false;
    return !title().isEmpty() || !image().isEmpty();
}

QString LinkPreviewController::title() const
{
    return field(u"title"_s);
}

QString LinkPreviewController::description() const
{
    return field(u"description"_s);
}

QString LinkPreviewController::image() const
{
    return field(u"image"_s);
}

QString LinkPreviewController::site() const
{
    if (!m_fetch || m_fetch->pending() || !m_fetch->result())
        return {};
    const QVariant value = m_fetch->result()->value(u"site"_s);
    // Only a missing or null site gives way to the host; an empty one is kept.
    const QString site = value.isNull() || !value.isValid() ? QUrl(m_url).host() : value.toString();
    return site.toUpper();
}

void LinkPreviewController::open() const
{
    LinkRules::open(m_url);
}
