#pragma once

#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

// The call controllers' operations as QML calls them, declared next to the controller a view was given:
//
//     CallOperations { id: callOps; controller: root.calls }
//     callOps.start(avatar, name, userId, convId).then(function (error) { if (error) snack.show(error) })
//
// Placing a call is an action that may fail: undefined when the call went out, else the text to show (only while
// this object is still there; see qml_answer.h). Answering, declining and hanging up are started and not waited
// for. Without a controller nothing runs (placing a call answers null).
class CallOperations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CallController *controller READ controller WRITE setController NOTIFY controllerChanged REQUIRED)
public:
    explicit CallOperations(QObject *parent = nullptr);

    CallController *controller() const { return m_calls; }
    void setController(CallController *controller);

    Q_INVOKABLE QCoro::QmlTask start(const QUrl &peerAvatar, const QString &peerName, int peerUserId,
                                    int conversationId = 0);
    Q_INVOKABLE void accept();
    Q_INVOKABLE void decline();
    Q_INVOKABLE void hangup();

Q_SIGNALS:
    void controllerChanged();

private:
    QPointer<CallController> m_calls;
};

class WaCallOperations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(WaCallController *controller READ controller WRITE setController NOTIFY controllerChanged REQUIRED)
public:
    explicit WaCallOperations(QObject *parent = nullptr);

    WaCallController *controller() const { return m_calls; }
    void setController(WaCallController *controller);

    Q_INVOKABLE QCoro::QmlTask dial(const QString &number, const QUrl &avatar, const QString &name);
    Q_INVOKABLE void accept();
    Q_INVOKABLE void decline();
    Q_INVOKABLE void hangup();

Q_SIGNALS:
    void controllerChanged();

private:
    QPointer<WaCallController> m_calls;
};
