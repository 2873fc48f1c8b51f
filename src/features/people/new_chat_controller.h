#pragma once

#include "core/state/app_state.h"
#include "core/state/people_models.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

// The new-chat dialog's search: a debounced search for people on the service from two typed characters, the
// results and whether a search is under way. Below two characters the dialog shows the tools and the contacts.
class NewChatController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    Q_PROPERTY(PersonListModel *results READ results CONSTANT)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    // Fewer than two characters: the tools and the contact list instead of the results.
    Q_PROPERTY(bool showTools READ showTools NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(int debounce READ debounce WRITE setDebounce NOTIFY changed)

public:
    using Search = std::function<QCoro::Task<std::optional<QList<Person>>>(QString)>;
    static constexpr std::chrono::milliseconds defaultDebounce{350};

    explicit NewChatController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    // Loads the contacts when the state holds none yet.
    void setState(AppState *state);
    PersonListModel *results() const { return m_results; }
    bool searching() const { return m_searching; }
    bool showTools() const;
    QString emptyText() const;
    int debounce() const { return m_timer.interval(); }
    void setDebounce(int ms);
    // In place of the state's search, for tests.
    void setSearch(Search search) { m_search = std::move(search); }
    bool pending() const { return m_timer.isActive(); }

    // Every change of the search field's text.
    Q_INVOKABLE void onChanged(const QString &text);

Q_SIGNALS:
    void stateChanged();
    void changed();

private:
    void fire();

    QPointer<AppState> m_state;
    PersonListModel *m_results = nullptr;
    Search m_search;
    QTimer m_timer;
    QString m_text; // trimmed
    bool m_searching = false;
    quint64 m_sent = 0;
};
