/*
 * Defines the logging category functions declared in log.h; the quoted text is the name that
 * filter rules match.
 */
#include "log.h"

Q_LOGGING_CATEGORY(lcApi, "kestrivel.api")
Q_LOGGING_CATEGORY(lcRealtime, "kestrivel.realtime")
Q_LOGGING_CATEGORY(lcStore, "kestrivel.store")
Q_LOGGING_CATEGORY(lcSend, "kestrivel.send")
Q_LOGGING_CATEGORY(lcLan, "kestrivel.lan")
Q_LOGGING_CATEGORY(lcCalls, "kestrivel.calls")
Q_LOGGING_CATEGORY(lcUpdate, "kestrivel.update")
Q_LOGGING_CATEGORY(lcWindow, "kestrivel.window")
Q_LOGGING_CATEGORY(lcUi, "kestrivel.ui")
