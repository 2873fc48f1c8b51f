// How an asynchronous call made from QML answers: a QCoro::QmlTask, whose then(function (value) { ... }) is called
// once with the answer, and only while the object that asked is still there.
#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>

#include <optional>

// `caller` is the QML object that asked (a screen's operations object, the item a menu was opened for): an answer
// that comes after it went (its screen closed, its engine destroyed) reaches no function. With no caller the
// answer is always delivered. `std::nullopt` from `answer` means there is no answer: no function is called.
QCoro::QmlTask qmlAnswer(QObject *caller, QCoro::Task<std::optional<QVariant>> answer);
QCoro::QmlTask qmlAnswer(QObject *caller, QCoro::Task<QVariant> answer);
