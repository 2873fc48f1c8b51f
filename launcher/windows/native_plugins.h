#pragma once

struct KvEngine;

// Registers the eight native plugins with the engine, in their fixed order.
void RegisterNativePlugins(KvEngine *engine);
