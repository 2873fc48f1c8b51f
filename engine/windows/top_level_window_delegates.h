#pragma once

// Windows: how a plugin sees the launcher's top-level window. Delegates get each of its messages, in registration
// order, before the launcher; the first that returns a result answers the message.
#include "kestrivel_engine.h"

#include <windows.h>

#include <functional>
#include <optional>

using KvTopLevelWindowProcDelegate = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

KV_ENGINE_EXPORT int KvRegistrarAddTopLevelWindowProcDelegate(KvPluginRegistrar *registrar,
                                                              KvTopLevelWindowProcDelegate delegate);
KV_ENGINE_EXPORT void KvRegistrarRemoveTopLevelWindowProcDelegate(KvPluginRegistrar *registrar, int id);
// The launcher's window that holds the view; none until the launcher has adopted the view.
KV_ENGINE_EXPORT HWND KvRegistrarGetTopLevelWindow(KvPluginRegistrar *registrar);
