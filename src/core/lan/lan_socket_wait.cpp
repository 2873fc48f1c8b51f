/*
 * Turns a Qt socket's signals into one coroutine resumption. await_ready asks outcome() whether
 * the goal is already decided; if it is not, await_suspend hangs connections and a timer on a
 * private context object. These lead to finish(), which keeps the first result and schedules the
 * resumption, after which await_resume hands that result over.
 */
#include "lan_socket_wait.h"

#include <QTimer>

LanSocketWait::LanSocketWait(QAbstractSocket *socket, Goal goal, std::chrono::milliseconds timeout)
    : m_socket(socket), m_goal(goal), m_timeout(timeout)
{
}

LanSocketWait::~LanSocketWait() = default;

std::optional<bool> LanSocketWait::outcome() const
{
    // The QPointer clears itself when the socket is deleted, which counts as failure even for
    // Closed.
    if (!m_socket)
        return false;
    const auto state = m_socket->state();
    switch (m_goal) {
    case Goal::Connected:
        if (state == QAbstractSocket::ConnectedState)
            return true;
        // No connection attempt is running, so connectToHost must have been called before the
        // wait.
        if (state == QAbstractSocket::UnconnectedState)
            return false;
        break;
    case Goal::Flushed:
        // Checked before the buffer: once disconnected, an empty buffer no longer shows that the
        // data went out.
        if (state != QAbstractSocket::ConnectedState)
            return false;
        if (m_socket->bytesToWrite() == 0)
            return true;
        break;
    case Goal::Closed:
        if (state == QAbstractSocket::UnconnectedState)
            return true;
        break;
    }
    return std::nullopt;
}

bool LanSocketWait::await_ready()
{
    if (const auto decided = outcome()) {
        m_result = *decided;
        return true;
    }
    return false;
}

void LanSocketWait::await_suspend(std::coroutine_handle<> handle)
{
    m_handle = handle;
    m_context = std::make_unique<QObject>();
    QObject *context = m_context.get();
    QAbstractSocket *socket = m_socket.data();

    const auto recheck = [this] {
        if (const auto decided = outcome())
            finish(*decided);
    };
    QObject::connect(socket, &QAbstractSocket::stateChanged, context, recheck);
    QObject::connect(socket, &QAbstractSocket::bytesWritten, context, recheck);
    QObject::connect(socket, &QObject::destroyed, context, [this] { finish(false); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, context, [this](QAbstractSocket::SocketError) {
        // While closing, the peer's own close is no failure; the state change decides.
        if (m_goal != Goal::Closed)
            finish(false);
    });

    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [this] { finish(false); });
    timer->start(m_timeout);
}

void LanSocketWait::finish(bool result)
{
    // One refusal can bring both an error and a state change; resuming the same handle twice would
    // be undefined behaviour.
    if (m_done)
        return;
    m_done = true;
    m_result = result;
    QObject *context = m_context.get();
    if (m_socket)
        QObject::disconnect(m_socket.data(), nullptr, context, nullptr);
    for (QTimer *timer : context->findChildren<QTimer *>())
        timer->stop();
    // No context object: the context is destroyed by the resumed coroutine, which must not happen inside
    // the context's own event.
    QTimer::singleShot(0, [handle = m_handle] { handle.resume(); });
}
