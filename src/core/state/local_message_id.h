#pragma once

#include <QtGlobal>

// The id of a message made on this machine: minus the current time in microseconds since the epoch, and always
// below every id handed out before in this process, so two messages made within one microsecond (or after the
// clock was set back) still have distinct ids.
qint64 nextLocalMessageId();
