#pragma once

#include "core/state/app_state.h"
#include "core/state/people_models.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The contacts panel's list: the state's contacts through the panel's own filter, so that the new-chat dialog
// (which shows them all) is left alone. Loads the contacts once when the state is given.
class ContactsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    Q_PROPERTY(PersonListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // "skeleton", "rows" or "empty".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)

public:
    explicit ContactsController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    PersonListModel *rows() const { return m_rows; }
    QString query() const { return m_rows->query(); }
    void setQuery(const QString &query);
    QString listState() const;

Q_SIGNALS:
    void stateChanged();
    void changed();

private:
    void refresh();

    QPointer<AppState> m_state;
    PersonListModel *m_rows = nullptr;
};
