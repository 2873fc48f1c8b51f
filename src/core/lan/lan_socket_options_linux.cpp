/*
 * Sets the unicast hop limit through the socket's IP_TTL option.
 */
#include "lan_socket_options.h"

#include <netinet/in.h>
#include <sys/socket.h>

bool setDatagramTtl(qintptr descriptor, int ttl)
{
    return ::setsockopt(int(descriptor), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0;
}
