#pragma once

#include <QtGlobal>

// The hop limit of ordinary (not multicast) datagrams, which QUdpSocket does not offer.
bool setDatagramTtl(qintptr descriptor, int ttl);
