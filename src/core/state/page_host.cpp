/*
 * Stores a page's closing value before announcing it, once.
 */
#include "page_host.h"

void PageResult::close(std::optional<QVariant> value)
{
    if (m_closed)
        return;
    m_closed = true;
    m_value = std::move(value);
    Q_EMIT closed();
}
