/*
 * Registers with the engine the plugins that the build switches on. Each KV_HAVE_ macro guards
 * both a plugin's declaration and its call, so a plugin left out of the build leaves no symbol for
 * the linker to look for. `RegisterNativePlugins` goes down the list and `registerOne` hands each
 * plugin a registrar obtained under its name.
 */
#include "kestrivel_engine.h"

extern "C" {
#ifdef KV_HAVE_AUDIO_PLAYBACK
void KvAudioPlaybackPluginRegister(KvPluginRegistrar *);
#endif
#ifdef KV_HAVE_SECURE_STORAGE
void KvSecureStoragePluginRegister(KvPluginRegistrar *);
#endif
#ifdef KV_HAVE_REALTIME_MEDIA
void KvRealtimeMediaPluginRegister(KvPluginRegistrar *);
#endif
#ifdef KV_HAVE_DESKTOP_NOTIFICATIONS
void KvDesktopNotificationsPluginRegister(KvPluginRegistrar *);
#endif
#ifdef KV_HAVE_AUDIO_RECORDING
void KvAudioRecordingPluginRegister(KvPluginRegistrar *);
#endif
#ifdef KV_HAVE_SCREEN_INFO
void KvScreenInfoPluginRegister(KvPluginRegistrar *);
#endif
#ifdef KV_HAVE_URL_LAUNCHER
void KvUrlLauncherPluginRegister(KvPluginRegistrar *);
#endif
#ifdef KV_HAVE_WINDOW_CONTROL
void KvWindowControlPluginRegister(KvPluginRegistrar *);
#endif
}

namespace {
// The registrar is requested only when there is a function to receive it, so a null function
// leaves the engine untouched.
void registerOne(KvEngine *engine, const char *name, KvPluginRegisterFunction function)
{
    if (function)
        function(KvEngineGetRegistrarForPlugin(engine, name));
}
} // namespace

// The eight plugins, always in this order.
void RegisterNativePlugins(KvEngine *engine)
{
#ifdef KV_HAVE_AUDIO_PLAYBACK
    // The macro here must match the one around the declaration above, or the name is undeclared
    // when this line compiles. A new plugin therefore needs both blocks.
    registerOne(engine, "audio_playback", KvAudioPlaybackPluginRegister);
#endif
#ifdef KV_HAVE_SECURE_STORAGE
    registerOne(engine, "secure_storage", KvSecureStoragePluginRegister);
#endif
#ifdef KV_HAVE_REALTIME_MEDIA
    registerOne(engine, "realtime_media", KvRealtimeMediaPluginRegister);
#endif
#ifdef KV_HAVE_DESKTOP_NOTIFICATIONS
    registerOne(engine, "desktop_notifications", KvDesktopNotificationsPluginRegister);
#endif
#ifdef KV_HAVE_AUDIO_RECORDING
    registerOne(engine, "audio_recording", KvAudioRecordingPluginRegister);
#endif
#ifdef KV_HAVE_SCREEN_INFO
    registerOne(engine, "screen_info", KvScreenInfoPluginRegister);
#endif
#ifdef KV_HAVE_URL_LAUNCHER
    registerOne(engine, "url_launcher", KvUrlLauncherPluginRegister);
#endif
#ifdef KV_HAVE_WINDOW_CONTROL
    registerOne(engine, "window_control", KvWindowControlPluginRegister);
#endif
}
