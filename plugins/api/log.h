#pragma once

#include "plugin_export.h"

#include <QLoggingCategory>

// One logging category per subsystem, for the application and the plugins alike, so that a rule such as
// QT_LOGGING_RULES="kestrivel.calls.debug=false" silences one of them. The messages keep their bracketed tags.
KESTRIVEL_PLUGIN_API const QLoggingCategory &lcApi();
KESTRIVEL_PLUGIN_API const QLoggingCategory &lcRealtime();
KESTRIVEL_PLUGIN_API const QLoggingCategory &lcStore();
KESTRIVEL_PLUGIN_API const QLoggingCategory &lcSend();
KESTRIVEL_PLUGIN_API const QLoggingCategory &lcLan();
KESTRIVEL_PLUGIN_API const QLoggingCategory &lcCalls();
KESTRIVEL_PLUGIN_API const QLoggingCategory &lcUpdate();
KESTRIVEL_PLUGIN_API const QLoggingCategory &lcWindow();
KESTRIVEL_PLUGIN_API const QLoggingCategory &lcUi();
