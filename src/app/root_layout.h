// The root view's choices, as pure functions of the sign-in stage and the window's call mode.
#pragma once

#include "core/state/app_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// "splash", "login" or "home": the screen the root shows. Stages with the same key share one screen, which is
// then updated in place without a transition.
QString screenKeyForStage(AppState::AuthStage stage);

// The two call overlays lie over the pages only while signed in and not in the compact call window.
bool callOverlaysShown(AppState::AuthStage stage, bool inCallMode);

class RootLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString screenKey(int stage) const { return screenKeyForStage(AppState::AuthStage(stage)); }
    Q_INVOKABLE bool overlaysShown(int stage, bool inCallMode) const
    {
        return callOverlaysShown(AppState::AuthStage(stage), inCallMode);
    }
};
