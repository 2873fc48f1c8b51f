#pragma once

// The platform's media plugins (webrtcbin calls, audio playback and recording) registered in the test's own
// process, as the program's start registers them.
#include "plugin_registry.h"

#include <QString>

extern "C" void KvRealtimeMediaPluginRegister(KvPluginRegistrar *registrar);
extern "C" void KvAudioPlaybackPluginRegister(KvPluginRegistrar *registrar);
extern "C" void KvAudioRecordingPluginRegister(KvPluginRegistrar *registrar);

// The plugin that `reg` registers under `name` (one instance a name); null when it did not register.
template<typename T>
T *registerMediaPlugin(void (*reg)(KvPluginRegistrar *), const QString &name)
{
    KvPluginRegistrar registrar{name, nullptr};
    reg(&registrar);
    return qobject_cast<T *>(PluginRegistry::instance().get(name));
}
