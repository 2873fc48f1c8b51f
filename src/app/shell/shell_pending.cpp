/*
 * Passes on the end of a route once, as a signal to C++ and as a call to the function QML gave. It
 * then deletes itself, so holders must not keep a plain pointer past that.
 */
#include "shell_pending.h"

#include "log.h"
#include "shell_route.h"

#include <QDebug>
#include <QJSEngine>
#include <QQmlEngine>
#include <QTimer>

ShellPending::ShellPending(ShellRoute *route, QJSEngine *engine, QObject *parent, QObject *caller)
    : QObject(parent)
    , m_engine(engine)
    , m_caller(caller)
    , m_hasCaller(caller != nullptr)
{
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    if (route) {
        connect(route, &ShellRoute::finished, this, &ShellPending::resolve);
        // A route torn down with its window answers nothing.
        connect(route, &QObject::destroyed, this, [this] {
            // Cleared first, so that resolve() still emits its signal but calls nothing.
            m_function = QJSValue();
            resolve(QVariant(), false);
        });
    } else {
        QTimer::singleShot(0, this, [this] { resolve(QVariant(), false); });
    }
}

void ShellPending::then(const QJSValue &function)
{
    m_function = function;
}

void ShellPending::resolve(const QVariant &value, bool chosen)
{
    // A route's destruction normally follows its finish; the second call stops here.
    if (m_done)
        return;
    m_done = true;
    Q_EMIT resolved(value, chosen);
    // m_caller is null both when none was given and when it has gone; m_hasCaller tells the two
    // apart.
    if (m_function.isCallable() && (!m_hasCaller || m_caller)) {
        const QJSValue argument = !chosen || !m_engine ? QJSValue() : m_engine->toScriptValue(value);
        const QJSValue result = m_function.call({argument});
        if (result.isError())
            qCWarning(lcUi).noquote() << "Shell: the function given to then() failed:" << result.toString();
    }
    m_function = QJSValue();
    deleteLater();
}
