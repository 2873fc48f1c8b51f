#pragma once

#include "plugin_export.h"

#include <QCoro/QCoroTask>
#include <QObject>

// A one-shot completion that a coroutine can await whatever happens to the object that completes it: hold it
// in the coroutine (a shared pointer whose deleter calls deleteLater) and finish it from the owner's thread.
class KESTRIVEL_PLUGIN_API MediaCompletion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isFinished() const { return m_finished; }
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        Q_EMIT done();
    }
    QCoro::Task<void> wait();

Q_SIGNALS:
    void done();

private:
    bool m_finished = false;
};
