#pragma once

#include "plugin_export.h"

#include <QObject>

// Microphone recording to a file and as a live 16-bit PCM stream.
class KESTRIVEL_PLUGIN_API AudioRecording : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "audio_recording";
    using QObject::QObject;
};
