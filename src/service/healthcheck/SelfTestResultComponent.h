#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

namespace Healthcheck
{
/** One sub-system's row of the self-test page: a passed or failed icon, its name and the glove's verdict. */
class SelfTestResultComponent final : public juce::Component
{
public:
    static constexpr int rowWidth = 280, rowHeight = 40;

    SelfTestResultComponent (const Engine& engine, const juce::String& subsystemName, const juce::String& verdict);

    /** Only the exact text "Passed" is a pass. */
    bool hasPassed() const noexcept { return passed; }
    const juce::String& getSubsystemName() const noexcept { return subsystemName; }
    const juce::String& getVerdict() const noexcept { return verdict; }

    void paint (juce::Graphics&) override;

private:
    const Engine& engine; // whose user interface has the icons
    bool passed;
    juce::String subsystemName, verdict;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelfTestResultComponent)
};
} // namespace Healthcheck
