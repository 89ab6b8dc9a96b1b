/*
 * Turns stored feedback values into controls and the user's changes back into stored values, for a
 * plain number, a choice, a colour, a colour with a parameter and a two-colour gradient.
 * displayOutputValue decodes the value into fields and controls without writing; a control's
 * callback updates its field and passes the encoded result to setOutputValue. Editors holding
 * several parts encode all of them on each write, so their fields must be current first. Colours
 * are picked in call-out boxes that may outlive the editor, so the colour editors call
 * forgetSelectors when they are destroyed.
 */
#include "ui/mapping/DeviceOutputEditors.h"

#include "devices/FeedbackValues.h"
#include "ui/ApplicationCommands.h"
#include "ui/look/ThemeColours.h"

#include <cmath>

namespace
{
ArgbColour toArgb (juce::Colour colour) { return ArgbColour (colour.getARGB()); }

/**
    Shows a stored value without writing it back. A value beyond the slider's
    own range widens the range to take it, so that the slider shows what the
    device is sent; a value within it brings the own range back.
*/
void showOnSlider (juce::Slider& slider, juce::Range<double> ownRange, double value)
{
    // With an own range of 0 to 1, a stored 3 widens the slider to 0 to 3, and a later 0.5
    // restores 0 to 1. Infinite or NaN values are kept out of the range.
    const auto range = std::isfinite (value) ? ownRange.getUnionWith (value) : ownRange;
    // The range must be set before the value, or the slider would clip the value to its previous
    // range.
    slider.setRange (range, slider.getInterval());
    slider.setValue (value, juce::dontSendNotification);
}
} // namespace

//==============================================================================
GenericDeviceOutputComponent::GenericDeviceOutputComponent() : ownRange (slider.getRange())
{
    // ownRange has been read from the slider in the initialiser list, so the slider must be
    // declared before ownRange in the class.
    addAndMakeVisible (slider);
    slider.addListener (this);
}

GenericDeviceOutputComponent::~GenericDeviceOutputComponent() { slider.removeListener (this); }

void GenericDeviceOutputComponent::displayOutputValue (juce::var value)
{
    showOnSlider (slider, ownRange, (double) value);
}

// Showing a stored value does not come through here, because showOnSlider suppresses the
// notification; otherwise displaying a node would write to it.
void GenericDeviceOutputComponent::sliderValueChanged (juce::Slider*) { setOutputValue (slider.getValue()); }

void GenericDeviceOutputComponent::resized() { slider.setBounds (10, 10, 300, 20); }

//==============================================================================
MultipleChoiceMenuDeviceOutputComponent::MultipleChoiceMenuDeviceOutputComponent (juce::StringArray choices,
                                                                                  juce::String labelText)
{
    label.setText (labelText, juce::dontSendNotification);
    addAndMakeVisible (label);
    // Item ids start at 1 because a ComboBox reserves 0 for no selection. The stored value is the
    // position counted from 0, so the first choice has id 1 and is stored as 0.
    chooser.addItemList (choices, 1);
    addAndMakeVisible (chooser);
    chooser.addListener (this);
}

MultipleChoiceMenuDeviceOutputComponent::~MultipleChoiceMenuDeviceOutputComponent() { chooser.removeListener (this); }

void MultipleChoiceMenuDeviceOutputComponent::displayOutputValue (juce::var value)
{
    const auto position = (int) value;

    // With three choices, a stored 2 selects the last one, while 3 or -1 clears the selection and
    // leaves the node's value alone.
    if (juce::isPositiveAndBelow (position, chooser.getNumItems()))
        chooser.setSelectedItemIndex (position, juce::dontSendNotification);
    else
        chooser.setSelectedId (0, juce::dontSendNotification);
}

void MultipleChoiceMenuDeviceOutputComponent::comboBoxChanged (juce::ComboBox* changed)
{
    // An index of -1 means that no item is selected, and it is not stored.
    if (changed == &chooser && chooser.getSelectedItemIndex() >= 0)
        setOutputValue (chooser.getSelectedItemIndex());
}

void MultipleChoiceMenuDeviceOutputComponent::resized()
{
    label.setBounds (0, 0, 100, 20);
    chooser.setBounds (110, 0, 150, 20);
}

//==============================================================================
ColourPickingDeviceOutputComponent::~ColourPickingDeviceOutputComponent() { forgetSelectors(); }

// Opens a colour selector in a call-out box and returns a pointer that does not own it. The box
// owns the selector and deletes it on closing, so callers must keep the result in a pointer that
// turns null with it.
juce::ColourSelector* ColourPickingDeviceOutputComponent::openSelector (juce::Colour colour)
{
    auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop |
                                                            juce::ColourSelector::editableColour |
                                                            juce::ColourSelector::showColourspace);
    selector->setName ("background");
    // The starting colour is set silently and before this editor listens, so opening a selector
    // writes nothing.
    selector->setCurrentColour (colour, juce::dontSendNotification);
    selector->setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
    selector->setSize (300, 400);
    selector->addChangeListener (this);

    // Entries whose selector has been deleted have become null and are dropped here, so the list
    // does not grow with each opening.
    openedSelectors.removeIf ([] (auto& open) { return open == nullptr; });

    // The plain pointer has to be taken before the move below empties the unique_ptr.
    auto* opened = selector.get();
    lastSelector = opened;
    openedSelectors.add (opened);
    // Without a parent component the box is placed on the desktop, which is why the area is given
    // in screen coordinates.
    ApplicationCommands::passKeysTo (
        juce::CallOutBox::launchAsynchronously (std::move (selector), getScreenBounds(), nullptr));
    return opened;
}

// Stops listening to every selector still open, so that none calls back into a destroyed editor. A
// second call finds an empty list and does nothing, so the derived destructors can call it ahead
// of the base destructor.
void ColourPickingDeviceOutputComponent::forgetSelectors()
{
    for (auto& selector : openedSelectors)
        if (selector != nullptr)
            selector->removeChangeListener (this);

    openedSelectors.clear();
    lastSelector = nullptr;
}

//==============================================================================
ColourSelectorDeviceOutputComponent::ColourSelectorDeviceOutputComponent()
{
    addAndMakeVisible (button);
    button.addListener (this);
    label.setText ("Colour", juce::dontSendNotification);
    addAndMakeVisible (label);
}

ColourSelectorDeviceOutputComponent::~ColourSelectorDeviceOutputComponent()
{
    // Detaching here, before the base destructor does it, ends the callbacks while this class's
    // own members still exist.
    forgetSelectors();
    button.removeListener (this);
}

void ColourSelectorDeviceOutputComponent::displayOutputValue (juce::var value)
{
    // The value's text is read as hexadecimal ARGB: "ffff0000" gives opaque red.
    colour = juce::Colour ((juce::uint32) value.toString().getHexValue32());
    // resized also puts the colour on the button, so calling it refreshes the display.
    resized();
}

void ColourSelectorDeviceOutputComponent::resized()
{
    button.setColour (juce::TextButton::buttonColourId, colour);
    label.setBounds (0, 0, 60, 20);
    button.setBounds (110, 0, 150, 20);
}

void ColourSelectorDeviceOutputComponent::buttonClicked (juce::Button*) { openSelector (colour); }

void ColourSelectorDeviceOutputComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the selector opened last may change the colour. An earlier one that is still open is
    // listened to, but its changes are ignored.
    if (lastSelector == nullptr || source != lastSelector.getComponent())
        return;

    // The alpha is forced to full, so the stored colour is opaque whatever was entered in the
    // selector.
    colour = lastSelector->getCurrentColour().withAlpha ((juce::uint8) 255);
    button.setColour (juce::TextButton::buttonColourId, colour);
    setOutputValue (encodeColour (toArgb (colour)));
    repaint();
}

//==============================================================================
ColourSelectorWithParameterDeviceOutputComponent::ColourSelectorWithParameterDeviceOutputComponent (
    const juce::String& parameterName, double minimum, double maximum)
    : ownRange (minimum, maximum)
{
    addAndMakeVisible (button);
    button.addListener (this);
    colourLabel.setText ("Colour", juce::dontSendNotification);
    addAndMakeVisible (colourLabel);
    parameterLabel.setText (parameterName, juce::dontSendNotification);
    addAndMakeVisible (parameterLabel);

    // An interval of 0 lets the slider take any value within the range, although it displays two
    // decimals.
    slider.setRange (ownRange, 0.0);
    slider.setNumDecimalPlacesToDisplay (2);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 20);
    addAndMakeVisible (slider);

    // The callback is attached after the slider has been set up, so the setup itself writes
    // nothing.
    slider.onValueChange = [this]
    {
        parameter = (float) slider.getValue();
        write();
    };
}

ColourSelectorWithParameterDeviceOutputComponent::~ColourSelectorWithParameterDeviceOutputComponent()
{
    forgetSelectors();
    button.removeListener (this);
}

void ColourSelectorWithParameterDeviceOutputComponent::displayOutputValue (juce::var value)
{
    const auto decoded = decodeColourWithParameter (value);
    colour = toColour (decoded.colour);
    // The parameter is kept beside the colour because a later colour pick has to write both;
    // without it, picking a colour would lose the stored parameter.
    parameter = decoded.parameter;

    showOnSlider (slider, ownRange, parameter);
    resized();
}

void ColourSelectorWithParameterDeviceOutputComponent::resized()
{
    colourLabel.setBounds (0, 0, 100, 20);
    parameterLabel.setBounds (0, 25, 100, 20);
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setBounds (110, 0, 150, 20);
    slider.setBounds (110, 25, 150, 20);
}

void ColourSelectorWithParameterDeviceOutputComponent::buttonClicked (juce::Button*) { openSelector (colour); }

void ColourSelectorWithParameterDeviceOutputComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (lastSelector == nullptr || source != lastSelector.getComponent())
        return;

    colour = lastSelector->getCurrentColour().withAlpha ((juce::uint8) 255);
    button.setColour (juce::TextButton::buttonColourId, colour);
    write();
    repaint();
}

// Colour and parameter share one stored value, so a change to either rewrites both.
void ColourSelectorWithParameterDeviceOutputComponent::write()
{
    setOutputValue (encodeColourWithParameter (toArgb (colour), parameter));
}

//==============================================================================
ColourGradientDeviceOutputComponent::ColourGradientDeviceOutputComponent()
{
    addAndMakeVisible (button1);
    addAndMakeVisible (button2);
    box1.setValue (1.0f);
    box2.setValue (0.0f);
    addAndMakeVisible (box1);
    addAndMakeVisible (box2);

    for (auto* label : { &value1Label, &value2Label })
    {
        label->setText ("Value", juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (label);
    }

    colour1Label.setText ("Colour 1", juce::dontSendNotification);
    addAndMakeVisible (colour1Label);
    colour2Label.setText ("Colour 2", juce::dontSendNotification);
    addAndMakeVisible (colour2Label);

    // Listeners are added once the controls have their starting contents. The boxes are followed
    // through their Value objects rather than as components.
    button1.addListener (this);
    button2.addListener (this);
    box1.value.addListener (this);
    box2.value.addListener (this);
}

ColourGradientDeviceOutputComponent::~ColourGradientDeviceOutputComponent()
{
    forgetSelectors();
    box1.value.removeListener (this);
    box2.value.removeListener (this);
    button1.removeListener (this);
    button2.removeListener (this);
}

// The fields must be filled before resized copies the bounds into the boxes: valueChanged compares
// what the boxes report with value1 and value2, and a stale field would make a mere display write
// to the node.
void ColourGradientDeviceOutputComponent::displayOutputValue (juce::var value)
{
    const auto decoded = decodeColourGradient (value);
    colour1 = toColour (decoded.colour1);
    colour2 = toColour (decoded.colour2);
    value1 = decoded.bound1;
    value2 = decoded.bound2;
    resized();
}

void ColourGradientDeviceOutputComponent::resized()
{
    // The boxes tell this editor of the numbers set here too; valueChanged writes only numbers that differ.
    box1.setValue (value1);
    box2.setValue (value2);
    button1.setColour (juce::TextButton::buttonColourId, colour1);
    button2.setColour (juce::TextButton::buttonColourId, colour2);

    // Each size is capped by the space left, so nothing becomes negative in a small editor. At 320
    // by 50, the buttons span x 110 to 160, the value labels 160 to 210 and the boxes 210 to 260,
    // with the second row at y 29. At a width of 130, r is 70, so the buttons shrink to 20 and the
    // value labels and boxes to 0.
    const auto w = getWidth(), h = getHeight();
    const auto a = juce::jmin (w, 60);
    const auto r = juce::jmin (w - a, 100);
    const auto c = juce::jmin (r, 50);
    const auto e = juce::jmin (w - a - r, 50);
    const auto rowHeight = juce::jmin (h, 20);
    const auto gap5 = juce::jmin (h - rowHeight, 5);
    const auto gap9 = juce::jmin (h - rowHeight, 9);
    const auto boxWidth = juce::jmin (w - a - r - e, 50);
    const auto secondY = rowHeight + gap9;
    const auto secondHeight = juce::jmin (h - rowHeight - gap9, 20);

    colour1Label.setBounds (0, 0, a, rowHeight);
    colour2Label.setBounds (0, rowHeight + gap5, a, juce::jmin (h - rowHeight - gap5, 20));
    button1.setBounds (a + c, 0, r - c, rowHeight);
    value1Label.setBounds (a + r, 0, e, rowHeight);
    box1.setBounds (a + r + e, 0, boxWidth, rowHeight);
    button2.setBounds (a + c, secondY, r - c, secondHeight);
    value2Label.setBounds (a + r, secondY, e, secondHeight);
    box2.setBounds (a + r + e, secondY, boxWidth, secondHeight);
}

// Each colour remembers its own selector, so a later change can be matched to the colour it was
// opened for, even with both selectors open.
void ColourGradientDeviceOutputComponent::buttonClicked (juce::Button* clicked)
{
    if (clicked == &button1)
        selector1 = openSelector (colour1);
    else if (clicked == &button2)
        selector2 = openSelector (colour2);
}

void ColourGradientDeviceOutputComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    // The null test comes first because the selector may have been deleted with its box.
    if (selector1 != nullptr && source == selector1.getComponent())
    {
        colour1 = selector1->getCurrentColour().withAlpha ((juce::uint8) 255);
        button1.setColour (juce::TextButton::buttonColourId, colour1);
    }
    else if (selector2 != nullptr && source == selector2.getComponent())
    {
        colour2 = selector2->getCurrentColour().withAlpha ((juce::uint8) 255);
        button2.setColour (juce::TextButton::buttonColourId, colour2);
    }
    else
    {
        // A selector since replaced by a newer one for the same colour ends here and changes
        // nothing.
        return;
    }

    write();
    repaint();
}

// Tells the user's edits from echoes of resized by comparing numbers. With value1 at 0.25, a
// report of 0.25 from box1 fails both tests and returns, while 0.5 is taken into value1 and
// written.
void ColourGradientDeviceOutputComponent::valueChanged (juce::Value& changed)
{
    const auto number = (float) (double) changed.getValue();

    if (changed.refersToSameSourceAs (box1.value) && number != value1)
        value1 = number;
    else if (changed.refersToSameSourceAs (box2.value) && number != value2)
        value2 = number;
    else
        return; // a number this editor set itself, showing a node

    write();
}

// One stored value holds the whole gradient, so each edit encodes both colours and both bounds
// again.
void ColourGradientDeviceOutputComponent::write()
{
    setOutputValue (encodeColourGradient (toArgb (colour1), toArgb (colour2), value1, value2));
}
