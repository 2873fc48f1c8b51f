#pragma once

#include "core/realtime/realtime_timings.h"

#include <chrono>

// Every interval, limit and request time-out of AppState, by family; tests pass shorter values.
struct AppStateTimings
{
    // Lifecycle and sign-in
    std::chrono::milliseconds deepLinkDelay{900};       // a pending deep link is handled this long after entering
    std::chrono::milliseconds loginPollInterval{2000};  // browser sign-in poll
    int loginCountdownStep = 2;                         // seconds taken off the countdown per poll tick
    int loginDefaultSeconds = 300;                      // countdown when the start reply names none
    int loginMaxSeconds = 9999;
    std::chrono::milliseconds otpTimeout{30000};        // send_otp, verify_otp
    std::chrono::milliseconds loginStartTimeout{20000};
    std::chrono::milliseconds loginPollTimeout{10000};
    std::chrono::milliseconds loginCancelTimeout{20000};
    std::chrono::milliseconds qrGenerateTimeout{20000};
    std::chrono::milliseconds qrPollTimeout{25000};
    std::chrono::milliseconds linkCodeTimeout{20000};   // redeem, poll, cancel

    // Calls and updates
    bool startUpdates = true;                           // entering the app starts the update service

    // Navigation, deep links and call hooks
    std::chrono::milliseconds ringRecheck{1200};        // a ringing call asks again for the call window
    std::chrono::milliseconds pageForward{340};         // page push transition
    std::chrono::milliseconds pageReverse{240};         // page pop transition
    std::chrono::milliseconds navigationRequestTimeout{20000};

    // Account, people, devices and WhatsApp link
    std::chrono::milliseconds accountRequestTimeout{20000};
    std::chrono::milliseconds avatarHeadTimeout{120000}; // for the reply head of an avatar upload
    std::chrono::milliseconds waStatusTimeout{15000};
    std::chrono::milliseconds waActionTimeout{35000};
    int linkCodeDefaultSeconds = 300;                   // link-code lifetime when the reply names none

    // Sending, message actions, statuses and AI
    std::chrono::milliseconds sendRequestTimeout{20000};        // each JSON request of these families
    std::chrono::milliseconds fileHeadTimeout{180000};          // file message: until the reply's head
    std::chrono::milliseconds statusUploadHeadTimeout{600000};  // status media: until the reply's head
    std::chrono::milliseconds statusUploadBodyTimeout{60000};   // status media: the reply's body after its head
    std::chrono::milliseconds smartReplyTimeout{14000};         // the suggested answers in the assistant's chat

    // Conversation store
    std::chrono::milliseconds storeRequestTimeout{20000}; // own list, messages, mark_read, delete, mute, pin
    std::chrono::milliseconds waListTimeout{60000};       // the WhatsApp list
    std::chrono::seconds waSilentReloadGap{30};           // a silent WhatsApp load this soon after the last is skipped
    std::chrono::milliseconds lanSaveDelay{600};          // "lan_chats" is written this long after the last change
    int prefetchCount = 10;                               // top conversations whose messages load after a list load
    int messagesLimit = 100;                              // messages asked for per conversation

    // Realtime
    std::chrono::milliseconds refreshDebounce{350};       // one reload this long after the last event of a burst
    std::chrono::milliseconds refreshInterval{20000};     // the periodic silent reload
    std::chrono::seconds noticeMaxAge{90};                // older message events are not notified
    SseTimings sse;
    RelayTimings relay;
};
