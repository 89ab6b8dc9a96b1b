/*
 * Turns mouse presses on one posture's button into examples, renames and removals, and draws the
 * result. mouseDown() changes the classifier and then has updateExampleCount() read the count
 * back, which sets the withExamples flag; the panel supplies the recognised flag through
 * setRecognised(). paint() picks the fill and applyLabelColours() the text colours from these two
 * flags, so a change to either has to refresh both.
 */
#include "ui/devices/panels/PostureButtonComponent.h"

#include "devices/PostureClassifier.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

PostureButtonComponent::PostureButtonComponent (int postureIndex, PostureClassifier& classifierToTrain)
    : index (postureIndex),
      classifier (classifierToTrain)
{
    nameLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    nameLabel.setText ("Posture", juce::dontSendNotification);
    nameLabel.setMinimumHorizontalScale (1.0f);
    nameLabel.setJustificationType (juce::Justification::centred);
    // Clicks pass through the label to the button, so that mouseDown() decides what they do.
    nameLabel.setInterceptsMouseClicks (false, false);

    // Edits go straight into the device tree, outside the undo history.
    if (auto* owner = classifier.getOwner())
        nameLabel.getTextValue().referTo (owner->getPostureNameValue (classifier, index));

    countLabel.setFont (juce::Font (11.0f));
    countLabel.setJustificationType (juce::Justification::centredRight);
    countLabel.setInterceptsMouseClicks (false, false);

    nameLabel.onLookAndFeelChanged = [this] { applyLabelColours(); };
    countLabel.onLookAndFeelChanged = [this] { applyLabelColours(); };

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (countLabel);
    setTooltip (Tooltips::getTooltip (105));
    applyLabelColours();
}

PostureButtonComponent::~PostureButtonComponent() = default;

void PostureButtonComponent::updateExampleCount()
{
    const auto count = classifier.getNumExamplesOfPosture (index);
    withExamples = count > 0;
    countLabel.setText (count > 0 ? juce::String (count) : juce::String(), juce::dontSendNotification);
    repaint();
    // resized() ends in applyLabelColours(), which gives the texts the colours that go with the
    // new withExamples.
    resized();
}

void PostureButtonComponent::setRecognised (bool shouldBeRecognised)
{
    recognised = shouldBeRecognised;
    applyLabelColours();
    repaint();
}

//==============================================================================
void PostureButtonComponent::mouseEnter (const juce::MouseEvent&) { repaint(); }
void PostureButtonComponent::mouseExit (const juce::MouseEvent&) { repaint(); }
void PostureButtonComponent::mouseUp (const juce::MouseEvent&) { repaint(); }

void PostureButtonComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto& mods = e.mods;

    // Shift is tested first, so shift with the right button renames too and opens no menu.
    if (mods.isShiftDown())
    {
        nameLabel.showEditor();
    }
    else if (mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Remove all posture examples of this type");
        menu.addItem (2, "Rename Posture");

        const auto chosen = SidebarMenus::show (menu);

        if (chosen == 1)
            classifier.removeExamplesOfPosture (index);
        else if (chosen == 2)
            nameLabel.showEditor();
    }
    else if (! mods.isCtrlDown() && ! mods.isAltDown())
    {
        classifier.addExampleOfPosture (index);
    }

    // The panel's handler for an added example does not reread the counts, so the button does it
    // here, whichever branch ran.
    updateExampleCount();
}

//==============================================================================
void PostureButtonComponent::paint (juce::Graphics& g)
{
    juce::Colour fill;

    // Being recognised outranks having examples when the fill is chosen.
    if (recognised)
        fill = getColourForId (ColourIds::accent);
    else if (withExamples)
        fill = getThemedColour (41, 40);
    else
        fill = getThemedColour (29, 37);

    g.setColour (fill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void PostureButtonComponent::resized()
{
    nameLabel.setBounds (5, 7, juce::jmax (0, getWidth() - 10), juce::jmax (0, getHeight() - 14));

    // The count sits in the top right corner, in a box twice as wide as it is high where the width
    // allows: a button of 107 by 30 gives top 15, side 30 and x 77.
    const auto top = getHeight() - getHeight() / 2;
    const auto side = juce::jmin (getWidth(), 2 * top);
    countLabel.setBounds (getWidth() - side, 0, side, top);

    applyLabelColours();
}

void PostureButtonComponent::applyLabelColours()
{
    nameLabel.setColour (juce::Label::textColourId, withExamples ? getThemedColour (20, 41) : getThemedColour (41, 20));
    nameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);

    // Without examples the count's text is empty, so black is seen only on the fill of a
    // recognised posture.
    countLabel.setColour (juce::Label::textColourId,
                          recognised || ! withExamples ? juce::Colours::black : getThemedColour (29, 38));
}
