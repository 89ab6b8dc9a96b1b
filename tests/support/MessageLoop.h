#pragma once

#include <functional>

namespace testing_support
{
/** Dispatches every message already posted to the message thread, without waiting. Returns how many ran. */
int pumpMessages();

/**
    Runs the message loop until the condition holds or the time-out passes;
    for waiting on real threads and sockets. Returns the condition's last result.
*/
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000);
} // namespace testing_support
