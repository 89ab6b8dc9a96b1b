#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "ui/InspectorPanelComponent.h"

#include <array>

class Microbit;

/**
    The inspector panel "Microbit": a drawing of the board whose buttons and
    edge-connector pads light while pressed or on, and whose face shows the
    LED colour. A click on the face steps the colour through the palette and
    stores it in the device's Colour property.
*/
class MicrobitPanelComponent final : public InspectorPanelComponent,
                                     public DeviceInputMessageThreadReceiver,
                                     public juce::ValueTree::Listener
{
public:
    static constexpr int numPins = 19;
    static constexpr int paletteSize = 7;
    static constexpr float designWidth = 454.0f, designHeight = 357.0f;
    static constexpr float faceWidthShare = 0.951f, faceHeightShare = 0.677f;

    /** The LED colours a click steps through, opaque ARGB. */
    static const std::array<juce::uint32, paletteSize> palette;

    /** The edge-connector pads in the board's 454 × 357 design space; the first 19 belong to the pins. */
    static const std::array<juce::Rectangle<float>, 23> pads;

    explicit MicrobitPanelComponent (Microbit& microbit);
    ~MicrobitPanelComponent() override;

    /** The palette entry whose hue is nearest the colour's, as the cosine of the hue measures it. */
    static int nearestPaletteIndex (juce::uint32 argb);

    int getPreferredWidth() override { return 240; }
    void layoutContent (juce::Rectangle<int>) override {}
    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;

    /** A click on the board's face (the top-left 95.1 % × 67.7 % of the panel) steps the colour. */
    void mouseDown (const juce::MouseEvent& event) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void movementUpdate (const juce::Identifier&, float) override {}
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier& input, int value) override;

    juce::uint32 getLedColour() const noexcept { return ledColour; }
    int getPaletteIndex() const noexcept { return paletteIndex; }
    bool isButtonPressed (int button) const noexcept { return button == 0 ? buttonA : buttonB; }
    bool isPinOn (int pin) const noexcept { return pinStates[(size_t) pin]; }

    /** Where paintContent draws the board in the content area: the silhouette's bounds. */
    juce::Rectangle<float> getBoardBounds (juce::Rectangle<int> contentArea) const;

private:
    void applyColour (const juce::String& text);

    juce::ValueTree deviceTree;
    juce::uint32 ledColour = 0;
    int paletteIndex = 0;
    bool buttonA = false, buttonB = false;
    std::array<bool, numPins> pinStates {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrobitPanelComponent)
};
