#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

class OscBoard;

/**
    Drives the first-generation glove's vibration motor: each pulse is one
    message to each of the board's pulse-width outputs 8 and 9, the first at
    once and the next ones 500 ms apart. The thread runs only while pulses
    remain; asking for pulses while it runs replaces the count it works on.
*/
class OscBoardGlovePulseTimer : public juce::Thread
{
public:
    static constexpr int pulseIntervalMs = 500;

    explicit OscBoardGlovePulseTimer (OscBoard& board);
    ~OscBoardGlovePulseTimer() override;

    /** Any thread. */
    void startPulses (int numPulses);

    /** Asks the thread to stop before its next pulse and waits for it. */
    void stop();

    int getPulsesRemaining() const noexcept { return pulsesRemaining.load(); }

protected:
    /** The wait after each pulse; returns early when the thread is asked to stop. */
    virtual void pauseAfterPulse (int milliseconds) { wait (milliseconds); }

private:
    void run() override;

    OscBoard& board;
    std::atomic<int> pulsesRemaining { 0 };

    // Whether run() still takes new pulses: a request that finds it past its last
    // check starts a new run instead of being lost.
    std::mutex runLock;
    bool taking = false;

    JUCE_DECLARE_NON_COPYABLE (OscBoardGlovePulseTimer)
};
