/*
 * Draws a MIDI keyboard with its own key shapes and colours, and turns mouse releases into note
 * toggles. The press and drag handlers suppress the base class's playing, so mouseUpOnKey is the
 * one place where the mouse changes a note: it reads the key's state from the shared keyboard
 * state and feeds the opposite event back in. Which keys are on is held by that state alone. The
 * highlighted note is kept apart from it and affects only painting.
 */
#include "ui/music/MidiNoteSelectorComponent.h"

#include "ui/look/ThemeColours.h"

namespace
{
constexpr int selectionChannel = 1;

// The sum is done in int, so the product cannot overflow a byte, and the division truncates. For
// 185 it gives 70 * 5 / 7 = 50, hence 205; 255 stays 255.
juce::uint8 brightenChannel (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) * 5 / 7); }
juce::uint8 darkenChannel (juce::uint8 c) { return (juce::uint8) (c * 5 / 7); }
} // namespace

MidiNoteSelectorComponent::MidiNoteSelectorComponent (juce::MidiKeyboardState& state, Orientation orientation)
    : juce::MidiKeyboardComponent (state, orientation),
      keyboardState (state)
{
    lookAndFeelChanged();
}

void MidiNoteSelectorComponent::setHighlightedNote (int note)
{
    highlightedNote = note;
    resized();
    repaint();
}

juce::Colour MidiNoteSelectorComponent::brighten (juce::Colour c)
{
    return juce::Colour (brightenChannel (c.getRed()), brightenChannel (c.getGreen()), brightenChannel (c.getBlue()),
                         c.getAlpha());
}

juce::Colour MidiNoteSelectorComponent::darken (juce::Colour c)
{
    return juce::Colour (darkenChannel (c.getRed()), darkenChannel (c.getGreen()), darkenChannel (c.getBlue()),
                         c.getAlpha());
}

juce::Path MidiNoteSelectorComponent::makeKeyShape (juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The rounding is at most 4 pixels and at most half the key, so the two corners cannot
    // overlap: a key 6 wide gets 3 on each side.
    const auto cw = juce::jmin (w / 2.0f, 4.0f), ch = juce::jmin (h / 2.0f, 4.0f);
    const auto right = x + w, bottom = y + h;
    constexpr auto control = 0.45f;

    juce::Path path;
    path.startNewSubPath (x, y);
    path.lineTo (right, y);
    path.lineTo (right, bottom - ch);
    // The control points sit at 0.45 of the rounding from the true corner, so 1.8 pixels away when
    // the rounding is 4.
    path.cubicTo (right, bottom - ch * control, right - cw * control, bottom, right - cw, bottom);
    path.lineTo (x + cw, bottom);
    path.cubicTo (x + cw * control, bottom, x, bottom - ch * control, x, bottom - ch);
    path.closeSubPath();
    return path;
}

void MidiNoteSelectorComponent::lookAndFeelChanged()
{
    juce::MidiKeyboardComponent::lookAndFeelChanged();
    // drawWhiteNote paints its own fill and leaves its own gap, so the base class's white key and
    // separator colours must not show.
    setColour (whiteNoteColourId, juce::Colours::transparentBlack);
    setColour (keySeparatorLineColourId, juce::Colours::transparentBlack);
    setColour (keyDownOverlayColourId, getColourForId (::ColourIds::accent));
    setColour (upDownButtonBackgroundColourId, getThemedColour (29, 36));
    setColour (upDownButtonArrowColourId, getThemedColour (::ColourIds::black, ::ColourIds::white));
}

void MidiNoteSelectorComponent::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                               bool isDown, bool isOver, juce::Colour, juce::Colour textColour)
{
    const auto downColour = findColour (keyDownOverlayColourId);
    auto fill = juce::Colours::white;

    // The order sets the priority: the highlight hides both the held and the hover colour, and a
    // held key under the mouse is brightened twice so that it differs from one merely held.
    if (midiNoteNumber == highlightedNote)
        fill = getColourForId (::ColourIds::success);
    else if (isDown && isOver)
        fill = brighten (brighten (downColour));
    else if (isDown)
        fill = downColour;
    else if (isOver)
        fill = darken (juce::Colours::white);

    // Narrowed by half a pixel each side, so a pixel's gap separates the keys.
    g.setColour (fill);
    g.fillPath (makeKeyShape (area.withTrimmedLeft (0.5f).withWidth (area.getWidth() - 1.0f)));

    // JUCE's default text names only the C keys, so the other white keys return early below.
    const auto text = getWhiteNoteText (midiNoteNumber);

    if (text.isEmpty())
        return;

    g.setColour (textColour);
    // A key 8 wide gets text 7.2 high; from about 11.1 wide the cap of 10 applies.
    g.setFont (juce::Font (juce::jmin (getKeyWidth() * 0.9f, 10.0f), juce::Font::plain));

    switch (getOrientation())
    {
        case horizontalKeyboard:
            g.drawText (text, area.withTrimmedLeft (1.0f).withTrimmedBottom (2.0f), juce::Justification::centredBottom,
                        false);
            break;
        case verticalKeyboardFacingLeft:
            g.drawText (text, area.reduced (2.0f), juce::Justification::centredLeft, false);
            break;
        case verticalKeyboardFacingRight:
            g.drawText (text, area.reduced (2.0f), juce::Justification::centredRight, false);
            break;
        default: break;
    }
}

void MidiNoteSelectorComponent::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                               bool isDown, bool isOver, juce::Colour noteFillColour)
{
    // A held key starts from the accent colour, and hovering brightens whichever base applies by
    // one step.
    const auto base = isDown ? findColour (keyDownOverlayColourId) : noteFillColour;
    auto fill = base;

    if (midiNoteNumber == highlightedNote)
        fill = getColourForId (::ColourIds::success);
    else if (isOver)
        fill = brighten (base);

    g.setColour (fill);
    g.fillPath (makeKeyShape (area));
}

// Returning false stops the base class from switching the note on at the press.
bool MidiNoteSelectorComponent::mouseDownOnKey (int, const juce::MouseEvent&) { return false; }

// The base class would play the keys passed over, so its handler is deliberately not called.
void MidiNoteSelectorComponent::mouseDrag (const juce::MouseEvent&) {}

void MidiNoteSelectorComponent::mouseUpOnKey (int midiNoteNumber, const juce::MouseEvent&)
{
    // The range check comes first, so the state is asked only about notes 0 to 127.
    const auto isOn =
        juce::isPositiveAndBelow (midiNoteNumber, 128) && keyboardState.isNoteOn (selectionChannel, midiNoteNumber);

    const auto message = isOn ? juce::MidiMessage::noteOff (selectionChannel, midiNoteNumber, (juce::uint8) 0)
                              : juce::MidiMessage::noteOn (selectionChannel, midiNoteNumber, (juce::uint8) 127);
    // The event is applied at once, and the state's listeners are called before this returns.
    keyboardState.processNextMidiEvent (message);
}
