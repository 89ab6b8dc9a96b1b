/*
 * Runs each test twice, once for the MIDI input chooser and once for the output chooser, against
 * fake system ports and a clock moved by hand. A chooser holds a port name in its value, looks the
 * name up among the engine's ports, and turns its text red when the port is absent. Changes to the
 * value arrive through the message loop, so tests pump messages before they look. Ports plugged or
 * unplugged later are noticed when the refresh interval has passed on the clock, or when the list
 * is opened.
 */
#include "core/Clock.h"
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "outputs/MidiOutputManager.h"
#include "support/FakeMidiInputPorts.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "ui/look/MidiPortComboBox.h"
#include "ui/look/WidgetTest.h"

using namespace testing_support;

namespace
{
// Pairs a chooser with the fake ports of its own direction, so that one test body can name both
// through a single type parameter.
template <typename Box, typename Ports>
struct Direction
{
    using ComboBox = Box;
    using FakePorts = Ports;
};

using Directions = ::testing::Types<Direction<MidiInputComboBox, FakeMidiInputPorts>,
                                    Direction<MidiOutputComboBox, FakeMidiOutputPorts>>;

// Joins each entry's text and id, as in "Synth A#1", so that one comparison covers names, order
// and numbering.
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i) + "#" + juce::String (box.getItemId (i)));

    return texts;
}

// The overloads let the typed fixture pass its ports without knowing the direction; each registers
// them under the interface type, not under the fake's own.
PlatformSeams seamsWith (MidiInputPorts& ports) { return PlatformSeams().set<MidiInputPorts> (&ports); }
PlatformSeams seamsWith (MidiOutputPorts& ports) { return PlatformSeams().set<MidiOutputPorts> (&ports); }
} // namespace

template <typename D>
class MidiPortChooser : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The order of plugging matters: the list keeps it, so Synth A gets id 1 and Drum Machine
        // id 2.
        ports.plug ("Synth A");
        ports.plug ("Drum Machine");
    }

    void TearDown() override
    {
        // A test may end with its list still open, so menus are closed and their messages handled
        // before the base class takes its own things down.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
        WidgetTest::TearDown();
    }

    /** The box's text colour as it paints, and whether it paints in red. */
    static juce::Colour textColour (const juce::ComboBox& box) { return box.findColour (juce::ComboBox::textColourId); }
    static bool showsRed (const juce::ComboBox& box) { return textColour (box) == getColourForId (ColourIds::error); }

    /** Opens the list as a click on the box does, then closes it without a choice. */
    static void openAndDismiss (juce::ComboBox& box)
    {
        box.showPopup();
        juce::PopupMenu::dismissAllActiveMenus();
        // The menu closes through messages, and handling them can post more; the second round lets
        // those arrive before the caller checks the box.
        pumpMessages();
        pumpMessages();
    }

    ManualClock clock; // before the boxes: their refresh timer runs on it
    typename D::FakePorts ports;
    // Declared last, so it is destroyed first: it holds pointers to the clock and the ports. The
    // boxes are locals of the tests and are gone before it.
    KorvelEngine engine { Engine::Options { .clock = &clock }, seamsWith (ports) }; // the boxes'
};

TYPED_TEST_SUITE (MidiPortChooser, Directions);

// The base class depends on the type parameter, so its members have to be reached through this->
// in all the typed tests.
TYPED_TEST (MidiPortChooser, AnAbsentPortStaysShownInRedUntilItAppearsAndTheNextCheckFindsIt)
{
    typename TypeParam::ComboBox box (this->engine);
    this->show (box, { 0, 0, 160, 24 });
    box.value = "Keyboard";
    pumpMessages();

    EXPECT_EQ (box.getText(), "Keyboard");
    EXPECT_TRUE (box.isPortMissing());
    EXPECT_TRUE (this->showsRed (box));
    // Counts painted pixels as well, since a colour that is set need not be the one that is drawn.
    EXPECT_GT (countPixels (renderComponent (box), box.getLocalBounds(), getColourForId (ColourIds::error)), 0);

    this->ports.plug ("Keyboard");
    // The input chooser's interval is used for both directions, so the output chooser has to keep
    // the same one. Stopping 1 ms short and then adding that millisecond pins the check to the
    // exact end of the interval.
    this->clock.advance (MidiInputComboBox::refreshIntervalMs - 1);
    EXPECT_TRUE (box.isPortMissing()) << "not checked yet";

    this->clock.advance (1);
    EXPECT_FALSE (box.isPortMissing());
    EXPECT_FALSE (this->showsRed (box));
    EXPECT_EQ (box.value.toString(), "Keyboard");

    this->ports.unplug ("Keyboard");
    this->clock.advance (MidiInputComboBox::refreshIntervalMs);
    EXPECT_TRUE (this->showsRed (box)) << "unplugged again";
    EXPECT_EQ (box.getText(), "Keyboard") << "the name stays";
    EXPECT_EQ (box.value.toString(), "Keyboard") << "and stays stored";
}

TYPED_TEST (MidiPortChooser, TheProgramsOwnPortIsNeverMissing)
{
    typename TypeParam::ComboBox box (this->engine);
    this->show (box, { 0, 0, 160, 24 });
    box.value = "Korvel";
    pumpMessages();
    // The fake system lists no port of this name. Letting one refresh run shows that the periodic
    // check does not turn it red either.
    this->clock.advance (MidiInputComboBox::refreshIntervalMs);

    EXPECT_EQ (box.getText(), "Korvel");
    EXPECT_FALSE (box.isPortMissing());
    EXPECT_FALSE (this->showsRed (box));
}

TYPED_TEST (MidiPortChooser, TheProgramsOwnPortIsUnavailableWhenItCouldNotBeMade)
{
    RecordingVirtualMidiDriver driver;
    driver.failCreationWithError = ENOENT;
    // Hides the fixture's engine on purpose: this one gets the failing driver. Its options name no
    // clock, so advancing the fixture's clock would not reach its boxes.
    KorvelEngine engine (Engine::Options {},
                         seamsWith (this->ports).template set<VirtualMidiDriver> (&driver)); // goes before the driver
    // Keeps what the failed opening prints out of the test's output; the captured text is dropped.
    testing::internal::CaptureStdout();
    // Opened through the outputs for both directions, so a failure here has to make the name
    // unavailable in the input chooser too.
    engine.midiOutputs().openVirtualPort();
    testing::internal::GetCapturedStdout();

    typename TypeParam::ComboBox box (engine), other (engine);
    this->show (box, { 0, 0, 160, 24 });
    box.value = "Korvel";
    other.value = "Synth A";
    pumpMessages();

    EXPECT_EQ (box.getText(), "Korvel");
    EXPECT_TRUE (box.isPortMissing());
    EXPECT_TRUE (this->showsRed (box));
    EXPECT_GT (countPixels (renderComponent (box), box.getLocalBounds(), getColourForId (ColourIds::error)), 0);
    EXPECT_FALSE (other.isPortMissing()); // the system's own ports are listed as before
}

TYPED_TEST (MidiPortChooser, OpeningListsThePresentPortsWithNamesInTheSystemsOrder)
{
    typename TypeParam::ComboBox box (this->engine);
    this->show (box, { 0, 0, 160, 24 });
    // A port without a name is left out and uses up no id: the next port, Korvel, gets 3, not 4.
    this->ports.plug ("");
    this->ports.plug ("Korvel");

    box.showPopup();
    EXPECT_EQ (itemTexts (box), juce::StringArray ({ "Synth A#1", "Drum Machine#2", "Korvel#3" }));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();

    this->ports.unplug ("Synth A");
    this->ports.plug ("Bass");
    // The list is built anew at each opening, without waiting for the clock. Ids are just
    // positions: Drum Machine moves from 2 to 1 once Synth A is gone, so an id could not serve as
    // the stored choice.
    box.showPopup();
    EXPECT_EQ (itemTexts (box), juce::StringArray ({ "Drum Machine#1", "Korvel#2", "Bass#3" }));
}

TYPED_TEST (MidiPortChooser, OpeningAndDismissingKeepsTheStoredNameEvenWhenItIsAbsent)
{
    // One name is in the list and one is not. With the absent one, refilling the list finds no
    // entry to select, yet this must neither blank the text nor write to the value.
    for (auto stored : { "Drum Machine", "Keyboard" })
    {
        typename TypeParam::ComboBox box (this->engine);
        this->show (box, { 0, 0, 160, 24 });
        box.value = stored;
        pumpMessages();

        this->openAndDismiss (box);
        EXPECT_EQ (box.getText(), stored);
        EXPECT_EQ (box.value.toString(), stored);
        EXPECT_EQ (box.isPortMissing(), juce::String (stored) == "Keyboard");
        EXPECT_EQ (this->showsRed (box), box.isPortMissing()) << stored;
    }
}

TYPED_TEST (MidiPortChooser, AChoiceIsStoredByNameAndShowsInEveryChooserOfTheProperty)
{
    const juce::Identifier property ("MidiPort");
    juce::ValueTree tree ("MAPPINGOUTPUT");
    tree.setProperty (property, "Keyboard", nullptr);

    typename TypeParam::ComboBox first (this->engine), second (this->engine);
    this->show (first, { 0, 0, 160, 24 });
    this->show (second, { 0, 30, 160, 24 });
    // Both values refer to the same tree property, so a choice made in one box reaches the other
    // through the tree.
    first.value.referTo (tree.getPropertyAsValue (property, nullptr));
    second.value.referTo (tree.getPropertyAsValue (property, nullptr));
    pumpMessages();
    EXPECT_EQ (second.getText(), "Keyboard");
    EXPECT_TRUE (this->showsRed (second));

    // What the list does when the user picks its second entry.
    first.showPopup();
    first.setSelectedId (2);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    pumpMessages();

    EXPECT_EQ (tree[property].toString(), "Drum Machine");
    EXPECT_EQ (first.getText(), "Drum Machine");
    EXPECT_EQ (second.getText(), "Drum Machine");
    EXPECT_FALSE (this->showsRed (second));

    this->openAndDismiss (first);
    EXPECT_EQ (tree[property].toString(), "Drum Machine") << "reopening chooses nothing";
}

TYPED_TEST (MidiPortChooser, AnAvailablePortIsWhiteInTheDarkThemeAndBlackInTheLight)
{
    typename TypeParam::ComboBox box (this->engine);
    this->show (box, { 0, 0, 160, 24 });
    box.value = "Synth A";
    pumpMessages();

    for (int theme : { 0, 1 })
    {
        this->useTheme (theme);
        const auto expected = theme == 0 ? juce::Colours::white : juce::Colours::black;
        EXPECT_EQ (this->textColour (box), expected) << theme;
        EXPECT_EQ (box.findColour (juce::ComboBox::outlineColourId), expected) << theme;
        const auto image = renderComponent (box);
        // The outline has the same colour as the text, so the search leaves out a 4-pixel margin;
        // otherwise the outline alone would satisfy it.
        EXPECT_LT (distanceToNearestPixel (image, box.getLocalBounds().reduced (4), expected), 40) << theme;
        saveTestImage (image, juce::String ("midi-port-chooser-") + (theme == 0 ? "dark" : "light"));

        box.value = "Keyboard";
        pumpMessages();
        EXPECT_TRUE (this->showsRed (box)) << theme;
        EXPECT_EQ (box.findColour (juce::ComboBox::outlineColourId), expected)
            << "the outline keeps the theme " << theme;
        saveTestImage (renderComponent (box),
                       juce::String ("midi-port-chooser-missing-") + (theme == 0 ? "dark" : "light"));
        // Back to a present port, so that the next theme again starts with text that is not red.
        box.value = "Synth A";
        pumpMessages();
    }
}
