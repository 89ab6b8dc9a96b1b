/*
 * Draws the program's widgets in the colours of the current theme and switches that theme while
 * the program runs. Colours reach the painting code by two routes: applyThemeColours stores a
 * table in the look-and-feel, which drawing methods read back with findColour, so that a
 * component's own colour wins, while button styles and a few backgrounds are asked for directly at
 * each paint. The stored table goes stale when the theme index changes, so setTheme sets the
 * index, refills the table and then notifies and repaints every desktop window. toggleTheme finds
 * the objects setTheme needs and flips the index.
 */
#include "ui/look/KorvelLookAndFeel.h"

#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/SettingsInterface.h"
#include "ui/look/EmbeddedFonts.h"
#include "ui/look/ErrorCallout.h"
#include "ui/look/Icons.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"

namespace
{
// Corner radius in pixels, shared by buttons, text editors, combo boxes and labels so that their
// shapes match.
constexpr float smallCorner = 2.0f;

// A function rather than a constant, because the answer has to be asked for again after a theme
// change.
juce::Colour textColour() { return getThemedColour (ColourIds::black, ColourIds::white); }

juce::Colour accent() { return getColourForId (ColourIds::accent); }

juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// The rectangle that editors and labels fill and outline: inset by half a pixel so the outline falls on pixels.
juce::Rectangle<float> insetBox (int width, int height)
{
    // For a width of 100 the box runs from 0.5 to 99.5, so a one-pixel stroke centred on its edge
    // covers whole pixels 0 and 99 instead of blurring over two. The lower limit of zero keeps an
    // empty component from giving a negative size.
    return { 0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1) };
}
} // namespace

// The four faces are loaded once here and shared by every later getTypefaceForFont call. The
// colour table is filled before the constructor returns, so the first paint already finds it.
KorvelLookAndFeel::KorvelLookAndFeel()
    : regular (makeTypeface (BinaryData::Inter_18ptRegular_ttf, BinaryData::Inter_18ptRegular_ttfSize)),
      bold (makeTypeface (BinaryData::Inter_18ptBold_ttf, BinaryData::Inter_18ptBold_ttfSize)),
      italic (makeTypeface (BinaryData::Inter_18ptItalic_ttf, BinaryData::Inter_18ptItalic_ttfSize)),
      boldItalic (makeTypeface (BinaryData::Inter_18ptBoldItalic_ttf, BinaryData::Inter_18ptBoldItalic_ttfSize))
{
    applyThemeColours();
}

// Stores colours as they are at the time of the call, so it has to run again after each change of
// the theme index. Running it repeatedly is harmless, since setColour replaces the value held for
// an id.
void KorvelLookAndFeel::applyThemeColours()
{
    using namespace juce;

    const auto text = textColour();
    const auto transparent = Colours::transparentBlack;

    // Entries written as plain white or transparent stay the same in every theme; the others are
    // fetched anew on each call. A new themed colour belongs in this list if drawing code is to
    // read it through findColour.
    const std::initializer_list<std::pair<int, Colour>> colours {
        { TextButton::buttonColourId, getThemedColour (29, 37) },
        { TextButton::buttonOnColourId, accent() },
        { TextButton::textColourOffId, text },
        { TextButton::textColourOnId, text },
        { AlertWindow::backgroundColourId, getThemedColour (27, 34) },
        { AlertWindow::textColourId, text },
        { ListBox::backgroundColourId, transparent },
        { ListBox::textColourId, Colours::white },
        { Label::textColourId, text },
        { Label::textWhenEditingColourId, Colours::black },
        { Label::outlineWhenEditingColourId, accent() },
        { Label::backgroundWhenEditingColourId, transparent },
        { ComboBox::textColourId, text },
        { ComboBox::outlineColourId, text },
        { ComboBox::arrowColourId, text },
        { ScrollBar::thumbColourId, getThemedColour (23, 38) },
        { Slider::thumbColourId, accent() },
        { Slider::textBoxBackgroundColourId, transparent },
        { Slider::textBoxOutlineColourId, text },
        { Slider::textBoxTextColourId, text },
        { Slider::textBoxHighlightColourId, accent() },
        { Slider::backgroundColourId, getThemedColour (22, 36) },
        { Slider::rotarySliderFillColourId, accent() },
        { PropertyComponent::labelTextColourId, Colours::white },
        { PropertyComponent::backgroundColourId, transparent },
        { TooltipWindow::backgroundColourId, transparent },
        { TooltipWindow::textColourId, text },
        { TextEditor::backgroundColourId, getThemedColour (29, 37) },
        { TextEditor::outlineColourId, getThemedColour (35, 28) },
        { TextEditor::focusedOutlineColourId, accent() },
        { TextEditor::textColourId, text },
        { TextEditor::highlightColourId, accent() },
        { TextEditor::shadowColourId, transparent },
        { TableHeaderComponent::textColourId, text },
        { TableHeaderComponent::highlightColourId, Colours::white.withAlpha ((uint8) 0x1a) },
        { PopupMenu::highlightedBackgroundColourId, getThemedColour (28, 35) },
        { PopupMenu::textColourId, text },
        { PopupMenu::highlightedTextColourId, text },
        { PopupMenu::headerTextColourId, text },
    };

    // These are defaults: a colour set on a component itself takes precedence when findColour
    // looks it up.
    for (auto& [id, colour] : colours)
        setColour (id, colour);
}

//==============================================================================
bool KorvelLookAndFeel::areScrollbarButtonsVisible() { return false; }

// The thumb is a pill inset by a quarter of the bar's thickness on all sides. A vertical bar 8
// pixels wide with a thumb size of 40 gets an inset of 2 and a pill 4 wide and 36 long, with a
// corner radius of 2. No track is painted behind it.
void KorvelLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                       bool isMouseOver, bool isMouseDown)
{
    // With no thumb to show, the length computed below would turn negative.
    if (thumbSize <= 0)
        return;

    const auto thickness = (float) (isScrollbarVertical ? width : height);
    const auto inset = thickness * 0.25f;
    const auto across = thickness - 2.0f * inset;
    const auto along = (float) thumbSize - 2.0f * inset;

    const auto thumb =
        isScrollbarVertical
            ? juce::Rectangle<float> ((float) x + inset, (float) thumbStartPosition + inset, across, along)
            : juce::Rectangle<float> ((float) thumbStartPosition + inset, (float) y + inset, along, across);

    const auto active = isMouseOver || isMouseDown;
    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);

    // Doubling the alpha makes the thumb more solid under the mouse. The cap matters because the
    // result is narrowed to eight bits: 200 doubled is 400, which would wrap to 144 and make the
    // thumb fainter.
    if (active)
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, colour.getAlpha() * 2));

    g.setColour (colour);
    g.fillRoundedRectangle (thumb, across / 2.0f);
    g.setColour (colour.contrasting (active ? 0.2f : 0.1f));
    g.drawRoundedRectangle (thumb, across / 2.0f, 1.0f);
}

//==============================================================================
juce::Typeface::Ptr KorvelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Whatever family is asked for, the program draws in Inter.
    if (font.isBold())
        return font.isItalic() ? boldItalic : bold;

    return font.isItalic() ? italic : regular;
}

//==============================================================================
void KorvelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The colour passed in by the framework is ignored; the background follows from the button's
    // style and its toggle state.
    const auto& style = getButtonStyle (getComponentStyle (button));
    auto colour = getStyleBackgroundColour (style, button.getToggleState());

    if (button.isEnabled()) // false too when a parent is disabled
    {
        // Pressed is tested before highlighted because a button held down is normally under the
        // mouse as well. Pressing brightens twice and hovering once, so the two states stay
        // distinguishable.
        if (shouldDrawButtonAsDown)
            colour = brightenButtonColour (brightenButtonColour (colour));
        else if (shouldDrawButtonAsHighlighted)
            colour = brightenButtonColour (colour);
    }

    g.setColour (colour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), smallCorner);
}

// The size is fixed whatever the button's height, so captions match across buttons of different
// sizes.
juce::Font KorvelLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return juce::Font (12.0f); }

void KorvelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                                        bool)
{
    // The caption takes the style's icon colour, so text and icons of one button style match.
    auto colour = getStyleIconColour (getButtonStyle (getComponentStyle (button)), button.getToggleState());

    // withBrightness sets the brightness instead of scaling it, so black and white captions both
    // become mid-grey when disabled. The disabled look takes precedence over hovering.
    if (! button.isEnabled())
        colour = colour.withBrightness (0.5f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.withBrightness (0.8f);

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}

void KorvelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Text and box shrink together on low buttons: a height of 16 gives a font of 12 and a box
    // area of 13.2, while from a height of 20 upwards the font stays at 15 and the area at 16.5.
    const auto fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // Set after drawTickBox, which leaves its own colour in the graphics context. The opacity for
    // a disabled button has to follow in turn, because setColour would replace it.
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text starts 10 pixels after the rounded box width, which clears the box's own 4-pixel
    // offset. At a height of 16 that is 13 + 10 = 23, with the box area ending at about 17.
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void KorvelLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                     bool ticked, bool, bool, bool)
{
    // Whole-pixel arithmetic keeps the square's edges sharp. An area of 16.5 at x = 4 gives a side
    // of 13, placed at 4 + (16 - 13) / 2 = 5. The tick is a filled square inset by 3, here 7
    // pixels wide. The enabled and mouse states do not alter the drawing.
    const auto side = (int) (w * 0.8f);
    const juce::Rectangle<int> box ((int) x + ((int) w - side) / 2, (int) y + ((int) h - side) / 2, side, side);

    g.setColour (textColour());
    g.drawRect (box, 1);

    if (ticked)
        g.fillRect (box.reduced (3));
}

void KorvelLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    const auto on = button.getToggleState();
    g.fillAll (
        button.findColour (on ? juce::DrawableButton::backgroundOnColourId : juce::DrawableButton::backgroundColourId));

    // Other styles get the background alone; a caption is painted just for an image with text
    // below it.
    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
        return;

    // A quarter of the height is the caption's share, capped at 16 pixels: a button 40 high gets a
    // 10-pixel line starting at y = 29, one 80 high gets 16 instead of 20. The share rounds to
    // zero on a button one pixel high, and then no text is drawn.
    const auto textHeight = juce::roundToInt ((float) button.getHeight() * 0.25f);

    if (textHeight <= 0)
        return;

    const auto lineHeight = juce::jmin (textHeight, 16);
    g.setFont (12.0f);
    g.setColour (button.findColour (on ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f));
    g.drawFittedText (button.getButtonText(), 2, button.getHeight() - lineHeight - 1, button.getWidth() - 4, lineHeight,
                      juce::Justification::centred, 1);
}

//==============================================================================
void KorvelLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Fills the same box that drawTextEditorOutline strokes, so fill and outline share their
    // rounded corners.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (insetBox (width, height), smallCorner);
}

void KorvelLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor keeps its background but has neither outline nor shadow.
    if (! editor.isEnabled())
        return;

    // Passing true counts focus held by a child of the editor too. A read-only editor keeps the
    // plain outline even when focused, as nothing can be typed into it.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (
        editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (insetBox (width, height), smallCorner, 1.0f);

    // The theme table makes this colour transparent, so the bevel shows only where an editor has
    // been given a shadow colour of its own. The extra 2 pixels of height push most of the bevel's
    // bottom edge below the component, where it is clipped.
    const auto shadow = editor.findColour (juce::TextEditor::shadowColourId);
    g.setOpacity (1.0f);
    drawBevel (g, 0, 0, width, height + 2, 3, shadow, shadow);
}

//==============================================================================
juce::Font KorvelLookAndFeel::getAlertWindowTitleFont() { return juce::Font (16.0f, juce::Font::bold); }
juce::Font KorvelLookAndFeel::getAlertWindowMessageFont() { return juce::Font (14.0f); }
juce::Font KorvelLookAndFeel::getAlertWindowFont() { return juce::Font (14.0f); }

//==============================================================================
void KorvelLookAndFeel::preparePopupMenuWindow (juce::Component&) { dismissErrorCallouts(); }

void KorvelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int) { g.fillAll (getThemedColour (27, 33)); }

juce::Font KorvelLookAndFeel::getPopupMenuFont() { return juce::Font (12.0f); }

void KorvelLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (getThemedColour (29, 37));
}

//==============================================================================
void KorvelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                      int buttonW, int buttonH, juce::ComboBox& box)
{
    // The outline colour also tints the arrow, so a box given its own outline colour gets a
    // matching arrow.
    const auto outline = box.findColour (juce::ComboBox::outlineColourId);
    g.setColour (outline);
    g.drawRoundedRectangle (insetBox (width, height), smallCorner, 1.0f);

    // A disabled box is recognisable by its missing arrow.
    if (! box.isEnabled())
        return;

    // The look-and-feel has no engine at hand, so it uses the lookup that takes none. The result
    // is empty when the icon cannot be loaded or no user interface exists, for example during
    // closing, and the box is then drawn without an arrow. The arrow's area is at most 9 pixels
    // wide, at the left end of the button area.
    if (auto arrow = ondo::Icons::find ("keyboard_arrow_down_24px", outline))
        arrow->drawWithin (g, juce::Rectangle<int> (buttonX, buttonY, juce::jmin (buttonW, 9), buttonH).toFloat(),
                           juce::RectanglePlacement::centred, 1.0f);
}

juce::Font KorvelLookAndFeel::getComboBoxFont (juce::ComboBox&) { return juce::Font (12.0f); }

void KorvelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto box = insetBox (label.getWidth(), label.getHeight());
    auto colour = label.findColour (juce::Label::backgroundColourId);
    g.setColour (colour);
    g.fillRoundedRectangle (box, smallCorner);

    // During editing the label's text editor shows the text, so painting it here as well would
    // draw it twice.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // As many lines are allowed as fit whole: an area 40 high with a font 14 high gives 2. At
        // least one is allowed, so that a very low label still shows its text.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        // The variable held the background colour until now and is reused for the outline stroke
        // below. A label that is disabled while being edited takes neither branch, so its outline
        // is drawn in the background colour and blends in.
        colour = label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha);
    }
    else if (label.isEnabled())
    {
        colour = label.findColour (juce::Label::outlineColourId);
    }

    g.setColour (colour);
    g.drawRoundedRectangle (box, smallCorner, 1.0f);
}

//==============================================================================
int KorvelLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // At most 6 pixels, less on small sliders: 200 by 20 gives min(100, 10, 5) + 1 = 6, and a
    // height of 6 gives 3 + 1 = 4.
    return juce::jmin (slider.getWidth() / 2, juce::jmin (slider.getHeight() / 2, 5)) + 1;
}

void KorvelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    // Two pixels are kept free around the dial. A square of 40 gives a radius of 18 and is drawn
    // as a ring, while one of 28 gives exactly 12 and is still drawn as a knob.
    const auto radius = juce::jmin ((float) width * 0.5f, (float) height * 0.5f) - 2.0f;
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;
    const auto diameter = radius * 2.0f;
    // Maps the slider's position from 0 to 1 linearly onto the rotary range. Angles are in
    // radians, clockwise from the top.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    if (radius > 12.0f)
    {
        // Builds an arc from the start of the range to the given angle. The hole takes 0.7 of the
        // size, so a radius of 18 leaves a band from 12.6 outwards.
        const auto ring = [&] (float endAngle)
        {
            juce::Path p;
            p.addPieSegment (centreX - radius, centreY - radius, diameter, diameter, rotaryStartAngle, endAngle, 0.7f);
            return p;
        };

        g.setColour (slider.findColour (juce::Slider::backgroundColourId));
        // The full range goes down first as the track; the value's arc then covers its beginning.
        g.fillPath (ring (rotaryEndAngle));
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.fillPath (ring (angle));
        return;
    }

    // Too small for a ring: a knob with a pointer.
    if (slider.isEnabled())
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId)
                         .withAlpha (slider.isMouseOverOrDragging() ? 1.0f : 0.7f));
    else
        g.setColour (juce::Colour (0x80808080));

    juce::Path knob;
    knob.addEllipse (-0.4f * diameter, -0.4f * diameter, diameter * 0.8f, diameter * 0.8f);
    // Replaces the filled disc by its outline. The pointer has to be added afterwards, or it would
    // be turned into an outline too.
    juce::PathStrokeType (diameter * 0.1f).createStrokedPath (knob, knob);
    // Points straight up, which is angle zero, so the slider's angle can be applied unchanged.
    knob.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, -radius), diameter * 0.2f);
    g.fillPath (knob, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
}

juce::Label* KorvelLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label, and the caller takes ownership of it. Colours set on the
    // label itself override the look-and-feel's table, so they hold the theme of the moment at
    // which the box was created.
    auto* label = LookAndFeel_V2::createSliderTextBox (slider);
    label->setFont (juce::Font (12.0f, juce::Font::bold));
    label->setColour (juce::Label::textColourId, textColour());
    label->setColour (juce::Label::textWhenEditingColourId, textColour());
    return label;
}

//==============================================================================
juce::Rectangle<int> KorvelLookAndFeel::getTooltipBounds (const juce::String&, juce::Point<int>,
                                                          juce::Rectangle<int> parentArea)
{
    // A tooltip window inside a panel fills that panel.
    return parentArea;
}

void KorvelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int)
{
    // Painted before the check for empty text, so a panel without a tip keeps its background.
    g.fillAll (getThemedColour (27, 33));

    if (text.isEmpty())
        return;

    const juce::Font font (12.0f);
    g.setFont (font);
    g.setColour (textColour());
    // The y value is the baseline of the first line, hence one font height plus the 10-pixel
    // margin. The width leaves 10 pixels on either side and stays at zero in a panel narrower than
    // 20.
    g.drawMultiLineText (text, 10, (int) (font.getHeight() + 10.0f), juce::jmax (width - 20, 0),
                         juce::Justification::left);
}

//==============================================================================
void KorvelLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen,
                                                        int width, int height)
{
    // A header 20 high gets a 15-pixel box indented by 2.5, and its title starts at 5 + 15 + 2 =
    // 22.
    const auto buttonSize = (float) height * 0.75f;
    const auto buttonIndent = ((float) height - buttonSize) * 0.5f;

    drawTreeviewPlusMinusBox (g, { buttonIndent, buttonIndent, buttonSize, buttonSize },
                              findColour (juce::ResizableWindow::backgroundColourId), isOpen, false);

    const auto textX = (int) (buttonIndent * 2.0f + buttonSize + 2.0f);
    g.setColour (findColour (juce::PropertyComponent::labelTextColourId));
    g.setFont (juce::Font ((float) height * 0.9f, juce::Font::bold));
    g.drawText (name, textX, 0, width - textX - 4, height, juce::Justification::centredLeft, true);
}

void KorvelLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                                         juce::PropertyComponent& component)
{
    g.setColour (component.findColour (juce::PropertyComponent::backgroundColourId));
    // The last pixel row is left unpainted and separates one property from the next.
    // getPropertyComponentContentPosition leaves out the same row.
    g.fillRect (0, 0, width, height - 1);
}

void KorvelLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int width, int height,
                                                    juce::PropertyComponent& component)
{
    g.setColour (component.findColour (juce::PropertyComponent::labelTextColourId)
                     .withMultipliedAlpha (component.isEnabled() ? 1.0f : 0.6f));
    // The text grows with the row up to a height of 24: a row of 20 gives 13, and anything from 24
    // upwards gives 15.6.
    g.setFont ((float) juce::jmin (height, 24) * 0.65f);

    // The label's place is derived from the editor's, so changing the editor column's position
    // moves the labels' limit with it.
    const auto content = getPropertyComponentContentPosition (component);
    g.drawFittedText (component.getName(), juce::jmin (width / 10, 10), content.getY(), content.getX() - 5,
                      content.getHeight(), juce::Justification::centredLeft, 2);
}

juce::Rectangle<int> KorvelLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    // Every property's editor: 100 pixels wide at the right, 5 from the edge.
    return { component.getWidth() - 105, 0, 100, component.getHeight() - 1 };
}

//==============================================================================
void KorvelLookAndFeel::drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&)
{
    // The header has no background and no column separators: the panel behind it shows.
}

void KorvelLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                               const juce::String& columnName, int, int width, int height,
                                               bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);

    // Pressed is tested first because the mouse is normally over a pressed column. Hovering uses
    // the same wash at 0.625 of its alpha, about 16 instead of the table's 26.
    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    juce::Rectangle<int> area (4, 0, juce::jmax (width - 8, 0), height);
    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));

    // An arrow is drawn only for the column the table is sorted by, in either direction.
    if ((columnFlags & (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        juce::Path arrow;
        // The y axis points down, so a tip at -0.8 lies above the base: forwards points up,
        // backwards points down.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        // removeFromRight also shrinks the title's area, so the title drawn afterwards cannot run
        // under the arrow. In a column 100 wide and 24 high, the 92-pixel area gives 12 to the
        // arrow, 8 of them drawn after the margin, and leaves 80 for the title.
        const auto arrowArea = area.removeFromRight (juce::jmin (area.getWidth(), height / 2)).reduced (2).toFloat();
        g.fillPath (arrow, arrow.getTransformToScaleToFit (arrowArea, true));
    }

    g.setFont (12.0f);
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

void KorvelLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                         double progress, const juce::String& textToShow)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.fillAll (background);

    // A negative progress is the framework's "unknown": the bar stays empty.
    if (progress >= 0.0)
    {
        g.setColour (foreground);
        // A one-pixel border of background remains around the fill. At a width of 102, a progress
        // of 0.5 fills 50 pixels, and values above 1 stop at 100.
        g.fillRect (1, 1, (int) juce::jlimit (0.0, width - 2.0, (width - 2.0) * progress), height - 2);
    }

    if (textToShow.isNotEmpty())
    {
        // The text may lie partly on the filled and partly on the empty stretch, so its colour has
        // to stand out from both.
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont ((float) height * 0.6f);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void KorvelLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int, int, bool, bool isMouseOver,
                                                         bool isMouseDragging)
{
    // The bar stays invisible until the mouse is over it or drags it, and then shows as a white
    // strip at about 70 % opacity.
    if (isMouseOver || isMouseDragging)
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
}

//==============================================================================
void setTheme (int index, KorvelLookAndFeel& lookAndFeel, ondo::SettingsInterface& settings)
{
    // The index comes first, since applyThemeColours asks for its colours again and has to get
    // those of the new theme.
    setThemeIndex (index);
    settings.setValue (IDs::UITheme, index);
    lookAndFeel.applyThemeColours();

    // The framework passes the change down to every child; components fetch
    // their colours again in lookAndFeelChanged and colourChanged.
    const std::function<void (juce::Component&)> repaintAll = [&] (juce::Component& component)
    {
        component.repaint();

        // The function captures itself by reference in order to recurse, which is why it is held
        // in a named std::function.
        for (auto* child : component.getChildren())
            repaintAll (*child);
    };

    auto& desktop = juce::Desktop::getInstance();

    // The count is read again on each pass and the pointer checked, because the handlers called
    // below may open or close windows.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        if (auto* window = desktop.getComponent (i))
        {
            // Components refresh the colours they keep before the repaint is requested for the
            // window and everything inside it.
            window->sendLookAndFeelChange();
            repaintAll (*window);
        }
    }
}

void toggleTheme (const Engine& engine)
{
    // The cast gives null when the default look-and-feel is of another class.
    auto* lookAndFeel = dynamic_cast<KorvelLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    auto* settings = engine.findProvided<ApplicationSettings>();
    jassert (lookAndFeel != nullptr && settings != nullptr); // only the running application has both

    // The assertion above is active in debug builds only, so this check is what turns the call
    // into a no-op elsewhere. Index 0 becomes 1, and any other value goes back to 0.
    if (lookAndFeel != nullptr && settings != nullptr)
        setTheme (getThemeIndex() == 0 ? 1 : 0, *lookAndFeel, *settings);
}
