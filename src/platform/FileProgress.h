#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    How far the read or write of one file has come, kept by the thread that
    does it for another to tell of: the bytes moved so far, how many there are
    (once known) and whether the work has ended; and whether another thread
    told a write to stop (it ends at its next piece). Any thread.
*/
struct FileProgress
{
    std::atomic<juce::int64> bytes { 0 };  // read or handed to the system so far
    std::atomic<juce::int64> total { -1 }; // -1 until known
    std::atomic<bool> ended { false };
    std::atomic<bool> stop { false };
};
