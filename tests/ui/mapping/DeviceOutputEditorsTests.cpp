/*
 * Checks how the device output editors share one feedback node: displaying a stored value updates
 * the widgets without writing, while a change made by the user goes into the node's OutputValue.
 * The fixture keeps a desktop window and the node; show() stores a value, binds the editor and
 * displays it, and pickIn() works a colour selector through its button. Packed values are built
 * and read back with the encode and decode functions, so each field can be compared. The last test
 * needs no window and covers how a DeviceOutput comes by its editor.
 */
#include "core/ModelIDs.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/FeedbackValues.h"
#include "engine/KorvelEngine.h"
#include "outputs/OutputIDs.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/mapping/DeviceOutputEditors.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
/** Counts the changes announced on one tree. */
struct ChangeCounter final : juce::ValueTree::Listener
{
    // A ValueTree is a handle on shared data, and JUCE registers listeners on the handle itself.
    // The counter therefore keeps its own handle for as long as it listens, and takes itself off
    // that same one.
    explicit ChangeCounter (juce::ValueTree t) : tree (std::move (t)) { tree.addListener (this); }
    ~ChangeCounter() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }

    juce::ValueTree tree;
    int changes = 0;
};

/** An editor in a window on the desktop (its colour selectors open at it), pointed at one feedback node. */
class DeviceOutputEditorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        window.setBounds (0, 0, 400, 200);
        window.addToDesktop (0);
        window.setVisible (true);
        runMessageLoopUntil ([this] { return window.getPeer() != nullptr; });
    }

    void TearDown() override
    {
        // The editors are locals of the test bodies and are destroyed by now, but boxes they
        // opened can still be on the desktop.
        for (auto* box : findOpenCallOutBoxes())
            box->dismiss();

        // Dismissing a box only posts a message, so the loop has to run before the boxes are
        // really gone.
        runMessageLoopUntil ([] { return findOpenCallOutBoxes().isEmpty(); }, 2000);
        window.removeAllChildren();
        window.removeFromDesktop();
        // The default is shared by the whole process, so it is given back before the fixture's own
        // look and feel is destroyed; null brings back JUCE's built-in one.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The value is in the node before the editor is bound to it, so comparing stored() afterwards
    // shows whether displaying wrote something back. The window does not own the editor, which
    // stays with the caller. It may be called again on the same editor with another value.
    void show (DeviceOutputComponent& editor, const juce::var& stored, int width = 300, int height = 60)
    {
        node.setProperty (IDs::OutputValue, stored, nullptr);
        editor.setNode (node);
        window.addAndMakeVisible (editor);
        editor.setBounds (0, 0, width, height);
        editor.displayOutputValue (stored);
        pumpMessages();
    }

    /** Picks the colour in the selector the click opened, as a person does in its call-out box. */
    template <typename Editor>
    static void pickIn (Editor& editor, juce::Button& button, juce::Colour colour)
    {
        // The click is posted, not run in place, so the selector can only be asked for after the
        // messages are pumped. The box stays open on return, and a failed ASSERT here leaves this
        // helper but not the calling test.
        button.triggerClick();
        pumpMessages();
        auto* selector = editor.getOpenSelector();
        ASSERT_NE (selector, nullptr);
        selector->setCurrentColour (colour);
        pumpMessages();
    }

    // Reads through the fixture's handle, which shares its data with the one given to the editor,
    // so writes by the editor show up here.
    juce::String stored() const { return node[IDs::OutputValue].toString(); }

    KorvelLookAndFeel lookAndFeel;
    juce::Component window;
    juce::ValueTree node { IDs::DEVICEFEEDBACKOUTPUT };
};
} // namespace

TEST_F (DeviceOutputEditorsTest, PickingRedWritesItsHexTextAndAStoredGreenColoursTheButton)
{
    ColourSelectorDeviceOutputComponent editor;
    EXPECT_EQ (editor.getColour(), juce::Colour (0xffffff00)) << "yellow until a value is shown";
    // Eight hex digits with the alpha first: "ff00ff00" is opaque green, the same as 0xff00ff00 on
    // the button.
    show (editor, "ff00ff00");
    EXPECT_EQ (editor.getButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff00ff00));
    EXPECT_EQ (stored(), "ff00ff00");
    EXPECT_EQ (editor.getButton().getBounds(), juce::Rectangle<int> (110, 0, 150, 20));
    EXPECT_EQ (editor.getButton().getName(), "LedColourSelectorButton");

    pickIn (editor, editor.getButton(), juce::Colour (255, 0, 0));
    // This is the selector pickIn() left open, used again below for a second change without
    // another click.
    auto* selector = editor.getOpenSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getName(), "background");
    EXPECT_EQ (selector->getWidth(), 300);
    EXPECT_EQ (selector->getHeight(), 400);
    EXPECT_EQ (stored(), "ffff0000");
    EXPECT_EQ (editor.getButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xffff0000));

    // Every change in the open selector is written at once.
    selector->setCurrentColour (juce::Colour (0, 0, 255));
    pumpMessages();
    EXPECT_EQ (stored(), "ff0000ff");
    saveTestImage (renderComponent (editor), "device-output-colour");
}

TEST_F (DeviceOutputEditorsTest, AMultipleChoiceShownWithTwoSelectsTheThirdAndChoosingTheFirstWritesZero)
{
    MultipleChoiceMenuDeviceOutputComponent editor ({ "Buzz", "Click", "Pulse", "Ramp" }, "Vibration");
    // The stored value is an index from zero, so 2 means "Pulse". Item ids are one higher, because
    // JUCE keeps id 0 for no selection: the first item has id 1, and an unmatched value such as 9
    // leaves the selected id at 0.
    show (editor, 2);
    EXPECT_EQ (editor.getChooser().getSelectedItemIndex(), 2);
    EXPECT_EQ (editor.getChooser().getText(), "Pulse");
    EXPECT_EQ (editor.getChooser().getItemId (0), 1);
    EXPECT_EQ (editor.getLabel().getText(), "Vibration");
    EXPECT_EQ (editor.getChooser().getBounds(), juce::Rectangle<int> (110, 0, 150, 20));

    editor.getChooser().setSelectedItemIndex (0, juce::sendNotificationSync);
    // The type is checked as well as the number, since a text "0" would also convert to 0.
    EXPECT_TRUE (node[IDs::OutputValue].isInt());
    EXPECT_EQ ((int) node[IDs::OutputValue], 0);

    // A value with no such choice shows none and writes nothing.
    show (editor, 9);
    EXPECT_EQ (editor.getChooser().getSelectedId(), 0);
    EXPECT_EQ ((int) node[IDs::OutputValue], 9);
}

TEST_F (DeviceOutputEditorsTest, TheGradientEditorDecodesAllFourFieldsAndWritesAfterEachUserChangeOnly)
{
    ColourGradientDeviceOutputComponent editor;
    // Two colours and two bounds travel in one stored value, so an edit to a single field has to
    // write the other three back unchanged.
    const auto value = encodeColourGradient (ArgbColour (0xff25cdbd), ArgbColour (0xffea299a), 10.0f, 90.0f);
    show (editor, value, 260, 49);

    EXPECT_EQ (editor.getButton (1).findColour (juce::TextButton::buttonColourId), juce::Colour (0xff25cdbd));
    EXPECT_EQ (editor.getButton (2).findColour (juce::TextButton::buttonColourId), juce::Colour (0xffea299a));
    EXPECT_EQ (editor.getBox (1).label.getText(), "10.00");
    EXPECT_EQ (editor.getBox (2).label.getText(), "90.00");
    EXPECT_EQ (stored(), value.toString()) << "showing writes nothing back";

    EXPECT_EQ (editor.getColourLabel (1).getBounds(), juce::Rectangle<int> (0, 0, 60, 20));
    EXPECT_EQ (editor.getColourLabel (2).getBounds(), juce::Rectangle<int> (0, 25, 60, 20));
    EXPECT_EQ (editor.getButton (1).getBounds(), juce::Rectangle<int> (110, 0, 50, 20));
    EXPECT_EQ (editor.getValueLabel (1).getBounds(), juce::Rectangle<int> (160, 0, 50, 20));
    EXPECT_EQ (editor.getBox (1).getBounds(), juce::Rectangle<int> (210, 0, 50, 20));
    EXPECT_EQ (editor.getButton (2).getBounds(), juce::Rectangle<int> (110, 29, 50, 20));
    EXPECT_EQ (editor.getBox (2).getBounds(), juce::Rectangle<int> (210, 29, 50, 20));
    saveTestImage (renderComponent (editor), "device-output-gradient");

    // The synchronous notification makes the label report the text as if it had been typed. Only
    // the second bound may move, from 90 to 64, while the first stays at 10.
    editor.getBox (2).label.setText ("64", juce::sendNotificationSync);
    pumpMessages();
    auto decoded = decodeColourGradient (node[IDs::OutputValue]);
    EXPECT_EQ (decoded.bound1, 10.0f);
    EXPECT_EQ (decoded.bound2, 64.0f);

    // The 64 from the previous edit must survive this one, which shows that the editor starts from
    // its current fields and not from the value it was first shown.
    pickIn (editor, editor.getButton (1), juce::Colour (255, 0, 0));
    decoded = decodeColourGradient (node[IDs::OutputValue]);
    EXPECT_EQ (decoded.colour1, ArgbColour (0xffff0000));
    EXPECT_EQ (decoded.colour2, ArgbColour (0xffea299a));
    EXPECT_EQ (decoded.bound2, 64.0f);

    // Shown over another node, whose numbers differ: the other node stays as it is.
    juce::ValueTree other (IDs::DEVICEFEEDBACKOUTPUT);
    const auto otherValue = encodeColourGradient (ArgbColour (0xff000000), ArgbColour (0xffffffff), 1.0f, 127.0f);
    other.setProperty (IDs::OutputValue, otherValue, nullptr);
    // Attached after the value is stored, so the count covers only what the editor does while it
    // is bound to and shown over the other node.
    ChangeCounter counter (other);
    editor.setNode (other);
    editor.displayOutputValue (otherValue);
    pumpMessages();
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (DeviceOutputEditorsTest, SlidersShowAStoredValueBeyondTheirRangeAsItIsSentWithoutWritingItBack)
{
    // A fade of 9 s stored (by an older version, or by hand) is what the glove gets: the slider shows 9 s, not 5 s.
    ColourSelectorWithParameterDeviceOutputComponent fade ("Fade Time (s)", 0.25, 5.0);
    const auto beyond = encodeColourWithParameter (ArgbColour (0xff25cdbd), 9.0f);
    show (fade, beyond);
    EXPECT_DOUBLE_EQ (fade.getSlider().getValue(), 9.0);
    // The upper end is stretched from 5 to the stored 9 and the lower end stays at 0.25. Without
    // the stretch a JUCE slider would limit 9 to 5.
    EXPECT_EQ (fade.getSlider().getRange(), juce::Range<double> (0.25, 9.0));
    EXPECT_EQ (fade.getParameterLabel().getText(), "Fade Time (s)");
    EXPECT_EQ (fade.getColour(), juce::Colour (0xff25cdbd));
    EXPECT_EQ (stored(), beyond.toString());
    EXPECT_EQ (fade.getSlider().getBounds(), juce::Rectangle<int> (110, 25, 150, 20));

    fade.getSlider().setValue (2.5, juce::sendNotificationSync);
    auto decoded = decodeColourWithParameter (node[IDs::OutputValue]);
    // Exact comparison works because 2.5 has an exact float form, so nothing is lost between the
    // slider's double and the stored float.
    EXPECT_EQ (decoded.parameter, 2.5f);
    EXPECT_EQ (decoded.colour, ArgbColour (0xff25cdbd));

    pickIn (fade, fade.getButton(), juce::Colour (0, 255, 0));
    decoded = decodeColourWithParameter (node[IDs::OutputValue]);
    EXPECT_EQ (decoded.colour, ArgbColour (0xff00ff00));
    EXPECT_EQ (decoded.parameter, 2.5f);

    // Shown again with a value within its range, the slider has its own range back.
    show (fade, encodeColourWithParameter (ArgbColour (0xff25cdbd), 1.0f));
    EXPECT_EQ (fade.getSlider().getRange(), juce::Range<double> (0.25, 5.0));
    EXPECT_DOUBLE_EQ (fade.getSlider().getValue(), 1.0);

    GenericDeviceOutputComponent generic;
    show (generic, 99.0);
    EXPECT_DOUBLE_EQ ((double) node[IDs::OutputValue], 99.0) << "the default range ends at 10";
    EXPECT_DOUBLE_EQ (generic.getSlider().getValue(), 99.0);
    // The same stretching from a default range of 0 to 10: a stored 99 makes it 0 to 99.
    EXPECT_EQ (generic.getSlider().getRange(), juce::Range<double> (0.0, 99.0));
    generic.getSlider().setValue (3.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) node[IDs::OutputValue], 3.0);
    EXPECT_EQ (generic.getSlider().getBounds(), juce::Rectangle<int> (10, 10, 300, 20));
}

TEST_F (DeviceOutputEditorsTest, StoringTheValueAlreadyThereAnnouncesNothingAndAnEmptyNodeIsLeftAlone)
{
    EmptyDeviceOutputComponent editor;
    node.setProperty (IDs::OutputValue, "ff25cdbd", nullptr);
    editor.setNode (node);
    // Starts counting after the first value is in place, so that write is not included.
    ChangeCounter counter (node);
    // A ValueTree announces a property only when its value differs, so storing the same text
    // leaves the count at 0 and the different text below brings it to 1.
    editor.setOutputValue ("ff25cdbd");
    EXPECT_EQ (counter.changes, 0);
    editor.setOutputValue ("ff000000");
    EXPECT_EQ (counter.changes, 1);

    // The counter still listens to the former node, so a write that wrongly went there would raise
    // the count to 2.
    editor.setNode ({});
    editor.setOutputValue (1); // no node: nothing to write, nothing fails
    EXPECT_EQ (counter.changes, 1);
}

TEST (DeviceOutputRecord, AnOutputWithoutAnEditorGetsOneGenericSliderEditorForGood)
{
    KorvelEngine engine (Engine::Options { .runsDeviceThread = false });
    WindowDeviceUserInterface ui;
    const auto provided = engine.provide<DeviceUserInterface> (ui);

    DeviceOutput output;
    // The record reaches the user interface that makes the editor through its device manager. The
    // last record below has none and gets null.
    output.deviceManager = engine.find<DeviceManager>();
    auto first = output.getEditor();
    EXPECT_NE (dynamic_cast<GenericDeviceOutputComponent*> (first.get()), nullptr);
    // The same pointer comes back, so the editor is made on the first call and kept, along with
    // whatever it shows.
    EXPECT_EQ (output.getEditor(), first);

    DeviceOutput colour;
    // An editor set beforehand is returned in place of the generic slider, and it needs no device
    // manager on the record.
    colour.setEditor (ui.createFeedbackEditor (DeviceUserInterface::FeedbackEditor::colour()));
    EXPECT_NE (dynamic_cast<ColourSelectorDeviceOutputComponent*> (colour.getEditor().get()), nullptr);

    DeviceOutput withoutDevice;
    EXPECT_EQ (withoutDevice.getEditor(), nullptr) << "no device: no user interface to make one";
}
