#include "qml_answer.h"

#include <QJSEngine>
#include <QPointer>

#include <exception>

namespace {

// QmlTask calls its function with whatever its task ends with, and ends quietly when the task throws: a task that
// must answer nothing ends with this. (Calling the function after its engine went would crash.)
struct NoAnswer : std::exception
{
};

QCoro::Task<QVariant> delivered(QPointer<QObject> caller, bool hasCaller, QCoro::Task<std::optional<QVariant>> answer)
{
    std::optional<QVariant> value = co_await std::move(answer);
    if (!value || (hasCaller && (!caller || !qjsEngine(caller.data()))))
        throw NoAnswer();
    co_return std::move(*value);
}

QCoro::Task<std::optional<QVariant>> always(QCoro::Task<QVariant> answer)
{
    co_return co_await std::move(answer);
}

} // namespace

QCoro::QmlTask qmlAnswer(QObject *caller, QCoro::Task<std::optional<QVariant>> answer)
{
    return QCoro::QmlTask(delivered(caller, caller != nullptr, std::move(answer)));
}

QCoro::QmlTask qmlAnswer(QObject *caller, QCoro::Task<QVariant> answer)
{
    return qmlAnswer(caller, always(std::move(answer)));
}
