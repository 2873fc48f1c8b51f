/*
 * Sets the unicast hop limit through Winsock, passing the value as a DWORD.
 */
#include "lan_socket_options.h"

#include <winsock2.h>
#include <ws2tcpip.h>

bool setDatagramTtl(qintptr descriptor, int ttl)
{
    const DWORD value = DWORD(ttl);
    return ::setsockopt(SOCKET(descriptor), IPPROTO_IP, IP_TTL, reinterpret_cast<const char *>(&value),
                        sizeof value) == 0;
}
