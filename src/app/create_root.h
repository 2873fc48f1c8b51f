#pragma once

#include "core/state/app_state.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;

// The application root as the entry and the tests build it.
struct RootOptions
{
    // The root component; empty: the application's own root view.
    QUrl source;
    AppState::Timings timings;
    // Further initial properties of the root, beside `appState`.
    QVariantMap properties;
};

struct RootView
{
    QQuickItem *item = nullptr; // null when the component failed; `error` says why
    AppState *state = nullptr;
    QString error;
};

// Makes the AppState first, then the root item under `parent` (the window's content item) with the state as its
// required property `appState`, then starts AppState::init. The item owns the state, which is disposed when the
// item goes. Any number of roots may live in one process, each on its own engine.
RootView createRoot(QQmlEngine *engine, QQuickItem *parent, const RootOptions &options = {});

// What createRoot needs of an engine: the application's QML modules on its import path and the result type of
// the operations registered. createRoot does it itself; the screen harness calls it for components shown alone.
void prepareEngine(QQmlEngine *engine);

// qrc:/qt/qml/Kestrivel/App/KestrivelDesktopApp.qml
QUrl rootSource();
