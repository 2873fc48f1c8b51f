/*
 * Forwards call actions from QML to two controllers through twin classes of the same shape.
 * Placing a call gives an answer that QML can wait for, while accept, decline and hangup return
 * nothing. The controller is held in a QPointer and tested on every call, so a deleted one is
 * treated like one never set.
 */
#include "call_operations.h"

#include "qml_answer.h"
#include "qml_values.h"

using namespace QmlValues;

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

QCoro::QmlTask CallOperations::start(const QUrl &peerAvatar, const QString &peerName, int peerUserId,
                                    int conversationId)
{
    // The null from notRun is falsy, just like the undefined of a call that went out, so a plain
    // `if (error)` shows nothing in either case.
    return qmlAnswer(this, m_calls ? outcome(m_calls->start(peerAvatar, peerName, peerUserId, conversationId))
                                   : notRun());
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

QCoro::QmlTask WaCallOperations::dial(const QString &number, const QUrl &avatar, const QString &name)
{
    return qmlAnswer(this, m_calls ? outcome(m_calls->dial(number, avatar, name)) : notRun());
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
