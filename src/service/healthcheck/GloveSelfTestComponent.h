#pragma once

#include "service/healthcheck/SelfTestResultComponent.h"
#include "ui/look/IconComponent.h"
#include "ui/look/Labels.h"

#include <memory>
#include <string>
#include <vector>

class Glove;
class GloveHealthcheckComponent;

namespace Healthcheck
{
/**
    The self-test page: asks the glove to test itself once, then shows a row
    for each of its four sub-systems, or why no result could be read, and
    hands the verdicts to the record.
*/
class GloveSelfTestComponent final : public juce::Component
{
public:
    enum State
    {
        ready = 0,
        running = 1,
        results = 2,
        error = 3
    };

    /** A reply read: the "test" object, or the text saying why there is none. */
    struct ParsedReply
    {
        juce::var test;
        juce::String errorText;
    };

    /** Reads the glove's reply lines (UTF-8): exactly one JSON object holding a "test" object without "error". */
    static ParsedReply parseSelfTestResult (const std::vector<std::string>& replyLines);

    GloveSelfTestComponent (GloveHealthcheckComponent& wizard, Glove& glove);
    ~GloveSelfTestComponent() override;

    /** Asks the glove to run its test; the reply arrives on the message thread. */
    void performSelfTest();

    /** Shows the glove's answer: four result rows, or the reason why there are none. */
    void processSelfTestResponse (const std::vector<std::string>& replyLines);

    void showSelfTestError (const juce::String& text);

    void resized() override;

    int getState() const noexcept { return state; }
    const std::vector<std::unique_ptr<SelfTestResultComponent>>& getResultRows() const noexcept { return resultRows; }
    juce::Label& getTitle() noexcept { return title; }
    IconComponent& getIcon() noexcept { return icon; }
    juce::Label& getInstruction() noexcept { return instruction; }
    juce::TextButton& getStartButton() noexcept { return startButton; }
    juce::Label& getRunningNotice() noexcept { return runningNotice; }
    juce::Label& getErrorHeading() noexcept { return errorHeading; }
    juce::Label& getErrorText() noexcept { return errorText; }
    juce::TextButton& getContinueButton() noexcept { return continueButton; }

private:
    GloveHealthcheckComponent& wizard;
    Glove& glove;
    int state = ready;
    BoldLabel title;
    IconComponent icon;
    PanelLabel instruction;
    juce::TextButton startButton { "Perform Self-test" };
    PanelLabel runningNotice;
    BoldLabel errorHeading;
    PanelLabel errorText;
    juce::TextButton continueButton { "Continue" };
    std::vector<std::unique_ptr<SelfTestResultComponent>> resultRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GloveSelfTestComponent)
};
} // namespace Healthcheck
