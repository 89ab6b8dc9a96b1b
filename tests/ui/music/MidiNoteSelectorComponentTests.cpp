/*
 * Drives an on-screen keyboard in a test window and checks two results: what its MidiKeyboardState
 * reports and which pixels it paints. Mouse events are aimed at a key, converted to window
 * coordinates and sent through the window's peer, so the selector's own mouse handling decides
 * what happens. Any change it makes goes into the shared state, which tells the recorder. Colour
 * checks render the selector afresh and sample one pixel, so they depend on the notes that are on,
 * the mouse position and the highlight left by earlier steps.
 */
#include "ui/look/WidgetTest.h"
#include "ui/music/MidiNoteSelectorComponent.h"

using namespace testing_support;

namespace
{
/** What the keyboard state told its listeners, as "on 1 64 127" and "off 1 64". */
struct StateRecorder : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        // Velocity arrives as a fraction and is recorded on the MIDI scale: 1.0f becomes 127,
        // giving "on 1 64 127".
        heard.add ("on " + juce::String (channel) + " " + juce::String (note) + " " +
                   juce::String (juce::roundToInt (velocity * 127.0f)));
    }

    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        heard.add ("off " + juce::String (channel) + " " + juce::String (note));
    }

    juce::StringArray heard;
};

class MidiNoteSelectorTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Listening starts before the selector is shown, so a note changed by showing it would be
        // recorded too.
        state.addListener (&recorder);
        show (selector, { 0, 0, 400, 70 });
    }

    void TearDown() override
    {
        // The recorder is destroyed before the state, being declared after it, so it is
        // unregistered while both exist.
        state.removeListener (&recorder);
        WidgetTest::TearDown();
    }

    /** A point where only that key lies: a black key's centre, a white key's lower part above its label. */
    juce::Point<float> keyPoint (int note)
    {
        const auto key = selector.getRectangleForKey (note);

        if (juce::MidiMessage::isMidiNoteBlack (note))
            return key.getCentre();

        return { key.getCentreX(), key.getBottom() - 16.0f };
    }

    /** A mouse event through the window's peer: with the left button held or not. */
    void mouse (juce::Point<float> at, bool buttonDown)
    {
        const auto mods =
            buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        // JUCE code may read this global instead of the event, so both must agree; it is cleared
        // below so that no button seems held in the next step.
        juce::ModifierKeys::currentModifiers = mods;
        // Each event is stamped 300 ms after the one before, so time moves forward without the
        // test waiting.
        window.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (&selector, at), mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 300);
        juce::ModifierKeys::currentModifiers = {};
    }

    void clickKey (int note)
    {
        mouse (keyPoint (note), true);
        mouse (keyPoint (note), false);
    }

    /** The colour in the middle of the key's lower part, as drawn. */
    juce::Colour keyColour (int note)
    {
        const auto image = renderComponent (selector);
        const auto at = keyPoint (note).toInt();
        return image.getPixelAt (at.x, at.y);
    }

    // Declared before the selector, which is built with it and must be destroyed first.
    juce::MidiKeyboardState state;
    StateRecorder recorder;
    MidiNoteSelectorComponent selector { state, juce::KeyboardComponentBase::horizontalKeyboard };
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (MidiNoteSelectorTest, PressingAndDraggingChangeNothingAndTheReleaseSwitchesTheKeyUnderTheMouse)
{
    // The button stays held through all three events: the first presses key 60, the others drag
    // over 62 to 64.
    mouse (keyPoint (60), true);
    mouse (keyPoint (62), true);
    mouse (keyPoint (64), true);
    EXPECT_TRUE (recorder.heard.isEmpty());

    // The mask 0xffff covers all sixteen channels, so a note switched on in the wrong channel
    // would show as well.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (state.isNoteOnForChannels (0xffff, note)) << note;

    // The button goes up over 64, so 64 is switched on and 60, where the press began, stays off.
    mouse (keyPoint (64), false);
    EXPECT_EQ (recorder.heard.joinIntoString (", "), "on 1 64 127");
    EXPECT_TRUE (state.isNoteOn (1, 64));
    EXPECT_FALSE (state.isNoteOn (1, 60));

    // 64 is already on, so its click switches it off, while 61 goes on. The recorder is not
    // cleared, so the next string also holds the first event.
    clickKey (64);
    clickKey (61);
    EXPECT_EQ (recorder.heard.joinIntoString (", "), "on 1 64 127, off 1 64, on 1 61 127");
    EXPECT_FALSE (state.isNoteOn (1, 64));
    EXPECT_TRUE (state.isNoteOn (1, 61));
}

TEST_F (MidiNoteSelectorTest, KeysTakeTheirColoursInOrderHighlightFirstThenDownAndHover)
{
    const auto amber = getColourForId (::ColourIds::accent);
    const auto green = getColourForId (::ColourIds::success);
    // Moves each channel two sevenths of the way to 255 in whole numbers. For black, 255 * 5 / 7
    // is 182 and 255 - 182 is 73, the grey expected below for the hovered key 63.
    const auto brighten = [] (juce::Colour c)
    {
        const auto f = [] (int v) { return (juce::uint8) (255 - (255 - v) * 5 / 7); };
        return juce::Colour (f (c.getRed()), f (c.getGreen()), f (c.getBlue()), c.getAlpha());
    };

    EXPECT_EQ (keyColour (60), juce::Colours::white);
    EXPECT_EQ (keyColour (61), juce::Colours::black);

    state.noteOn (1, 60, 1.0f);
    state.noteOn (1, 61, 1.0f);
    EXPECT_EQ (keyColour (60), amber);
    EXPECT_EQ (keyColour (61), amber);

    // Hovering: a white key down twice brightened, a white key up darkened to 182 grey, a black key once brightened.
    mouse (keyPoint (60), false);
    EXPECT_EQ (keyColour (60), brighten (brighten (amber)));
    mouse (keyPoint (62), false);
    EXPECT_EQ (keyColour (62), juce::Colour (182, 182, 182));
    mouse (keyPoint (61), false);
    EXPECT_EQ (keyColour (61), brighten (amber));
    mouse (keyPoint (63), false);
    EXPECT_EQ (keyColour (63), juce::Colour (73, 73, 73));

    // The highlight beats down and hover; −1 and a note out of range highlight nothing.
    mouse (keyPoint (60), false);
    // Key 60 is now on, under the mouse and highlighted at once, so green shows which of the three
    // wins.
    selector.setHighlightedNote (60);
    EXPECT_EQ (keyColour (60), green);
    selector.setHighlightedNote (61);
    EXPECT_EQ (keyColour (61), green);
    EXPECT_EQ (keyColour (60), brighten (brighten (amber)));
    saveTestImage (renderComponent (selector), "midi-note-selector");

    for (int none : { -1, 300 })
    {
        // Key 61 is still on and the mouse is over 60, so without a highlight it returns to plain
        // amber.
        selector.setHighlightedNote (none);
        EXPECT_EQ (keyColour (61), amber) << none;
    }

    // Keys are rounded below: the very corner of a white key shows the transparent background.
    const auto image = renderComponent (selector);
    const auto key = selector.getRectangleForKey (62).toNearestInt();
    EXPECT_EQ (image.getPixelAt (key.getX() + 1, key.getBottom() - 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (key.getCentreX(), key.getBottom() - 1).getAlpha(), 255);
}

TEST_F (MidiNoteSelectorTest, ThemesRecolourTheScrollButtonsAndLeaveTheKeys)
{
    using Ids = juce::KeyboardComponentBase::ColourIds;
    using KeyIds = juce::MidiKeyboardComponent::ColourIds;

    // Two passes make the second one replace colours already set by the first; colours set once
    // and kept would fail there.
    for (int theme : { 1, 0 })
    {
        useTheme (theme);
        const auto light = theme == 1;
        EXPECT_EQ (selector.findColour (Ids::upDownButtonBackgroundColourId), getColourForId (light ? 29 : 36));
        EXPECT_EQ (selector.findColour (Ids::upDownButtonArrowColourId), getColourForId (light ? 41 : 20));
        EXPECT_EQ (selector.findColour (KeyIds::keyDownOverlayColourId), getColourForId (42));
        EXPECT_TRUE (selector.findColour (KeyIds::whiteNoteColourId).isTransparent());
        EXPECT_TRUE (selector.findColour (KeyIds::keySeparatorLineColourId).isTransparent());
        // The key is white although whiteNoteColourId is transparent, so its fill does not come
        // from that colour.
        EXPECT_EQ (keyColour (64), juce::Colours::white);
    }
}
