#pragma once

#include <juce_core/juce_core.h>

/**
    Starts a thread of the live path (the device thread, the MIDI sending
    threads) with real-time scheduling where the system grants it, so that a
    busy desktop does not delay a performer's gesture; at the given ordinary
    priority otherwise. Returns true when it runs in real time.
*/
bool startLivePathThread (juce::Thread& thread, juce::Thread::Priority otherwise);

/**
    The system's round-robin priority that startLivePathThread() asks for, for
    live-path threads that others start (a sensor library's receive thread).
*/
int getLivePathRealtimePriority();
