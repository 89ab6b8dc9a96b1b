#pragma once

#include "devices/Battery.h"

#include <functional>
#include <vector>

class Glove;

/**
    The battery states a glove has reported since it was created, and the
    report made of them. The history lives and is read on the message thread.

    Writing the report (its table, page and archive) belongs to the service
    tools, which install the writer; the engine only keeps the history.
*/
class BatteryReport
{
public:
    using Writer = std::function<void (BatteryReport&)>;

    explicit BatteryReport (Glove& glove) : glove (glove) {}

    void addSample (const BatterySample& sample) { samples.push_back (sample); }
    const std::vector<BatterySample>& getSamples() const noexcept { return samples; }
    Glove& getGlove() noexcept { return glove; }

    /** Writes the report where the user chooses; with no samples it says why there is none. */
    void save();

    static void setWriter (Writer writer);

private:
    Glove& glove;
    std::vector<BatterySample> samples;

    JUCE_DECLARE_NON_COPYABLE (BatteryReport)
};
