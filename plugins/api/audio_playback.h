#pragma once

#include "plugin_export.h"

#include <QObject>

// Playback of sounds and voice notes, and the low-latency PCM output of bridged calls.
class KESTRIVEL_PLUGIN_API AudioPlayback : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "audio_playback";
    using QObject::QObject;
};
