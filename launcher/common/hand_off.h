#pragma once

#include <string>
#include <vector>

// The launch's deep link: the first argument whose lower-cased form begins with "kestrivel://", else empty.
std::string ownLink(const std::vector<std::string> &arguments);

// The loopback hand-off port: KESTRIVEL_INSTANCE_PORT when it names one, else 47790.
unsigned short handOffPort();

// Hands this launch to the copy already running, before anything of the application is loaded: connects to
// 127.0.0.1 at `port` within 500 ms and writes the deep link, or "focus" without one, then closes. True when
// the running copy took it; false when none listens (the application then claims the port itself).
bool handOffToRunningCopy(const std::vector<std::string> &arguments, unsigned short port);

// One platform's socket step of the hand-off: connects to 127.0.0.1 at `port`, writes all of `bytes` and closes,
// waiting at most `timeoutMs` for the connection and for each write. False on a refusal, a time-out or an error.
bool sendToLoopback(unsigned short port, const std::string &bytes, int timeoutMs);
