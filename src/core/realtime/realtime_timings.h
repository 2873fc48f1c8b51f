#pragma once

#include <QtGlobal>

#include <chrono>

// Every interval and limit of the event-stream loop.
struct SseTimings
{
    std::chrono::milliseconds headTimeout{20000};    // the reply's head must arrive within this
    std::chrono::milliseconds idleLimit{40000};      // a connection without a line for this long has failed
    std::chrono::milliseconds reconnectDelay{1500};  // pause after every ended or failed connection
    // Call events this soon after a connection made before any event id was known are old replays.
    std::chrono::milliseconds coldCallWindow{2500};
    qsizetype maxLineBytes = 1024 * 1024;            // a longer line drops the connection
};

// Every interval and limit of the WebSocket relay loop.
struct RelayTimings
{
    std::chrono::milliseconds openTimeout{15000};          // the socket must open within this
    std::chrono::milliseconds appPingInterval{25000};      // {"type": "ping"} while connected
    std::chrono::milliseconds protocolPingInterval{20000}; // WebSocket ping frames while connected
    std::chrono::milliseconds idleLimit{70000};            // a connection without a frame for this long has failed
    std::chrono::milliseconds firstBackoff{2000};          // first wait after a failure; doubles per failure
    std::chrono::milliseconds maxBackoff{30000};           // the wait once the doubling has reached it
    std::chrono::milliseconds closeTimeout{5000};          // how long a closing handshake may take
};
