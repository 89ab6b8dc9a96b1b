#pragma once

#include <functional>

namespace testing_support
{
/** Dispatches every message already posted to the message thread, without waiting. Returns how many ran. */
int pumpMessages();

/**
    Runs the message loop until the condition holds or the time-out passes;
    for waiting on real threads and sockets. Returns the condition's last result.
    The time-out is scaled as scaledTimeout() says.
*/
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/**
    A time-out for waiting on a peer or a thread: the given one, times the
    number in the environment variable KORVEL_TEST_TIMEOUT_SCALE when that is
    set (for a slow or very busy machine). Waits end as soon as what they wait
    for happens, so a long time-out costs a passing test nothing.
*/
int scaledTimeout (int milliseconds);
} // namespace testing_support
