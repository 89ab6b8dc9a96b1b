#pragma once

#include "devices/GloveDeviceInfo.h"
#include "devices/gloves/DuverConnection.h"

/** One 2019 glove: its eight identity texts and how it is reached. */
struct DuverGloveDetails
{
    GloveDeviceInfo info;
    DuverHelpers::ConnectionSettings settings;

    /** True when none of the eight texts is empty. */
    bool isComplete() const;

    void clearTexts() { info = {}; }
};

/**
    Reads the glove's identity texts into the details, each only from an
    answer of the right shape; on Wi-Fi first tells the glove where to send
    (which stores the receive port into the settings). Retries make it take
    up to some 13 s with a silent glove: never on the message thread.
    Cancelling the wait control ends it early. When a text is missing,
    whyNot says why, as a sentence for the performer.
*/
void queryGloveInformation (DuverGloveDetails& details, std::shared_ptr<DuverHelpers::WaitControl> waits,
                            juce::String* whyNot = nullptr);
