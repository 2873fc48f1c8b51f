#pragma once

#include "plugin_export.h"

#include <QObject>
#include <QRect>

// The screen the window is on: its usable area and scale.
class KESTRIVEL_PLUGIN_API ScreenInfo : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "screen_info";
    using QObject::QObject;

    virtual QRect availableGeometry() const = 0;
    virtual QRect geometry() const = 0;
    virtual qreal devicePixelRatio() const = 0;
};
