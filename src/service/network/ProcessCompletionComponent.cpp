/*
 * Shows how a configuration ended. showResult records the outcome in succeeded, and both the
 * layout and the button follow that flag: after a success the button closes the window, after a
 * failure it leads back to the begin page. The instructions depend on the wizard's glove kind and
 * network choice, so the choice must be made before the call.
 */
#include "service/network/ProcessCompletionComponent.h"

#include "service/network/GloveNetworkSetupComponent.h"
#include "ui/DialogWindowManager.h"

namespace BinaryData
{
extern const char* const rainbow_arc_png;
extern const int rainbow_arc_pngSize;
} // namespace BinaryData

namespace ConfigScreens
{
juce::Image ProcessCompletionComponent::getSuccessImage()
{
    // The image cache lets wizards opened shortly after one another share the decoded picture.
    return juce::ImageCache::getFromMemory (BinaryData::rainbow_arc_png, BinaryData::rainbow_arc_pngSize);
}

ProcessCompletionComponent::ProcessCompletionComponent (GloveNetworkSetupComponent& w)
    : wizard (w),
      heading ("...", 14.0f, true)
{
    heading.setColourIds (41, 20);
    picture.setImage (getSuccessImage(), juce::RectanglePlacement::centred);

    instructions.setReadOnly (true);
    instructions.setMultiLine (true, true);
    instructions.setCaretVisible (false);
    styleTextBox (instructions, juce::Font (14.0f), false);

    button.onClick = [this]
    {
        // The flag is read at the click, so one handler serves whichever result was shown last.
        if (succeeded)
            closeEnclosingDialog (*this, 0);
        else
            wizard.showPage (GloveNetworkSetupComponent::beginPage);
    };

    // Added without being made visible, as are the instructions, because only a success shows
    // them.
    addChildComponent (picture);
    addAndMakeVisible (heading);
    addAndMakeVisible (button);
    addChildComponent (instructions);
}

void ProcessCompletionComponent::showResult (bool success, const juce::String& headingText,
                                             const juce::String& networkName)
{
    succeeded = success;
    heading.setText (headingText, juce::dontSendNotification);
    button.setButtonText (success ? "OK" : "Restart");

    // Each result replaces the last one's instructions.
    instructions.clear();
    picture.setVisible (success);
    instructions.setVisible (success);

    if (success)
    {
        const juce::Font plain (14.0f), bold (14.0f, juce::Font::bold);
        // A text editor's font applies to text inserted afterwards, so it is set before each
        // piece; that lets the bold network name stand between plain lines. Each insertion moves
        // the caret on, which keeps the pieces in order.
        auto add = [this] (const juce::Font& font, const juce::String& text)
        {
            instructions.setFont (font);
            instructions.insertTextAtCaret (text);
        };

        add (plain, "How to connect your gloves...\n\n");
        add (plain, "1. Disconnect the USB cable between the computer and glove(s)\n");
        add (plain, "2. Connect your computer to the following Wi-Fi network...\n\n");
        add (bold, networkName + "\n\n");

        // The notice needs both conditions: it is left out for a router's network, and for a glove
        // whose own network is not reported as open.
        if (wizard.connectionMode == GloveNetworkSetupComponent::gloveNetwork && wizard.isGloveNetworkOpen())
            add (plain, "This network has no password: anyone nearby can join it.\n\n");

        add (plain, wizard.getGloveKind() != 0
                        ? "3. The LEDs on the glove(s) should turn solid when the glove is connected to the network\n"
                        : "3. The white light on the glove(s) should turn solid when the glove is connected to the "
                          "network\n");
        add (plain,
             "4. Add a Ondo Glove device to Korvel or click the Wi-Fi/USB icon on an existing device to connect");
        instructions.setFont (plain);
    }

    // The page's size has not changed but its contents have, so the layout is run by hand: four
    // rows after a success, two after a failure.
    resized();
}

void ProcessCompletionComponent::lookAndFeelChanged()
{
    instructions.setColour (juce::TextEditor::textColourId, getTextColour());
    // Setting the colour serves text inserted later; what is already in the box has to be
    // recoloured separately.
    instructions.applyColourToAllText (getTextColour());
}

void ProcessCompletionComponent::resized()
{
    const auto w = getWidth();

    // The instructions are 40 pixels narrower than the page, so a width of 580 gives them 540.
    if (succeeded)
        layOutColumn (getLocalBounds(), { { &picture, w, 50, 0, 20 },
                                          { &heading, w, 20, 0, 10 },
                                          { &instructions, w - 40, 180, 0, 20 },
                                          { &button, 80, 20, 0, 10 } });
    else
        layOutColumn (getLocalBounds(), { { &heading, w, 20, 0, 20 }, { &button, 80, 20, 0, 10 } });
}
} // namespace ConfigScreens
