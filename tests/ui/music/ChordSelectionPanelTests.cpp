/*
 * Checks the chord chooser panel through the tree it shares with the chord machine. The tests
 * write chords and properties to machineTree, build the panel with makePanel(), then read button
 * state, bounds and rendered pixels. Clicks travel the other way: the panel writes to the tree,
 * and the resulting note-ons are collected from the virtual MIDI port by takeNoteOns(). Adding
 * notes sounds them too, so tests that check played notes drain the port first. The last test
 * covers the narrow threshold panel, which edits its node through a juce::Value.
 */
#include "support/ThemeScope.h"
#include "ui/look/Tooltips.h"
#include "ui/look/WidgetTest.h"
#include "ui/music/ChordEditingPanel.h"
#include "ui/music/ChordPanelTest.h"
#include "ui/music/ChordSelectionPanel.h"
#include "ui/music/InputEventThresholdPanel.h"

using namespace testing_support;

namespace
{
/** How many of the area's pixels lie within a few steps of the colour in every channel. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);

            // The channels are 8-bit values promoted to int, so a difference may be negative and
            // needs abs. Alpha is not compared.
            if (std::abs (p.getRed() - colour.getRed()) <= 3 && std::abs (p.getGreen() - colour.getGreen()) <= 3 &&
                std::abs (p.getBlue() - colour.getBlue()) <= 3)
                ++count;
        }

    return count;
}

/** Counts the notifications of one property of a tree. */
struct PropertyCounter : juce::ValueTree::Listener
{
    PropertyCounter (juce::ValueTree t, juce::Identifier p) : tree (t), property (p) { tree.addListener (this); }
    ~PropertyCounter() override { tree.removeListener (this); }

    // A tree listener also hears changes in child nodes, and the changed tree is ignored here, so
    // a property of the same name on a child would be counted too.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& changed) override
    {
        if (changed == property)
            ++count;
    }

    // Listeners belong to the ValueTree object they were added to, not to the shared node, so this
    // copy has to live as long as the counter.
    juce::ValueTree tree;
    juce::Identifier property;
    int count = 0;
};

class ChordSelectionPanelTest : public ChordPanelTest
{
protected:
    // The panel goes first, while the machine and the engine that the base class tears down still
    // exist.
    void TearDown() override
    {
        panel = nullptr;
        ChordPanelTest::TearDown();
    }

    void makePanel()
    {
        panel = std::make_unique<ChordSelectionPanel> (machineTree);
        // Most layout and pixel expectations rest on this height of 300, which gives buttons 34
        // pixels high.
        panel->setBounds (0, 0, panel->getPreferredWidth(), 300);
    }

    MusicalElementSelectionButton& button (int index) { return panel->getChordButton (index); }

    /** The button's own pixels, from a picture of the panel. */
    juce::Image buttonImage (int index)
    {
        // The whole panel is drawn afresh on each call, so a picture taken after a property change
        // shows the new state.
        const auto image = renderComponent (*panel);
        return image.getClippedImage (button (index).getBounds());
    }

    std::unique_ptr<ChordSelectionPanel> panel;
};
} // namespace

TEST_F (ChordSelectionPanelTest, TwelveButtonsInTwoColumnsOfSeventyWithRowsOfAFifthOfTheHeightLessFifty)
{
    makePanel();
    EXPECT_EQ (panel->getPanelTitle(), "Chord");
    EXPECT_EQ (panel->getPreferredWidth(), 170);
    EXPECT_EQ (panel->getTooltip(), Tooltips::getTooltip (7));
    EXPECT_EQ (button (0).getTooltip(), Tooltips::getTooltip (7));
    EXPECT_EQ (button (0).getName(), "MusicalElementSelectionButton");

    // Content 0,23 170 × 277; less 10 at the top, 20 in height, 10 each side: 10,33 150 × 257; rows (257 − 50) / 6.
    const int row = 34;

    // Even indices fill the left column and odd ones the right, with i / 2 as the row. Button 5
    // sits at x 90 and y 33 + 2 × 44 = 121. The 50 taken from the height is the five gaps of 10
    // between six rows, and 207 / 6 is cut to 34.
    for (int i = 0; i < 12; ++i)
    {
        const auto x = i % 2 == 0 ? 10 : 90;
        EXPECT_EQ (button (i).getBounds(), juce::Rectangle<int> (x, 33 + (i / 2) * (row + 10), 70, row)) << i;
    }

    // The stop button exists but gets no space in the layout, so it can only be exercised by
    // passing it to buttonClicked().
    EXPECT_TRUE (panel->getStopAllChordsButton().getBounds().isEmpty());

    // A short panel: the row height follows the height, never below 0.
    panel->setBounds (0, 0, 170, 60);
    // A height of 60 leaves 60 − 23 − 20 = 17 for the rows, and 17 − 50 is negative, so the row
    // height has to be held at 0.
    EXPECT_EQ (button (0).getHeight(), 0);
    EXPECT_EQ (button (11).getHeight(), 0);
}

TEST_F (ChordSelectionPanelTest, ButtonsShowTheShortNameOrTheirNumberDimmedAndOutlineTheCurrentChord)
{
    // Both properties are set before the panel is built, so the first checks cover what it reads
    // on construction; later changes cover its updates.
    chord (1).setProperty (IDs::ChordShortName, "C Major", nullptr);
    machineTree.setProperty (IDs::CurrentChord, 1, nullptr);
    makePanel();

    EXPECT_TRUE (button (0).hasEmptyText);
    EXPECT_FALSE (button (1).hasEmptyText);
    EXPECT_EQ (button (1).getButtonText(), "C Major");
    EXPECT_TRUE (button (1).isSelected);
    EXPECT_FALSE (button (0).isSelected);

    // Dark theme: number in colour 39, name and outline in 20, on background 37.
    EXPECT_GT (pixelsNear (buttonImage (0), { 0, 0, 70, 34 }, getColourForId (39)), 0);
    EXPECT_EQ (pixelsNear (buttonImage (0), { 0, 0, 70, 34 }, getColourForId (20)), 0);
    // Row 17 is half the button's height and column 0 its left edge, so this pixel shows the
    // outline if there is one and the background otherwise.
    EXPECT_EQ (buttonImage (1).getPixelAt (0, 17), getColourForId (20)) << "outlined";
    EXPECT_EQ (buttonImage (0).getPixelAt (0, 17), getColourForId (37));

    {
        // The block limits the light theme to these checks; the ones after it compare with the
        // dark theme's name colour again.
        ThemeScope light (1);
        EXPECT_EQ (buttonImage (0).getPixelAt (0, 17), getColourForId (29));
        // The thin digit is antialiased: its darkest pixels come near the dim text colour, not the name's black.
        const auto image = buttonImage (0);
        EXPECT_LT (distanceToNearestPixel (image, { 0, 0, 70, 34 }, getColourForId (23)),
                   distanceToNearestPixel (image, { 0, 0, 70, 34 }, getColourForId (41)));
        EXPECT_EQ (buttonImage (1).getPixelAt (0, 17), getColourForId (41));
    }

    chord (0).setProperty (IDs::ChordShortName, "D Minor", nullptr);
    EXPECT_FALSE (button (0).hasEmptyText);
    EXPECT_EQ (button (0).getButtonText(), "D Minor");
    EXPECT_LE (distanceToNearestPixel (buttonImage (0), { 0, 0, 70, 34 }, getColourForId (20)), 3);

    // A name too long for the button is shortened with an ellipsis: its end is never drawn.
    chord (2).setProperty (IDs::ChordShortName, "C / E / G# Aug5 and then some more", nullptr);
    // Only the drawing is shortened; the button text keeps the full name.
    EXPECT_EQ (button (2).getButtonText(), "C / E / G# Aug5 and then some more");

    machineTree.setProperty (IDs::CurrentChord, 4, nullptr);
    EXPECT_FALSE (button (1).isSelected);
    EXPECT_TRUE (button (4).isSelected);
}

TEST_F (ChordSelectionPanelTest, ClickingAButtonSelectsItsChordWhichPlaysAndClickingTheCurrentOneSendsNothing)
{
    for (int note : { 62, 65, 69 })
        ChordMachine::addNoteToChord (chord (5), note);

    settle();
    makePanel();
    // The two panels know each other only through machineTree, so the editor's chord index shows
    // that the selection went through the tree.
    ChordEditingPanel editor (*engine, machineTree);
    // Drops the note-ons caused by adding the notes, so that the next call returns just what the
    // click played.
    takeNoteOns();
    PropertyCounter changes (machineTree, IDs::CurrentChord);

    // triggerClick() posts the click as a message, so nothing has changed until the message loop
    // runs.
    button (5).triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return (int) machineTree[IDs::CurrentChord] == 5; }));
    EXPECT_EQ (changes.count, 1);
    EXPECT_FALSE (button (5).getToggleState()) << "a click does not toggle the button";
    EXPECT_TRUE (button (5).isSelected);
    EXPECT_EQ (editor.getChordIndex(), 5);
    EXPECT_EQ (takeNoteOns(), juce::Array<int> ({ 62, 65, 69 }));
    EXPECT_FALSE (undo()->canUndo());

    // Called directly, the handler has finished on return, so an unchanged count means that no
    // notification was sent.
    panel->buttonClicked (&button (5));
    EXPECT_EQ (changes.count, 1);
    EXPECT_TRUE (takeNoteOns().isEmpty());

    PropertyCounter stops (machineTree, IDs::StopAllChords);
    panel->buttonClicked (&panel->getStopAllChordsButton());
    // One notification arrives, yet the property is absent afterwards: the stop request is a
    // signal, not stored state.
    EXPECT_EQ (stops.count, 1);
    EXPECT_FALSE (machineTree.hasProperty (IDs::StopAllChords));
}

TEST_F (ChordSelectionPanelTest, ThePlayedChordsButtonAloneIsFilledInAmber)
{
    for (int note : { 60, 64, 67 })
        ChordMachine::addNoteToChord (chord (3), note);

    chord (3).setProperty (IDs::ChordShortName, "C Major", nullptr);
    machineTree.setProperty (IDs::CurrentChord, 3, nullptr);
    makePanel();
    // The fixture's dynamic cast gives null if the instrument is no chord machine, and the next
    // steps dereference it.
    ASSERT_NE (machine, nullptr);
    takeNoteOns(); // the auditions of the added notes

    // The chord machine hears chord 3's combination fire and reports it to the editors.
    machine->eventReceived (machine->getCombination (3), 1.0f);
    machine->deliverToEditors();
    EXPECT_EQ (takeNoteOns(), juce::Array<int> ({ 60, 64, 67 }));

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (button (i).getToggleState(), i == 3) << i;

    const auto amber = getColourForId (42);
    // Three pixels in from the corner lies inside the edge where the outline is sampled, so this
    // reads the fill. Chord 3 is also the current chord and has both.
    EXPECT_EQ (buttonImage (3).getPixelAt (3, 3), amber);
    EXPECT_EQ (buttonImage (7).getPixelAt (3, 3), getColourForId (37));
    saveTestImage (renderComponent (*panel), "chord-selection-panel-playing");

    // Only ChordPlayed changes and CurrentChord stays 3, so the fill follows the played chord
    // independently of the selection.
    machineTree.setProperty (IDs::ChordPlayed, 7, nullptr);
    EXPECT_FALSE (button (3).getToggleState());
    EXPECT_TRUE (button (7).getToggleState());
    EXPECT_EQ (buttonImage (3).getPixelAt (3, 3), getColourForId (37));
    EXPECT_EQ (buttonImage (7).getPixelAt (3, 3), amber);
}

TEST_F (ChordSelectionPanelTest, ThresholdPanelIsANarrowUntitledGraphOnTheCombinationsThreshold)
{
    auto combination = chord (0).getChildWithName (IDs::INPUTCOMBINATION);
    // The Value refers to the node's property itself, which is why assigning the graph's threshold
    // below changes the tree with no message loop run.
    InputEventThresholdPanel threshold (combination.getPropertyAsValue (IDs::InputEventThreshold, nullptr));
    threshold.setBounds (0, 0, threshold.getPreferredWidth(), 200);

    EXPECT_EQ (threshold.getPreferredWidth(), 25);
    EXPECT_EQ (threshold.getPanelTitle(), "");
    EXPECT_TRUE (threshold.getGraph().isVisible());
    // Margins of 2 at the left, right and bottom and 25 at the top: 25 − 4 = 21 wide and 200 − 25
    // − 2 = 173 high.
    EXPECT_EQ (threshold.getGraph().getBounds(), juce::Rectangle<int> (2, 25, 21, 173));

    threshold.getGraph().getThreshold() = 0.25;
    EXPECT_DOUBLE_EQ ((double) combination[IDs::InputEventThreshold], 0.25);
}
