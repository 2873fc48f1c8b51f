#pragma once

#include "conversation_list_model.h"

// The rows the conversation list shows of its channel's list: those whose title holds the search text (case
// ignored; a text of blanks counts as none), then those that pass the list's filter ("unread", "fav", "groups",
// "lan"; anything else keeps all), in the list's order. The list and its filter come from the state, the search
// text from the list's screen.
class ConversationFilterModel : public ConversationListModel
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString filter READ filter NOTIFY filterChanged)
public:
    using ConversationListModel::ConversationListModel;

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString filter() const { return m_filter; }

    // The channel's whole list, its context and filter; the rows follow at once.
    void follow(const QList<Conv> &all, const Context &context, const QString &filter);

    bool passes(const Conv &conv) const;

Q_SIGNALS:
    void queryChanged();
    void filterChanged();

private:
    void refilter();

    QList<Conv> m_all;
    QString m_query;  // trimmed
    QString m_filter = QStringLiteral("all");
};
