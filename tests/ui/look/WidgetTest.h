#pragma once

#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/TemporaryFolder.h"
#include "ui/UserInterface.h"
#include "ui/look/Icons.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

#include <algorithm>

/** How far the pixel nearest to the colour is from it: the largest difference of a channel, alpha included. */
inline int distanceToNearestPixel (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int nearest = 255;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            nearest = juce::jmin (
                nearest,
                std::max ({ std::abs (p.getRed() - colour.getRed()), std::abs (p.getGreen() - colour.getGreen()),
                            std::abs (p.getBlue() - colour.getBlue()), std::abs (p.getAlpha() - colour.getAlpha()) }));
        }

    return nearest;
}

/**
    A window on the (virtual) screen to put widgets in and drive them as a
    person would: mouse clicks through the window's peer, typing into the
    focused editor, and focus moving away to another field. The icon cache
    finds "square" (a full 24 × 24 square, recoloured like any icon) and the
    installed icons.
*/
class WidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        testing_support::writeSquareIcon (icons.get(), "square");

        userInterface.find<ondo::Icons>()->addIconFolder (icons.get().getFullPathName());

        elsewhere.setWantsKeyboardFocus (true);
        window.addAndMakeVisible (elsewhere);
        window.setBounds (0, 0, 400, 300);
        elsewhere.setBounds (0, 280, 400, 20);
        window.addToDesktop (0);
        window.setVisible (true);
        testing_support::runMessageLoopUntil ([this] { return window.getPeer() != nullptr; });
    }

    void TearDown() override
    {
        dismissCallouts();
        window.removeFromDesktop();
        setThemeIndex (0);
        lookAndFeel.applyThemeColours();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Puts the widget into the window at those bounds. */
    template <typename ComponentType>
    ComponentType& show (ComponentType& widget, juce::Rectangle<int> bounds)
    {
        window.addAndMakeVisible (widget);
        widget.setBounds (bounds);
        return widget;
    }

    /** Switches the theme as the program does, without the settings store. */
    void useTheme (int index)
    {
        setThemeIndex (index);
        lookAndFeel.applyThemeColours();
        window.sendLookAndFeelChange();
    }

    /** A left click (or one with those modifiers) at a point of the component, through the window. */
    void click (juce::Component& component, juce::Point<int> where, juce::ModifierKeys modifiers = {})
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = window.getLocalPoint (&component, where).toFloat();
        const auto time = juce::Time::currentTimeMillis() + 1000 * clicks++; // never a double click
        const auto send = [&] (juce::ModifierKeys mods, juce::int64 when)
        {
            // Keys held during a click reach its event through the global state, as the window system sets it.
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    when);
        };

        send (modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), time);
        send (modifiers.withoutMouseButtons(), time + 10);
        juce::ModifierKeys::currentModifiers = {};
        moveMouseAway (time + 20);
    }

    /** Leaves the mouse over the empty corner of the window, so that nothing shows as hovered. */
    void moveMouseAway (juce::int64 time = juce::Time::currentTimeMillis())
    {
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    { (float) window.getWidth() - 1.0f, (float) window.getHeight() - 1.0f }, {},
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time);
    }

    void click (juce::Component& component) { click (component, component.getLocalBounds().getCentre()); }

    /** Two left clicks in quick succession at the centre of the component, through the window: a double-click. */
    void doubleClick (juce::Component& component)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = window.getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
        auto time = juce::Time::currentTimeMillis() + 1000 * clicks++; // apart from any click before

        for (int press = 0; press < 2; ++press, time += 100)
            for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            {
                juce::ModifierKeys::currentModifiers = mods;
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation,
                                        time + (mods.isAnyMouseButtonDown() ? 0 : 20));
            }

        juce::ModifierKeys::currentModifiers = {};
    }

    /** Presses the keys through the window, as the keyboard does: each to whatever has the keyboard focus. */
    void pressKeys (const juce::Array<juce::KeyPress>& keys)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        for (const auto& key : keys)
            peer->handleKeyPress (key);
    }

    /** The key presses that type the text. */
    static juce::Array<juce::KeyPress> keysOf (const juce::String& text)
    {
        juce::Array<juce::KeyPress> keys;

        for (auto c : text)
            keys.add (juce::KeyPress (0, {}, c));

        return keys;
    }

    /** Clicks the label open and types the text, key by key, into its editor; the editor stays open. */
    void typeInto (juce::Label& label, const juce::String& text)
    {
        click (label);
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << "the label opens an editor on a click";
        ASSERT_TRUE (editor->hasKeyboardFocus (true)) << "typing goes to the editor";
        editor->selectAll();
        editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));

        for (auto c : text)
            editor->keyPressed (juce::KeyPress (0, {}, c));
    }

    /** Ends an edit by clicking another field, as a person leaving the box does. */
    void moveFocusAway() { click (elsewhere); }

    /** Types the text and presses Return, which the editor reports through the message loop. */
    void enter (juce::Label& label, const juce::String& text)
    {
        typeInto (label, text);

        if (auto* editor = label.getCurrentTextEditor())
            editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        testing_support::runMessageLoopUntil ([&] { return ! label.isBeingEdited(); }, 2000);
    }

    /** The open error callouts. */
    static juce::Array<juce::CallOutBox*> findCallouts() { return testing_support::findOpenCallOutBoxes(); }

    /** The message of the one open callout, or "" when none is open; the callout is then closed. */
    static juce::String takeCalloutMessage()
    {
        const auto boxes = findCallouts();

        if (boxes.size() != 1)
        {
            dismissCallouts();
            return boxes.isEmpty() ? juce::String() : "(" + juce::String (boxes.size()) + " callouts)";
        }

        auto* text = testing_support::findChild<juce::Label> (*boxes.getFirst());
        const auto message = text != nullptr ? text->getText() : juce::String ("(no text)");
        dismissCallouts();
        return message;
    }

    static void dismissCallouts()
    {
        for (auto* box : findCallouts())
            box->dismiss();

        testing_support::runMessageLoopUntil ([] { return findCallouts().isEmpty(); }, 2000);
    }

    KorvelLookAndFeel lookAndFeel;
    KorvelEngine engine; // whose user interface draws the widgets' icons
    UserInterface userInterface { engine };
    testing_support::TemporaryFolder icons;
    juce::Component window, elsewhere;
    int clicks = 0;
};
