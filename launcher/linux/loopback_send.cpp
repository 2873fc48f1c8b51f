/*
 * Delivers a byte string to a loopback port over a non-blocking TCP socket, with `poll` limiting
 * each wait. `Socket` closes the descriptor on the early returns.
 */
#include "hand_off.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Socket
{
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0)
            close(fd);
    }
};

bool writeAll(int fd, const std::string &bytes, int timeoutMs)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE and end the
        // process instead of returning an error.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // The send buffer is full: wait for room, then retry from `done`. The time-out starts
        // afresh at each such wait.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

bool sendToLoopback(unsigned short port, const std::string &bytes, int timeoutMs)
{
    Socket s;
    s.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            return false; // refused at once: no copy runs
        pollfd p{s.fd, POLLOUT, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        // Writable only means the connection attempt has ended; SO_ERROR tells whether it
        // succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    if (!writeAll(s.fd, bytes, timeoutMs))
        return false;
    const int fd = s.fd;
    // Ownership leaves `s` first, so its destructor cannot close the same descriptor number again.
    s.fd = -1;
    return close(fd) == 0;
}
