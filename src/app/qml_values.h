#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <optional>

// The kinds of answer QML gets from the core, each with one meaning of "none" (see README.md):
//   - an action that may tell something: undefined when it went through, else the text to show (mostly an error);
//   - an action that only runs: undefined once it has finished;
//   - a value: the value, or null when none came;
//   - nothing run (no state or controller, or a conversation or message that is not in the store): null.
// The core gives the first and the third as the same std::optional, so each operation names its kind here.
namespace QmlValues {

// An action whose std::optional is the text to show: none means it went through.
QCoro::Task<QVariant> outcome(QCoro::Task<std::optional<QString>> error);
QCoro::Task<QVariant> finished(QCoro::Task<void> task);
// A value whose std::optional is the value itself: none means none came.
QCoro::Task<QVariant> value(QCoro::Task<std::optional<QString>> value);
QCoro::Task<QVariant> value(QCoro::Task<std::optional<QVariant>> value);
QCoro::Task<QVariant> notRun();

} // namespace QmlValues
