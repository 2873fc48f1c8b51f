/*
 * Keeps a copy of the whole list and derives the shown rows from it whenever the search text, the
 * list, the context or the filter changes.
 */
#include "conversation_filter_model.h"

void ConversationFilterModel::setQuery(const QString &query)
{
    if (!storeQuery(m_query, query))
        return;
    refilter();
    Q_EMIT queryChanged();
}

void ConversationFilterModel::follow(const QList<Conv> &all, const Context &context, Navigation::Filter filter)
{
    m_all = all;
    // The context and the filter are set before refiltering, because passes() depends on them;
    // filterChanged goes out last, when the rows already match.
    setContext(context);
    const bool filterChanged = filter != m_filter;
    m_filter = filter;
    refilter();
    if (filterChanged)
        Q_EMIT this->filterChanged();
}

bool ConversationFilterModel::passes(const Conv &c) const
{
    if (!m_query.isEmpty() && !c.title.toLower().contains(m_query.toLower()))
        return false;
    switch (m_filter) {
    case Navigation::Filter::Unread:
        return c.unreadCount > 0;
    case Navigation::Filter::Fav:
        return c.pinned;
    case Navigation::Filter::Groups:
        return c.type == u"group";
    case Navigation::Filter::Lan:
        return isOnLan(c);
    case Navigation::Filter::All:
        break;
    }
    return true;
}

void ConversationFilterModel::refilter()
{
    // Starting from the full list rather than the rows on show lets a shorter search text bring
    // rows back.
    QList<Conv> shown;
    shown.reserve(m_all.size());
    for (const Conv &c : std::as_const(m_all)) {
        if (passes(c))
            shown.append(c);
    }
    sync(std::move(shown));
}
