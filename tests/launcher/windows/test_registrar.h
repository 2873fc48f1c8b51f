#pragma once

// The test engine's plugin registrar: the fake plugins read the name back to show which registrar they were given.
struct KvPluginRegistrar
{
    char name[64];
};
