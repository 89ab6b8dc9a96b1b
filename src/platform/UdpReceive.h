#pragma once

#include "platform/UdpSendSocket.h"

#include <cstddef>

/**
    Reads one waiting datagram from a bound UDP socket's handle, with its
    sender, without allocating: the framework's read hands the sender over as
    a new text on every datagram. Returns the bytes read, 0 when nothing is
    waiting, or -1 when the socket has failed or been closed.
*/
int receiveDatagram (long long socketHandle, void* buffer, std::size_t capacity, UdpEndpoint& sender) noexcept;

/**
    Wakes a thread that waits on the socket, for good: reading is shut down,
    so waits return at once, but the handle stays open until its owner closes
    it, after that thread has ended.
*/
void wakeReceiver (long long socketHandle) noexcept;
