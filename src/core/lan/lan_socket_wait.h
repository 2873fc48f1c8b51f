#pragma once

#include <QAbstractSocket>
#include <QPointer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

// Awaits a socket reaching a goal; fails on an error, on the socket's end or at the time-out (unlike the
// stock awaiters, a refused connection fails at once instead of at the time-out). Resumes from the event
// loop, never inside one of the socket's signals, so the caller may drop the socket right afterwards.
class LanSocketWait
{
public:
    enum class Goal { Connected, Flushed, Closed };

    LanSocketWait(QAbstractSocket *socket, Goal goal, std::chrono::milliseconds timeout);
    ~LanSocketWait();
    // Movable only before it is awaited: the waiting connections capture its address.
    LanSocketWait(LanSocketWait &&) = default;
    LanSocketWait &operator=(LanSocketWait &&) = delete;

    bool await_ready();
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const { return m_result; }

private:
    std::optional<bool> outcome() const;
    void finish(bool result);

    QPointer<QAbstractSocket> m_socket;
    Goal m_goal;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QObject> m_context;
    std::coroutine_handle<> m_handle;
    bool m_done = false;
    bool m_result = false;
};
