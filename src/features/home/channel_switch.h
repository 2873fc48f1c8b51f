#pragma once

#include "core/state/app_state.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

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
