#pragma once

#include <QObject>
#include <optional>

// Carries deep links from the entry and the hand-off server to the application state.
class UrlRouter : public QObject
{
    Q_OBJECT
public:
    static UrlRouter *instance();

    void push(const QString &link);
    std::optional<QString> take();
    std::optional<QString> pending() const { return m_pending; }

Q_SIGNALS:
    // The stream: only listeners connected at the moment of a push see it.
    void linkPushed(const QString &link);

private:
    UrlRouter() = default;
    std::optional<QString> m_pending;
};
