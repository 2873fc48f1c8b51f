// The answer of a route still open: QML gives it a function with then(), called once with the route's value
// (undefined when it was dismissed) once the route is gone. Owned by C++, so the garbage collector never drops a waiting function.
#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class ShellRoute;

class ShellPending : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("returned by Shell")

public:
    // Follows `route`; with none it answers undefined at once (on the next turn of the event loop). With a
    // `caller`, the function is called only while the caller is still there: an answer for a screen that has
    // gone is dropped.
    ShellPending(ShellRoute *route, QJSEngine *engine, QObject *parent = nullptr, QObject *caller = nullptr);

    Q_INVOKABLE void then(const QJSValue &function);

Q_SIGNALS:
    // From C++: the route's value, and whether one was chosen.
    void resolved(const QVariant &value, bool chosen);

private:
    void resolve(const QVariant &value, bool chosen);

    QPointer<QJSEngine> m_engine;
    QPointer<QObject> m_caller;
    bool m_hasCaller = false;
    QJSValue m_function;
    bool m_done = false;
    QVariant m_value;
};
