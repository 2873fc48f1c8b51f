#pragma once

#include "core/models/status_group.h"
#include "core/state/app_state.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The status pages as the pane's stack takes them, and opening a group from anywhere (the panel, the
// stories row).
class StatusPages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr QRgb composerBackground = 0xFFF2F3F7u;

    using QObject::QObject;

    // Plays the group's statuses in the viewer; a group without any opens the statuses tab instead.
    Q_INVOKABLE static void openStatusGroup(AppState *state, const StatusGroup &group);

    static QVariant viewerPage(AppState *state, const StatusGroup &group);
    static QVariant composerPage();
};
