/*
 * Converts core results to QVariants that QML reads as undefined, null or a value. The wrappers
 * are coroutines that await the core's task and then map its result.
 */
#include "qml_values.h"

namespace {

// Becomes null in QML (an invalid QVariant becomes undefined).
QVariant null()
{
    return QVariant::fromValue(nullptr);
}

} // namespace

namespace QmlValues {

QCoro::Task<QVariant> outcome(QCoro::Task<std::optional<QString>> error)
{
    const std::optional<QString> text = co_await std::move(error);
    co_return text ? QVariant(*text) : QVariant();
}

QCoro::Task<QVariant> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return QVariant();
}

QCoro::Task<QVariant> value(QCoro::Task<std::optional<QString>> value)
{
    const std::optional<QString> text = co_await std::move(value);
    co_return text ? QVariant(*text) : null();
}

QCoro::Task<QVariant> value(QCoro::Task<std::optional<QVariant>> value)
{
    std::optional<QVariant> answer = co_await std::move(value);
    // An optional holding an invalid QVariant still counts as a value and reaches QML as
    // undefined; an empty one becomes null.
    co_return answer ? std::move(*answer) : null();
}

QCoro::Task<QVariant> notRun()
{
    // co_return makes this a task like the others, so it can stand opposite them in a conditional.
    co_return null();
}

} // namespace QmlValues
