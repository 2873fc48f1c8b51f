#pragma once

#include <QtCore/qglobal.h>

#if defined(KESTRIVEL_PLUGIN_API_BUILD)
#define KESTRIVEL_PLUGIN_API Q_DECL_EXPORT
#else
#define KESTRIVEL_PLUGIN_API Q_DECL_IMPORT
#endif

// Every plugin library exports one C routine of this shape that the launcher calls with the engine's registrar.
#define KESTRIVEL_PLUGIN_REGISTER extern "C" Q_DECL_EXPORT
