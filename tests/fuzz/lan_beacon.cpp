// A local-network beacon datagram.
#include "core/lan/lan_protocol.h"
#include "core/lan/lan_service.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace LanProtocol;
    const auto beacon = parseBeacon(Fuzz::bytes(data, size).toByteArray());
    if (!beacon)
        return 0;
    FUZZ_CHECK(beacon->port >= kMinBeaconPort && beacon->port <= kMaxBeaconPort);
    FUZZ_CHECK(beacon->name == beacon->name.trimmed());

    // What this copy would send for the same peer reads back as that peer.
    const int maxName = LanTimings{}.maxBeaconNameLength;
    const auto again = parseBeacon(encodeBeacon(beacon->uid, beacon->name, beacon->port, maxName));
    FUZZ_CHECK(again && again->uid == beacon->uid && again->port == beacon->port);
    if (beacon->name.size() <= maxName)
        FUZZ_CHECK(again->name == beacon->name);
    return 0;
}
