/*
 * Draws a round light from one integer, state, and animates it while that integer says connecting.
 * A change arrives in valueChanged, which starts or stops the timer and asks for a repaint; the
 * timer advances angle, which paintButton reads on its connecting path alone. A click runs the
 * usual button handling before the owner's callback.
 */
#include "ui/look/ConnectionStateButton.h"

#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

ConnectionStateButton::ConnectionStateButton (const Engine& engineToUse)
    : juce::Button ("ConnectionStateButton"),
      engine (engineToUse)
{
    // Set before listening starts, so this first value causes no callback.
    state = (int) disconnected;
    state.addListener (this);
}

ConnectionStateButton::~ConnectionStateButton()
{
    stopTimer();
    state.removeListener (this);
}

void ConnectionStateButton::valueChanged (juce::Value& changed)
{
    // The timer follows state as it is now. Stopping leaves angle alone, so the next connecting
    // phase turns on from where the last one ended.
    if ((int) state.getValue() == connecting)
        startTimer (rotationIntervalMs);
    else
        stopTimer();

    if (changed.refersToSameSourceAs (state))
        repaint();
}

void ConnectionStateButton::timerCallback()
{
    angle += rotationStepDegrees;

    // 350 + 10 reaches 360 and wraps to 0, so a turn takes 36 steps.
    if (angle >= 360.0f)
        angle = 0.0f;

    repaint();
}

void ConnectionStateButton::clicked (const juce::ModifierKeys& modifiers)
{
    juce::Button::clicked (modifiers);

    if (onClickWithModifiers != nullptr)
        onClickWithModifiers (modifiers);
}

void ConnectionStateButton::paintButton (juce::Graphics& g, bool, bool)
{
    struct Look
    {
        int background; // a colour id, or -1 for none
        const char* icon;
    };

    const auto current = (int) state.getValue();
    Look look;

    switch (current)
    {
        case disconnected: look = { ColourIds::error, "link_off_24px" }; break;
        case connectedWireless: look = { ColourIds::success, "link_24px" }; break;
        case connectedUsb: look = { ColourIds::success, "usb_24px" }; break;
        case connecting: look = { -1, "radar_24px" }; break;
        case seen: look = { ColourIds::accent, "visibility_24px" }; break;
        default: return; // a state this button does not know draws nothing
    }

    const auto width = (float) getWidth(), height = (float) getHeight();

    if (look.background >= 0)
    {
        g.setColour (getColourForId (look.background));
        g.fillEllipse (0.0f, 0.0f, width, height);
    }

    if (current == connecting)
    {
        if (auto icon = ondo::Icons::find (engine, look.icon, getColourForId (ColourIds::accent)))
        {
            // A square as tall as the button, centred across it: 60 by 40 gives x = 10, turning
            // about (30, 20). The saved state takes the rotation off again at the end of this
            // block.
            const juce::Rectangle<float> square ((width - height) / 2.0f, 0.0f, height, height);
            juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::rotation (juce::degreesToRadians (angle), square.getCentreX(),
                                                             square.getCentreY()));
            icon->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
        }

        return;
    }

    if (auto icon = ondo::Icons::find (engine, look.icon, getThemedColour (ColourIds::black, 33)))
    {
        // A 40 by 40 button gets an icon of 28 with 6 free on each side.
        const auto edge = 0.7f * height;
        icon->drawWithin (g, { (width - edge) / 2.0f, (height - edge) / 2.0f, edge, edge },
                          juce::RectanglePlacement::centred, 1.0f);
    }
}
