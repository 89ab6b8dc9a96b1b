#pragma once

#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"
#include "ui/mapping/DeviceOutputComponent.h"
#include "ui/mapping/LedColourSelectorButton.h"

/*
    The kinds of device-output editor the devices attach to their feedback
    outputs. Each shows a stored value without writing it back, and writes
    only what the user changes.
*/

/** For an output without a value to set (Set Forwards): no controls, never writes. */
class EmptyDeviceOutputComponent : public DeviceOutputComponent
{
public:
    EmptyDeviceOutputComponent() = default;
    void displayOutputValue (juce::var) override {}
};

/**
    One slider over the framework's default range, widened to show a stored
    value beyond it; the value is the slider's number.
*/
class GenericDeviceOutputComponent : public DeviceOutputComponent,
                                     public juce::Slider::Listener
{
public:
    GenericDeviceOutputComponent();
    ~GenericDeviceOutputComponent() override;

    void displayOutputValue (juce::var value) override;
    void sliderValueChanged (juce::Slider*) override;
    void resized() override;

    juce::Slider& getSlider() noexcept { return slider; }

private:
    juce::Slider slider;
    const juce::Range<double> ownRange;
};

/** A chooser of named choices; the value is the chosen position, from 0. */
class MultipleChoiceMenuDeviceOutputComponent : public DeviceOutputComponent,
                                                public juce::ComboBox::Listener
{
public:
    MultipleChoiceMenuDeviceOutputComponent (juce::StringArray choices, juce::String labelText);
    ~MultipleChoiceMenuDeviceOutputComponent() override;

    void displayOutputValue (juce::var value) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void resized() override;

    juce::ComboBox& getChooser() noexcept { return chooser; }
    PanelLabel& getLabel() noexcept { return label; }

private:
    PanelLabel label;
    juce::ComboBox chooser;
};

/**
    Where the colour editors let the user pick: a colour selector without
    alpha in a call-out box at the editor, which owns it and deletes it when
    dismissed. The editor remembers the selector only to tell its changes.
*/
class ColourPickingDeviceOutputComponent : public DeviceOutputComponent,
                                           public juce::Button::Listener,
                                           public juce::ChangeListener
{
public:
    ~ColourPickingDeviceOutputComponent() override;

    /** The colour selector opened last, while its call-out box is open. */
    juce::ColourSelector* getOpenSelector() const noexcept { return lastSelector.getComponent(); }

protected:
    ColourPickingDeviceOutputComponent() = default;

    /** Opens a selector on the colour and remembers it; later changes of it come to changeListenerCallback. */
    juce::ColourSelector* openSelector (juce::Colour colour);

    /** Stops listening to the selectors still open: called before the controls go. */
    void forgetSelectors();

    juce::Component::SafePointer<juce::ColourSelector> lastSelector;

private:
    juce::Array<juce::Component::SafePointer<juce::ColourSelector>> openedSelectors;
};

/** One colour, stored as lower-case hexadecimal ARGB text ("ffff0000"). */
class ColourSelectorDeviceOutputComponent : public ColourPickingDeviceOutputComponent
{
public:
    ColourSelectorDeviceOutputComponent();
    ~ColourSelectorDeviceOutputComponent() override;

    void displayOutputValue (juce::var value) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

    LedColourSelectorButton& getButton() noexcept { return button; }
    juce::Colour getColour() const noexcept { return colour; }

private:
    juce::Colour colour { 0xffffff00 };
    LedColourSelectorButton button;
    PanelLabel label;
};

/**
    A colour with one number (a fade time, a rate), stored as the engine's
    colour-with-parameter block. A stored number beyond the slider's range
    widens it, so that the slider shows what the glove is sent.
*/
class ColourSelectorWithParameterDeviceOutputComponent : public ColourPickingDeviceOutputComponent
{
public:
    ColourSelectorWithParameterDeviceOutputComponent (const juce::String& parameterName, double minimum,
                                                      double maximum);
    ~ColourSelectorWithParameterDeviceOutputComponent() override;

    void displayOutputValue (juce::var value) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

    LedColourSelectorButton& getButton() noexcept { return button; }
    juce::Slider& getSlider() noexcept { return slider; }
    PanelLabel& getParameterLabel() noexcept { return parameterLabel; }
    juce::Colour getColour() const noexcept { return colour; }

private:
    void write();

    juce::Colour colour { 0xffffff00 };
    float parameter = 0.0f;
    const juce::Range<double> ownRange;
    LedColourSelectorButton button;
    juce::Slider slider;
    PanelLabel colourLabel, parameterLabel;
};

/** Two colours with the input values they belong to, stored as the engine's gradient block. */
class ColourGradientDeviceOutputComponent : public ColourPickingDeviceOutputComponent,
                                            public juce::Value::Listener
{
public:
    ColourGradientDeviceOutputComponent();
    ~ColourGradientDeviceOutputComponent() override;

    void displayOutputValue (juce::var value) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueChanged (juce::Value&) override;
    void resized() override;

    LedColourSelectorButton& getButton (int which) noexcept { return which == 1 ? button1 : button2; }
    FloatNumberBox& getBox (int which) noexcept { return which == 1 ? box1 : box2; }
    PanelLabel& getColourLabel (int which) noexcept { return which == 1 ? colour1Label : colour2Label; }
    PanelLabel& getValueLabel (int which) noexcept { return which == 1 ? value1Label : value2Label; }

private:
    void write();

    juce::Colour colour1 { 0xffffffff }, colour2 { 0xff000000 };
    float value1 = 1.0f, value2 = 127.0f;
    juce::Component::SafePointer<juce::ColourSelector> selector1, selector2;
    LedColourSelectorButton button1, button2;
    FloatNumberBox box1, box2;
    PanelLabel value1Label, value2Label, colour1Label, colour2Label;
};
