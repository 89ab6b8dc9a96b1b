#include "devices/gloves/OscBoardGlovePulseTimer.h"

#include "devices/gloves/OscBoard.h"

OscBoardGlovePulseTimer::OscBoardGlovePulseTimer (OscBoard& b) : juce::Thread ("Glove vibration pulses"), board (b) {}

OscBoardGlovePulseTimer::~OscBoardGlovePulseTimer() { stop(); }

void OscBoardGlovePulseTimer::startPulses (int numPulses)
{
    const std::lock_guard<std::mutex> l (runLock);
    pulsesRemaining.store (numPulses);

    if (taking)
        return;

    // The previous run has passed its last check and is only returning.
    waitForThreadToExit (-1);
    taking = true;

    if (! startThread())
        taking = false;
}

void OscBoardGlovePulseTimer::stop()
{
    signalThreadShouldExit();
    notify();
    // Woken from its pause, it sends nothing that waits: it ends at once.
    stopThread (-1);

    const std::lock_guard<std::mutex> l (runLock);
    taking = false;
}

void OscBoardGlovePulseTimer::run()
{
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> l (runLock);

            if (pulsesRemaining.load() <= 0 || threadShouldExit())
            {
                taking = false;
                return;
            }
        }

        board.setPulseWidthOutput (8);
        board.setPulseWidthOutput (9);
        pulsesRemaining.fetch_sub (1);
        pauseAfterPulse (pulseIntervalMs);
    }
}
