#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

namespace Healthcheck
{
/** One answer's cell on the LED page: empty until answered, then green with a tick or red with a cross. */
class LEDTestResult final : public juce::Component
{
public:
    static constexpr int unanswered = -1, wrong = 0, right = 1;

    explicit LEDTestResult (const Engine& engine);

    int getState() const noexcept { return state; }
    void setState (int newState);

    void paint (juce::Graphics&) override;

private:
    const Engine& engine; // whose user interface has the icons
    int state = unanswered;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDTestResult)
};
} // namespace Healthcheck
