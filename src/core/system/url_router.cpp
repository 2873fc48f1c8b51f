/*
 * Holds one link at a time: a push overwrites an unclaimed one, take empties the slot.
 */
#include "url_router.h"

UrlRouter *UrlRouter::instance()
{
    static UrlRouter *router = new UrlRouter;
    return router;
}

void UrlRouter::push(const QString &link)
{
    m_pending = link;
    Q_EMIT linkPushed(link);
}

std::optional<QString> UrlRouter::take()
{
    return std::exchange(m_pending, std::nullopt);
}
