// One fake native plugin; the build compiles it once per plugin with its name and registration routine.
#include "kestrivel_engine.h"
#include "test_log.h"
#include "test_registrar.h"

extern "C" __declspec(dllexport) void KV_PLUGIN_FUNCTION(KvPluginRegistrar *registrar)
{
    kvTestLog("plugin %s registrar=%s", KV_PLUGIN_NAME, registrar ? registrar->name : "(null)");
}
