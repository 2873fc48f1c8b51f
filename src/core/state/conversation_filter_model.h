#pragma once

#include "conversation_list_model.h"
#include "navigation.h"

// The rows the conversation list shows of its channel's list: those whose title holds the search text (case
// ignored; a text of blanks counts as none), then those that pass the list's filter (all, unread, favourites,
// groups, on the local network), in the list's order. The list and its filter come from the state, the search
// text from the list's screen.
class ConversationFilterModel : public ConversationListModel
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(Navigation::Filter filter READ filter NOTIFY filterChanged)
public:
    using ConversationListModel::ConversationListModel;

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    Navigation::Filter filter() const { return m_filter; }

    // The channel's whole list, its context and filter; the rows follow at once.
    void follow(const QList<Conv> &all, const Context &context, Navigation::Filter filter);

    bool passes(const Conv &conv) const;

Q_SIGNALS:
    void queryChanged();
    void filterChanged();

private:
    void refilter();

    QList<Conv> m_all;
    QString m_query;  // trimmed
    Navigation::Filter m_filter = Navigation::Filter::All;
};
