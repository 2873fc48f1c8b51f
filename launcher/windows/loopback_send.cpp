/*
 * Delivers a block of bytes over TCP to a port on this machine within bounded waits. The socket is
 * non-blocking, so connecting and sending both fall back on waitWritable when Winsock cannot
 * proceed at once. Winsock and Socket are scope guards, which lets each failure simply return
 * false.
 */
#include "hand_off.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

struct Winsock
{
    bool ready = false;
    Winsock()
    {
        WSADATA data;
        ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock()
    {
        if (ready)
            WSACleanup();
    }
};

struct Socket
{
    SOCKET handle = INVALID_SOCKET;
    ~Socket()
    {
        if (handle != INVALID_SOCKET)
            closesocket(handle);
    }
};

// Waits until the socket can be written (a connection settled or room to send); false on a time-out or an error.
bool waitWritable(SOCKET handle, int timeoutMs)
{
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(handle, &writable);
    FD_SET(handle, &failed);
    // 2500 ms becomes 2 s and 500000 µs. The limit holds for each wait, so a send that stalls
    // repeatedly can take longer in total.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock reports a refused non-blocking connect in the except set, not the write set.
    return select(0, nullptr, &writable, &failed, &timeout) > 0 && FD_ISSET(handle, &writable)
        && !FD_ISSET(handle, &failed);
}

} // namespace

bool sendToLoopback(unsigned short port, const std::string &bytes, int timeoutMs)
{
    Winsock winsock;
    if (!winsock.ready)
        return false;
    // Declared after winsock, so it is destroyed first and the handle is closed before WSACleanup.
    Socket s;
    s.handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s.handle == INVALID_SOCKET)
        return false;
    u_long nonBlocking = 1;
    if (ioctlsocket(s.handle, FIONBIO, &nonBlocking) != 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s.handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return false; // refused at once: no copy runs
        if (!waitWritable(s.handle, timeoutMs))
            return false;
        // The connect finished in the background; SO_ERROR holds its outcome, and 0 means
        // connected.
        int error = 0;
        int length = sizeof error;
        if (getsockopt(s.handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) != 0 || error != 0)
            return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // A non-blocking send may take part of the data: if 4 of 10 bytes go, the next round sends
        // 6 from offset 4. Empty input skips the loop.
        const int n = send(s.handle, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            if (!waitWritable(s.handle, timeoutMs))
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    // The handle is taken out of the guard so that it is closed once, here, where the result can
    // be returned.
    const SOCKET handle = s.handle;
    s.handle = INVALID_SOCKET;
    return closesocket(handle) == 0;
}
