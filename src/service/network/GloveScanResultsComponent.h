#pragma once

#include "service/network/StringListBox.h"

class GloveNetworkSetupComponent;

namespace ConfigScreens
{
/** Page 1: "Gloves found:" with their names and "Continue", or the no-gloves message; "Scan Again" on both. */
class GloveScanResultsComponent final : public juce::Component
{
public:
    explicit GloveScanResultsComponent (GloveNetworkSetupComponent& wizard);

    /** Lists the names in the order given and lays the page out again. */
    void setGloveNames (const juce::StringArray& gloveNames);

    const juce::StringArray& getGloveNames() const noexcept { return list.getItems(); }
    bool haveGlovesBeenFound() const noexcept { return glovesFound; }
    juce::String getMessage() const { return message.getText(); }
    StringListBox& getList() noexcept { return list; }
    juce::TextButton& getContinueButton() noexcept { return continueButton; }
    juce::TextButton& getScanAgainButton() noexcept { return scanAgainButton; }

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void lookAndFeelChanged() override;

private:
    GloveNetworkSetupComponent& wizard;
    juce::TextEditor message;
    StringListBox list;
    juce::TextButton continueButton { "Continue" }, scanAgainButton { "Scan Again" };
    bool glovesFound = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GloveScanResultsComponent)
};
} // namespace ConfigScreens
