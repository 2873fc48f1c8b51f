#include "call_operations.h"

#include "qml_values.h"

namespace {

QCoro::Task<QVariant> text(QCoro::Task<std::optional<QString>> task)
{
    co_return QmlValues::text(co_await std::move(task));
}

QCoro::Task<QVariant> none()
{
    co_return QmlValues::null();
}

} // namespace

CallOperations::CallOperations(QObject *parent)
    : QObject(parent)
{
}

void CallOperations::setController(CallController *controller)
{
    if (m_calls == controller)
        return;
    m_calls = controller;
    Q_EMIT controllerChanged();
}

OperationResult CallOperations::start(const QUrl &peerAvatar, const QString &peerName, int peerUserId,
                                     int conversationId)
{
    if (!m_calls)
        return OperationResult(this, none());
    return OperationResult(this, text(m_calls->start(peerAvatar, peerName, peerUserId, conversationId)));
}

void CallOperations::accept()
{
    if (m_calls)
        m_calls->accept();
}

void CallOperations::decline()
{
    if (m_calls)
        m_calls->decline();
}

void CallOperations::hangup()
{
    if (m_calls)
        m_calls->hangup();
}

WaCallOperations::WaCallOperations(QObject *parent)
    : QObject(parent)
{
}

void WaCallOperations::setController(WaCallController *controller)
{
    if (m_calls == controller)
        return;
    m_calls = controller;
    Q_EMIT controllerChanged();
}

OperationResult WaCallOperations::dial(const QString &number, const QUrl &avatar, const QString &name)
{
    if (!m_calls)
        return OperationResult(this, none());
    return OperationResult(this, text(m_calls->dial(number, avatar, name)));
}

void WaCallOperations::accept()
{
    if (m_calls)
        m_calls->accept();
}

void WaCallOperations::decline()
{
    if (m_calls)
        m_calls->decline();
}

void WaCallOperations::hangup()
{
    if (m_calls)
        m_calls->hangup();
}
