#pragma once

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration>

#include <memory>
#include <optional>

// What an operation called from QML returns: `then(function (result) { ... })` is called once with the result,
// and only while the object that started it (the operations object of a screen) is still there, so a reply that
// comes after its screen went away reaches no function of that screen.
class OperationResult
{
    Q_GADGET
    QML_ANONYMOUS
public:
    OperationResult() = default;
    OperationResult(QObject *owner, QCoro::Task<QVariant> task);

    Q_INVOKABLE void then(const QJSValue &callback) const;

private:
    struct Shared
    {
        QPointer<QObject> owner;
        std::optional<QVariant> result;
        QJSValue callback;
    };

    static QCoro::Task<void> run(std::shared_ptr<Shared> shared, QCoro::Task<QVariant> task);
    static void deliver(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<Shared> d;
};

Q_DECLARE_METATYPE(OperationResult)
