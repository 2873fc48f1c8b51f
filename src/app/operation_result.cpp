/*
 * Joins two things that may arrive in either order, the task's result and the QML function. run
 * and then each store their half in Shared and call deliver, which does nothing until the other
 * half has come.
 */
#include "operation_result.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQmlInfo>

OperationResult::OperationResult(QObject *owner, QCoro::Task<QVariant> task)
    : d(std::make_shared<Shared>())
{
    d->owner = owner;
    // run holds its own reference to Shared, so the result has a place to go even after this
    // object is destroyed.
    run(d, std::move(task));
}

QCoro::Task<void> OperationResult::run(std::shared_ptr<Shared> shared, QCoro::Task<QVariant> task)
{
    shared->result = co_await std::move(task);
    deliver(shared);
}

void OperationResult::then(const QJSValue &callback) const
{
    if (!d)
        return;
    if (!callback.isCallable()) {
        qmlWarning(d->owner) << "then() needs a function";
        return;
    }
    d->callback = callback;
    deliver(d);
}

void OperationResult::deliver(const std::shared_ptr<Shared> &shared)
{
    if (!shared->result || !shared->callback.isCallable())
        return;
    // Taken out before the call, so a repeated deliver cannot call the same function twice.
    QJSValue callback = std::exchange(shared->callback, QJSValue());
    QJSEngine *engine = shared->owner ? qjsEngine(shared->owner.data()) : nullptr;
    if (!engine)
        return;
    const QJSValue outcome = callback.call({engine->toScriptValue(*shared->result)});
    if (outcome.isError())
        qmlWarning(shared->owner) << outcome.toString();
}
