#pragma once

#include "core/state/app_state.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

// The picture the dust transition crumbles when the list changes channel: the whole normal home layout, its
// background included. One per process; the home screen that is shown sets it.
class DustKey : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
public:
    static DustKey *instance();
    static DustKey *create(QQmlEngine *, QJSEngine *);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

Q_SIGNALS:
    void targetChanged();

private:
    // Not default-constructible, so that QML takes the one instance from create().
    explicit DustKey(QObject *parent) : QObject(parent) {}
    QPointer<QQuickItem> m_target;
};

// Switching the shown channel from the list's switcher: the old layout is captured first (the wait bounded by
// the transition's limit), the channel changes only then, and the picture crumbles over the new one.
class ChannelSwitch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    // The item of the calling screen: names the window and its overlay layer.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(bool switching READ switching NOTIFY switchingChanged)
public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *context);
    bool switching() const { return m_switching; }

    // Nothing when `channel` is the one shown, or while a switch is under way.
    Q_INVOKABLE void choose(Navigation::Channel channel);
    QCoro::Task<bool> run(Navigation::Channel channel);

Q_SIGNALS:
    void stateChanged();
    void contextChanged();
    void switchingChanged();
    // The channel was set; `played` when the dust transition started.
    void switched(bool played);

private:
    void setSwitching(bool switching);

    QPointer<AppState> m_state;
    QPointer<QQuickItem> m_context;
    bool m_switching = false;
};

// The one conversation row under the mouse, shared by every row: a row that the pointer enters or moves over
// takes it, a row that it leaves or that goes away gives it up only while it holds it.
class HoveredRow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int convId READ convId NOTIFY convIdChanged)
public:
    static HoveredRow *instance();
    static HoveredRow *create(QQmlEngine *, QJSEngine *);

    // 0: no row.
    int convId() const { return m_convId; }
    Q_INVOKABLE void enter(int convId);
    Q_INVOKABLE void leave(int convId);

Q_SIGNALS:
    void convIdChanged();

private:
    explicit HoveredRow(QObject *parent) : QObject(parent) {}
    int m_convId = 0;
};
