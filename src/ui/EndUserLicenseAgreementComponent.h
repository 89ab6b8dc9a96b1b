#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    The window content that shows the licence agreement and asks the user to
    agree. "Agree" stores AgreedToEULA and ends the enclosing dialog with 1,
    "Quit" ends it with 0; what either means is the caller's business (at
    start-up 0 quits, from the Help command both only close the window).
    Message thread.
*/
class EndUserLicenseAgreementComponent final : public juce::Component
{
public:
    explicit EndUserLicenseAgreementComponent (Engine& engineToUse);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The agreement as the program carries it: plain text. */
    static juce::String getAgreementText();

    juce::TextEditor& getAgreementView() noexcept { return agreementView; }
    juce::TextButton& getAgreeButton() noexcept { return agreeButton; }
    juce::TextButton& getQuitButton() noexcept { return quitButton; }
    juce::Label& getTitle() noexcept { return title; }
    juce::Label& getSubtitle() noexcept { return subtitle; }

    static constexpr int initialWidth = 660, initialHeight = 470;

private:
    Engine& engine;
    juce::TextEditor agreementView;
    juce::TextButton agreeButton { "Agree" };
    juce::TextButton quitButton { "Quit" };
    BoldLabel title;
    RegularLabel subtitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EndUserLicenseAgreementComponent)
};
