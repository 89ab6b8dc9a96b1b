/*
 * Draws one output node as a row and turns presses on it into selection or removal. The base class
 * listens to the node and answers a property change by running resized, which renews the text or
 * device view as well as the layout. Presses go through overviewMouseDown: the inspector's row
 * hands them to its parent list, while the scene's row announces a Select change on the node,
 * which a list showing the same node picks up. The node is the shared state; rows hold no copy of
 * its values.
 */
#include "ui/mapping/OutputOverviewComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "outputs/OutputIDs.h"
#include "ui/DeleteKey.h"
#include "ui/look/Labels.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/OutputKindViews.h"
#include "ui/scene/SceneEditorIDs.h"
#include "ui/sidebar/SidebarMenus.h"

juce::String getIconNameForOutputType (const juce::Identifier& nodeType)
{
    const auto* kind = OutputKindViews::find (nodeType);
    return kind != nullptr ? kind->icon : "piano_24px";
}

//==============================================================================
OutputOverviewComponent::OutputOverviewComponent (KorvelEngine& engineOfScene, juce::ValueTree outputTree,
                                                  bool isOnTile, bool blackText)
    : output (std::move (outputTree)),
      engine (engineOfScene),
      onTile (isOnTile),
      blackFeedbackText (blackText),
      kindIcon (getIconNameForOutputType (output.getType()), juce::Colours::black,
                isOnTile ? juce::Colours::black : juce::Colours::white)
{
    setInterceptsMouseClicks (true, true);

    summaryLabel.setFont (juce::Font (12.0f));
    // The label, the icon and the device view let presses fall through to the row, while the two
    // buttons keep their own.
    summaryLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (summaryLabel);
    kindIcon.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (kindIcon);

    // Each output mutes and solos on its own, apart from its mapping output.
    powerButton.getToggleStateValue().referTo (output.getPropertyAsValue (IDs::Mute, nullptr));
    // The shared Value works both ways: a click writes the property without undo, and a change
    // made elsewhere flips the button.
    soloButton.getToggleStateValue().referTo (output.getPropertyAsValue (IDs::Solo, nullptr));

    for (auto* button : { &powerButton, &soloButton })
    {
        button->setClickingTogglesState (true);
        button->setCircular();
        addAndMakeVisible (*button);
    }

    powerButton.setTitle ("Output Mute");
    soloButton.setTitle ("Output Solo");

    // Called directly to give the label its first text colour. Inside the constructor this runs
    // this class's version, even if a subclass overrides it.
    lookAndFeelChanged();
    output.addListener (this);
    setTooltip (Tooltips::getTooltip (74));
}

OutputOverviewComponent::~OutputOverviewComponent() { output.removeListener (this); }

void OutputOverviewComponent::mouseDown (const juce::MouseEvent& e) { overviewMouseDown (e); }

void OutputOverviewComponent::lookAndFeelChanged()
{
    summaryLabel.setColour (juce::Label::textColourId,
                            onTile ? juce::Colours::black : getThemedColour (ColourIds::black, ColourIds::white));
}

// resized is called directly because the content may have changed while the bounds have not.
void OutputOverviewComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { resized(); }

bool OutputOverviewComponent::updateFeedbackSummary()
{
    const auto deviceId = (int) output[IDs::DeviceUniqueId];
    const auto identifier = output[IDs::OutputIdentifier].toString();

    // This must come before the Identifier is built below, since a juce::Identifier may not be
    // made from an empty string.
    if (identifier.isEmpty() || identifier == "NULL")
    {
        feedbackSummary.reset();
        return false;
    }

    if (feedbackSummary != nullptr)
        removeChildComponent (feedbackSummary.get());

    const auto device = engine.devices().getDeviceWithUniqueId (deviceId);

    if (device == nullptr)
    {
        feedbackSummary.reset();
        return false;
    }

    juce::Identifier outputId (identifier);
    // The row takes ownership of the new view, and the previous one is destroyed. A fresh view is
    // made on each call, so no pointer to it should be kept across a layout.
    feedbackSummary.reset (device->createDeviceFeedbackSummaryComponent (outputId, output));

    if (feedbackSummary != nullptr)
    {
        // Set before lookAndFeelChanged so that the flag is already in place when the view updates
        // its colours.
        feedbackSummary->getProperties().set (LabelProperties::alwaysBlackText, blackFeedbackText);
        feedbackSummary->lookAndFeelChanged();
        feedbackSummary->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*feedbackSummary);
    }

    // True means the device was found, whether or not it made a view, so resized tests
    // feedbackSummary itself when placing things.
    return true;
}

void OutputOverviewComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto iconX = 4 + juce::jmin (5, juce::jmax (w - 8, 0));
    const auto iconWidth =
        juce::jmin (24, juce::jmax (0, juce::jmax (w - 8, 0) - juce::jmin (5, juce::jmax (w - 8, 0))));
    kindIcon.setBounds (iconX, 4 + (juce::jmax (h - 8, 0) - 24) / 2, iconWidth, 24);

    const auto type = output.getType();

    // A device feedback output shows its device's own view of the output when the device makes one.
    const auto* kind = OutputKindViews::find (type);
    const auto showsDeviceView = type == IDs::DEVICEFEEDBACKOUTPUT && updateFeedbackSummary();

    if (kind != nullptr && kind->summaryOnRow && ! showsDeviceView)
        summaryLabel.setText (kind->summary (output, engine), juce::dontSendNotification);

    // Placed from the right edge inwards. In a row 220 wide the mute button covers 196 to 212 and
    // solo 172 to 188, and the text may run up to 169.
    auto right = w - 8;
    powerButton.setBounds (right - 16, (h - 16) / 2, 16, 16);
    right -= 16 + 8;
    soloButton.setBounds (right - 16, (h - 16) / 2, 16, 16);
    right -= 16 + 3;

    // With the icon ending at 33 and a gap of 10, a row 220 wide leaves 169 - 33 - 10 = 126 for
    // the text. In a row 60 wide the sum is negative and the width becomes 0.
    const auto textWidth = juce::jmax (0, juce::jmin (right, right - kindIcon.getRight() - 10));

    if (type == IDs::DEVICEFEEDBACKOUTPUT && feedbackSummary != nullptr)
    {
        summaryLabel.setVisible (false);
        feedbackSummary->setBounds (right - textWidth, (h - 20) / 2, textWidth, 20);
    }
    else
    {
        summaryLabel.setVisible (true);
        summaryLabel.setBounds (right - textWidth, 0, textWidth, h);
    }
}

void OutputOverviewComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    auto fill = juce::Colours::white.withAlpha ((juce::uint8) 0x33);

    // The tile's colour is stored on the parent as hexadecimal ARGB text, so "ff336699" is an
    // opaque blue before brightening. An output already taken out of its parent keeps the
    // translucent white.
    if (onTile && output.getParent().isValid())
        fill = juce::Colour ((juce::uint32) output.getParent()[IDs::LabelColour].toString().getHexValue64())
                   .brighter (0.4f);

    const juce::Rectangle<float> box (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0));
    g.setColour (fill);
    g.fillRoundedRectangle (box, cornerSize);

    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (0xffffc0cb));
        g.drawRoundedRectangle (box, cornerSize, 2.0f);
    }

    // An unset Valid property reads as false and is outlined too. This comes last, so it lies over
    // the focus outline.
    if (output.getType() == IDs::DEVICEFEEDBACKOUTPUT && ! (bool) output[IDs::Valid])
    {
        g.setColour (juce::Colour (0xffff0000));
        g.drawRoundedRectangle (getLocalBounds().toFloat(), cornerSize, 3.0f);
    }
}

//==============================================================================
InspectorOutputOverviewComponent::InspectorOutputOverviewComponent (KorvelEngine& engineOfScene,
                                                                    juce::ValueTree outputTree)
    : OutputOverviewComponent (engineOfScene, std::move (outputTree), false, false)
{
}

void InspectorOutputOverviewComponent::overviewMouseDown (const juce::MouseEvent& e)
{
    // The event is passed on unchanged because the list finds the row through its eventComponent.
    // The list's refresh reuses the rows of existing outputs, so this row outlives its own press.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

//==============================================================================
SceneViewableOutputOverviewComponent::SceneViewableOutputOverviewComponent (KorvelEngine& engineOfScene,
                                                                            juce::ValueTree outputTree)
    : OutputOverviewComponent (engineOfScene, std::move (outputTree), true, true)
{
    setWantsKeyboardFocus (true);
}

void SceneViewableOutputOverviewComponent::removeOutputLater()
{
    // The lambda holds its own reference to the node and not the row, so it still works if the row
    // is deleted first. The parent is looked up when it runs; after a second request the node has
    // none and nothing happens.
    juce::MessageManager::callAsync (
        [node = output]() mutable
        {
            if (auto parent = node.getParent(); parent.isValid())
                parent.removeChild (node, nullptr);
        });
}

void SceneViewableOutputOverviewComponent::overviewMouseDown (const juce::MouseEvent& e)
{
    // Focus is what brings the Delete and Backspace keys to keyPressed.
    grabKeyboardFocus();

    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Delete");

        if (SidebarMenus::show (menu) == 1)
        {
            // Returning here keeps a Select message from going out for an output about to be
            // removed. Closing the menu without choosing Delete still selects.
            removeOutputLater();
            return;
        }
    }

    // This notifies the node's listeners without changing a value, so pressing the same row again
    // still asks for it.
    output.sendPropertyChangeMessage (IDs::Select);
}

bool SceneViewableOutputOverviewComponent::keyPressed (const juce::KeyPress& key)
{
    if (! isUnmodifiedDeleteKey (key))
        return false;

    if (output.getParent().isValid())
        removeOutputLater();

    return true;
}

// paint draws the outline from the current focus, so both gaining and losing it need a repaint.
void SceneViewableOutputOverviewComponent::focusGained (FocusChangeType) { repaint(); }

void SceneViewableOutputOverviewComponent::focusLost (FocusChangeType) { repaint(); }
