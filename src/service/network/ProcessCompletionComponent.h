#pragma once

#include "service/network/ConfigScreenLook.h"

class GloveNetworkSetupComponent;

namespace ConfigScreens
{
/** Page 4: the outcome; on success the instructions for joining the network and an "OK" that closes the window. */
class ProcessCompletionComponent final : public juce::Component
{
public:
    explicit ProcessCompletionComponent (GloveNetworkSetupComponent& wizard);

    /** Shows the heading, and on success the picture and the instructions naming the network in bold. */
    void showResult (bool success, const juce::String& heading, const juce::String& networkName);

    bool hasSucceeded() const noexcept { return succeeded; }
    juce::String getHeading() const { return heading.getText(); }
    juce::String getInstructions() const { return instructions.getText(); }
    juce::TextEditor& getInstructionBox() noexcept { return instructions; }
    juce::ImageComponent& getPicture() noexcept { return picture; }
    juce::TextButton& getButton() noexcept { return button; }

    /** The embedded picture shown above a success: a rainbow arc on a transparent background. */
    static juce::Image getSuccessImage();

    void resized() override;
    void lookAndFeelChanged() override;

private:
    GloveNetworkSetupComponent& wizard;
    juce::ImageComponent picture;
    PageLabel heading;
    juce::TextButton button { "Error" };
    juce::TextEditor instructions;
    bool succeeded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessCompletionComponent)
};
} // namespace ConfigScreens
