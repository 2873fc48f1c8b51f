/*
 * Decides what a new launch tells a copy that is already running, and on which port. The message
 * is the launch's link or the word "focus", and the result is simply whether `sendToLoopback`
 * delivered it.
 */
#include "hand_off.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

constexpr int connectTimeoutMs = 500;

} // namespace

std::string ownLink(const std::vector<std::string> &arguments)
{
    static const std::string scheme = "kestrivel://";
    for (const std::string &a : arguments) {
        if (a.size() < scheme.size())
            continue;
        std::string head = a.substr(0, scheme.size());
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (head == scheme)
            return a;
    }
    return {};
}

unsigned short handOffPort()
{
    const char *text = std::getenv("KESTRIVEL_INSTANCE_PORT");
    if (text && *text) {
        char *end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        // Parsing must reach the terminator, so "8080x" falls back to the default, as does 70000.
        if (end && *end == '\0' && value > 0 && value <= 65535)
            return static_cast<unsigned short>(value);
    }
    return 47790;
}

bool handOffToRunningCopy(const std::vector<std::string> &arguments, unsigned short port)
{
    const std::string link = ownLink(arguments);
    return sendToLoopback(port, link.empty() ? std::string("focus") : link, connectTimeoutMs);
}
