/*
 * Hands each native plugin a registrar from the engine. A constant table pairs a plugin name with
 * the C routine its library exports, and RegisterNativePlugins walks it from top to bottom, so the
 * row order is the registration order.
 */
#include "native_plugins.h"

#include "kestrivel_engine.h"

#include <iterator>

extern "C" {
__declspec(dllimport) void KvAudioPlaybackPluginRegister(KvPluginRegistrar *registrar);
__declspec(dllimport) void KvSecureStoragePluginRegister(KvPluginRegistrar *registrar);
__declspec(dllimport) void KvRealtimeMediaPluginRegister(KvPluginRegistrar *registrar);
__declspec(dllimport) void KvDesktopNotificationsPluginRegister(KvPluginRegistrar *registrar);
__declspec(dllimport) void KvAudioRecordingPluginRegister(KvPluginRegistrar *registrar);
__declspec(dllimport) void KvScreenInfoPluginRegister(KvPluginRegistrar *registrar);
__declspec(dllimport) void KvUrlLauncherPluginRegister(KvPluginRegistrar *registrar);
__declspec(dllimport) void KvWindowControlPluginRegister(KvPluginRegistrar *registrar);
}

namespace {

struct NativePlugin
{
    // Passed to the engine to obtain the registrar. The audio and notification rows carry the same
    // text as the pluginName constants that PluginRegistry looks up.
    const char *name;
    KvPluginRegisterFunction registerWith;
};

const NativePlugin kNativePlugins[] = {
    {"audio_playback", KvAudioPlaybackPluginRegister},
    {"secure_storage", KvSecureStoragePluginRegister},
    {"realtime_media", KvRealtimeMediaPluginRegister},
    {"desktop_notifications", KvDesktopNotificationsPluginRegister},
    {"audio_recording", KvAudioRecordingPluginRegister},
    {"screen_info", KvScreenInfoPluginRegister},
    {"url_launcher", KvUrlLauncherPluginRegister},
    {"window_control", KvWindowControlPluginRegister},
};

// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(kNativePlugins) == 8);

} // namespace

void RegisterNativePlugins(KvEngine *engine)
{
    for (const NativePlugin &plugin : kNativePlugins)
        plugin.registerWith(KvEngineGetRegistrarForPlugin(engine, plugin.name));
}
