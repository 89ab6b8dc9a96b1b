/*
 * Checks the rows that summarise one output each, both as listed in the inspector and as placed on
 * a mapping output tile. Rows are built directly over output nodes, then compared by text, bounds
 * or rendered pixels, or driven by key and mouse calls. Deletions are posted rather than done on
 * the spot, so those tests pump messages before they look at the tree. RowOwner deletes its row
 * during that removal, which is the situation the delay has to survive.
 */
#include "outputs/ArrangementControl.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "outputs/SceneSwitchOutputDevice.h"
#include "support/StubDevice.h"
#include "ui/look/Labels.h"
#include "ui/mapping/NameLabel.h"
#include "ui/mapping/OutputInspectorTest.h"
#include "ui/sidebar/SidebarMenus.h"

using namespace testing_support;

namespace
{
/** A device whose feedback outputs show a small view: a label naming the output. */
class FeedbackViewDevice : public StubDevice
{
public:
    static inline const juce::Identifier type { "FeedbackViewDevice" };
    FeedbackViewDevice (DeviceManager& manager, const juce::ValueTree& node)
        : StubDevice (manager, type, "Feedback View Device")
    {
        setTree (node);
    }

    // The identifier goes into the label's text, so a test can tell that the row asked for the
    // view of the right output. No pointer to the label is kept here.
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier& output, juce::ValueTree&) override
    {
        auto* view = new juce::Label ({}, "view of " + output.toString());
        return view;
    }
};

/** Stands in for the mapping output tile: it deletes a row as soon as the row's output is removed. */
class RowOwner : public juce::Component,
                 public juce::ValueTree::Listener
{
public:
    // The mapping output must already have a child, since the row is built over the first one.
    RowOwner (KorvelEngine& engine, juce::ValueTree mappingOutput) : tree (mappingOutput)
    {
        row = std::make_unique<SceneViewableOutputOverviewComponent> (engine, tree.getChild (0));
        addAndMakeVisible (*row);
        tree.addListener (this);
    }

    ~RowOwner() override { tree.removeListener (this); }

    // A ValueTree listener also hears of removals deeper in the tree, hence the comparison with
    // the parent. The index is ignored: whichever direct child goes, the row goes with it.
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override
    {
        if (parent == tree)
            row.reset();
    }

    // Listeners belong to this ValueTree object and not to the data it shares, so the object has
    // to last from addListener to removeListener.
    juce::ValueTree tree;
    std::unique_ptr<SceneViewableOutputOverviewComponent> row;
};

class OutputOverviewTest : public OutputInspectorTest
{
protected:
    void TearDown() override
    {
        // Drops a menu handler that a test has installed. Such a handler holds references to that
        // test's local variables, which are gone by now.
        SidebarMenus::install ({});
        OutputInspectorTest::TearDown();
    }

    /** An inspector row for the output, at the list's row size. */
    std::unique_ptr<InspectorOutputOverviewComponent> makeRow (const juce::ValueTree& output, int width = 220)
    {
        // The caller owns the row, and destroying it also takes it out of the window. The 35-pixel
        // height and the default width of 220 are what the bounds in the tests are worked out
        // from.
        auto row = std::make_unique<InspectorOutputOverviewComponent> (*engine, output);
        window.addAndMakeVisible (*row);
        row->setBounds (0, 0, width, 35);
        return row;
    }

    std::shared_ptr<Device> addFeedbackDevice (int id)
    {
        // The kind has to be known before createDevice is called, as the node names it only by its
        // type string.
        engine->devices().registerDeviceKind (FeedbackViewDevice::type, "Feedback View Device",
                                              [] (const juce::ValueTree& node, DeviceManager& manager)
                                              { return std::make_shared<FeedbackViewDevice> (manager, node); });
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, FeedbackViewDevice::type.toString(), nullptr);
        node.setProperty (IDs::DeviceUniqueId, id, nullptr);
        return manager().createDevice (node);
    }
};
} // namespace

TEST_F (OutputOverviewTest, EachOutputTypeHasItsIcon)
{
    // The last entry is a type with no icon of its own and shows the fallback.
    const std::pair<juce::Identifier, const char*> icons[] = {
        { IDs::MIDIOUTPUT, "MIDI" },
        { IDs::OSCOUTPUT, "OSC" },
        { IDs::SCENESWITCHOUTPUT, "arrow_circle_right_24px" },
        { IDs::DEVICEFEEDBACKOUTPUT, "device-feedback" },
        { IDs::GLOBALMUTEOUTPUT, "album_24px" },
        { IDs::SYSTEMCONTROLOUTPUT, "build_circle_24px" },
        { IDs::SPEECHOUTPUT, "record_voice_over_24px" },
        { juce::Identifier ("SOMETHINGELSE"), "piano_24px" },
    };

    for (const auto& [type, icon] : icons)
    {
        EXPECT_EQ (getIconNameForOutputType (type), icon) << type.toString();
        // The icon is checked again on a real row, built over a bare node that has neither
        // properties nor a parent.
        EXPECT_EQ (makeRow (juce::ValueTree (type))->getKindIcon().getIconName(), icon);
    }
}

TEST_F (OutputOverviewTest, EachRowSummarisesItsOutputBesideItsOwnSwitches)
{
    auto midi = addOutput (IDs::MIDIOUTPUT);
    auto osc = addOutput (IDs::OSCOUTPUT);
    osc.setProperty (IDs::AddressPattern, "/fader/3", nullptr);
    auto sceneSwitch = addOutput (IDs::SCENESWITCHOUTPUT);
    auto mute = addOutput (IDs::GLOBALMUTEOUTPUT);
    auto system = addOutput (IDs::SYSTEMCONTROLOUTPUT);
    auto speech = addOutput (IDs::SPEECHOUTPUT);
    speech.setProperty (IDs::Text, "Hello", nullptr);

    // For MIDI and scene switch the expected text comes from the same functions the output devices
    // offer, so the row has to agree with them whatever their wording. Because two empty strings
    // would also agree, the MIDI text is checked separately after the loop.
    const std::pair<juce::ValueTree, juce::String> summaries[] = {
        { midi, MidiOutputDevice::getSummaryText (midi) },
        { osc, "/fader/3" },
        { sceneSwitch,
          SceneSwitchOutputDevice::getTargetSceneTitle (sceneSwitch, engine->findProvided<ArrangementControl>()) },
        { mute, "Global Mute" },
        { system, "" },
        { speech, "" },
    };

    for (const auto& [output, text] : summaries)
    {
        SCOPED_TRACE (output.getType().toString());
        const auto row = makeRow (output);
        EXPECT_EQ (row->getSummaryLabel().getText(), text);
        EXPECT_TRUE (row->getSummaryLabel().isVisible());

        // Icon at the left, then the text up to the solo and power switches at the right.
        EXPECT_EQ (row->getKindIcon().getBounds(), juce::Rectangle<int> (9, 5, 24, 24));
        // At a width of 220 the power switch covers 196 to 212 and the solo switch 172 to 188. The
        // text starts at 43 and is 220 - 51 - 43 = 126 wide, so it ends at 169, three pixels
        // before the solo switch.
        EXPECT_EQ (row->getPowerButton().getBounds(), juce::Rectangle<int> (220 - 24, 9, 16, 16));
        EXPECT_EQ (row->getSoloButton().getBounds(), juce::Rectangle<int> (220 - 48, 9, 16, 16));
        EXPECT_EQ (row->getSummaryLabel().getBounds(), juce::Rectangle<int> (43, 0, 220 - 51 - 43, 35));
    }

    EXPECT_FALSE (MidiOutputDevice::getSummaryText (midi).isEmpty());

    // A changed address is shown at once.
    const auto row = makeRow (osc);
    // The row already exists and no messages are pumped before the check, so the text must follow
    // the property change synchronously.
    osc.setProperty (IDs::AddressPattern, "/fader/4", nullptr);
    EXPECT_EQ (row->getSummaryLabel().getText(), "/fader/4");

    // The row's power switch mutes its output alone.
    row->getPowerButton().triggerClick();
    // triggerClick only posts the click; without pumping, the property would still be unchanged.
    pumpMessages();
    EXPECT_TRUE ((bool) osc[IDs::Mute]);
    EXPECT_FALSE ((bool) mappingOutput[IDs::Mute]);
    row->getSoloButton().triggerClick();
    pumpMessages();
    EXPECT_TRUE ((bool) osc[IDs::Solo]);
    EXPECT_FALSE ((bool) mappingOutput[IDs::Solo]);
}

TEST_F (OutputOverviewTest, AFeedbackRowShowsTheDevicesViewOrFeedbackAndAnInvalidOneARedOutline)
{
    addFeedbackDevice (20001);
    auto feedback = addOutput (IDs::DEVICEFEEDBACKOUTPUT);

    // Both "NULL" and an empty identifier count as no choice, and no device with the id 30003 is
    // created. In these three cases the row falls back to its text label.
    const struct
    {
        const char* what;
        int deviceId;
        juce::String identifier;
        bool showsView;
    } cases[] = {
        { "no output chosen", 20001, "NULL", false },
        { "no identifier", 20001, "", false },
        { "a missing device", 30003, "LEDColour", false },
        { "a device with a view", 20001, "LEDColour", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        feedback.setProperty (IDs::DeviceUniqueId, c.deviceId, nullptr);
        feedback.setProperty (IDs::OutputIdentifier, c.identifier, nullptr);
        // Made afresh for each case, after both properties are set, so what is tested is how a row
        // reads an existing node.
        const auto row = makeRow (feedback);
        auto* view = row->getFeedbackSummary();
        EXPECT_EQ (view != nullptr, c.showsView);
        EXPECT_EQ (row->getSummaryLabel().isVisible(), ! c.showsView);

        if (c.showsView)
        {
            ASSERT_NE (view, nullptr);
            EXPECT_EQ (dynamic_cast<juce::Label*> (view)->getText(), "view of LEDColour");
            // The view takes the label's place across, 43 to 169, but is only 20 high and centred:
            // (35 - 20) / 2 is an integer division and gives 7.
            EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (43, (35 - 20) / 2, 220 - 51 - 43, 20));
            EXPECT_FALSE ((bool) view->getProperties()[LabelProperties::alwaysBlackText]);
            EXPECT_TRUE (view->isVisible());
        }
        else
        {
            EXPECT_EQ (row->getSummaryLabel().getText(), "Feedback");
        }
    }

    // Valid or not, as the model says: an invalid output has a 3-pixel red outline.
    for (const bool valid : { true, false })
    {
        // The node still holds the last case, a present device with a view, so the outline depends
        // on this property alone.
        feedback.setProperty (IDs::Valid, valid, nullptr);
        const auto row = makeRow (feedback);
        const auto image = renderComponent (*row);
        const auto red = juce::Colour (0xffff0000);
        // The strip is one pixel high on the row's top edge and 20 wide, so an outline fills all
        // 20 pixels. The second area starts at y = 4, below the outline's rows 0 to 2, and must
        // have no red either way.
        EXPECT_EQ (countPixels (image, { 100, 0, 20, 1 }, red), valid ? 0 : 20) << "valid " << (int) valid;
        EXPECT_EQ (countPixels (image, { 100, 4, 20, 20 }, red), 0);

        if (! valid)
            saveTestImage (renderOnBackground (*row), "output-overview-invalid-feedback");
    }
}

TEST_F (OutputOverviewTest, InTheInspectorARowIsFaintWhiteAndOnATileTheTilesColourBrightened)
{
    auto osc = addOutput (IDs::OSCOUTPUT);
    mappingOutput.setProperty (IDs::LabelColour, "ff204080", nullptr);

    const auto inspectorRow = makeRow (osc);
    // The point lies right of the icon, left of the switches and near the bottom edge, so it shows
    // the row's background.
    const auto inInspector = renderComponent (*inspectorRow).getPixelAt (60, 30);
    EXPECT_EQ (inInspector.getAlpha(), 0x33);
    // An alpha of 0x33 is 51 of 255, a fifth. Colour channels stored multiplied by so low an alpha
    // come back inexactly, so they are only required to be close to white.
    EXPECT_GE (std::min ({ inInspector.getRed(), inInspector.getGreen(), inInspector.getBlue() }), 0xf0);

    SceneViewableOutputOverviewComponent tileRow (*engine, osc);
    tileRow.setBounds (0, 0, 220, 35);
    // The row is given only the OSC node, while the colour sits on its parent, the mapping output.
    // Fractions are cut off: for 0x20, 255 - 223 / 1.4 is 95.7, which becomes 95 or 0x5f.
    const auto onTile = renderComponent (tileRow).getPixelAt (60, 30);
    // Each channel c becomes 255 - (255 - c) / 1.4: 0x20 -> 0x5f, 0x40 -> 0x76, 0x80 -> 0xa4.
    EXPECT_EQ (onTile.getARGB(), juce::Colour (0xff5f76a4).getARGB());
    EXPECT_EQ (tileRow.getSummaryLabel().findColour (juce::Label::textColourId), juce::Colours::black);
}

TEST_F (OutputOverviewTest, ATileRowsDeleteKeyRemovesItsOutputAfterTheKeyIsHandled)
{
    addOutput (IDs::OSCOUTPUT);
    addOutput (IDs::MIDIOUTPUT);
    RowOwner owner (*engine, mappingOutput);
    // This plain pointer is valid only until the owner drops the row; it is not used after the key
    // press that deletes.
    auto* row = owner.row.get();

    // With a modifier held the delete key is refused, and so is an ordinary letter. Pumping
    // afterwards makes sure that no removal was posted either.
    for (auto mods :
         { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_FALSE (row->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, mods, 0)));
    EXPECT_FALSE (row->keyPressed (juce::KeyPress ('d')));
    pumpMessages();
    EXPECT_EQ (mappingOutput.getNumChildren(), 2);

    // The removal waits until the row's handler has returned: the tile may then delete the row.
    undo()->clearUndoHistory();
    // Backspace works as a delete key too. The undo history was emptied just before, so the
    // canUndo check at the end speaks for this removal alone: it cannot be undone.
    EXPECT_TRUE (row->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (mappingOutput.getNumChildren(), 2);
    EXPECT_NE (owner.row, nullptr);
    // The posted removal runs here; the tree tells RowOwner, which destroys the row.
    pumpMessages();
    ASSERT_EQ (mappingOutput.getNumChildren(), 1);
    EXPECT_EQ (mappingOutput.getChild (0).getType(), IDs::MIDIOUTPUT);
    EXPECT_EQ (owner.row, nullptr);
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (OutputOverviewTest, ATileRowsMenuDeletesAndALeftPressAsksTheInspectorForIt)
{
    addOutput (IDs::OSCOUTPUT);
    addOutput (IDs::MIDIOUTPUT);
    openInspector();
    EXPECT_EQ (list().getSelectedIndex(), 0);

    // A left press on the row of the second output: the inspector's list chooses it.
    SceneViewableOutputOverviewComponent second (*engine, mappingOutput.getChild (1));
    // This row is a separate component from the inspector's own rows, so the selection can only
    // change through what the press posts.
    window.addAndMakeVisible (second);
    second.setBounds (0, 250, 220, 35);
    second.mouseDown (mouseEventOn (second, { 40.0f, 10.0f }));
    pumpMessages();
    EXPECT_EQ (list().getSelectedIndex(), 1);
    EXPECT_EQ (shownInSettings(), "MIDI Message");
    // The pressed row takes the keyboard focus itself, which is what lets its delete key work
    // afterwards.
    EXPECT_TRUE (second.hasKeyboardFocus (false));
    window.removeChildComponent (&second);

    // A right press offers "Delete"; dismissing the menu leaves the output, choosing it removes it.
    juce::StringArray offered;
    // The handler reads this by reference at each press: 0 stands for a dismissed menu, 1 is the
    // id of "Delete".
    int answer = 0;
    SidebarMenus::install (
        [&] (const juce::PopupMenu& menu)
        {
            // Each item is noted as its text and id, and the answer is returned in place of a
            // person's choice.
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                offered.add (it.getItem().text + "#" + juce::String (it.getItem().itemID));
            return answer;
        });

    RowOwner owner (*engine, mappingOutput);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    owner.row->mouseDown (mouseEventOn (*owner.row, { 40.0f, 10.0f }, right));
    pumpMessages();
    // Compared before the second press, which adds the same item to the list again.
    EXPECT_EQ (offered, juce::StringArray ({ "Delete#1" }));
    EXPECT_EQ (mappingOutput.getNumChildren(), 2);

    answer = 1;
    owner.row->mouseDown (mouseEventOn (*owner.row, { 40.0f, 10.0f }, right));
    pumpMessages();
    ASSERT_EQ (mappingOutput.getNumChildren(), 1);
    EXPECT_EQ (mappingOutput.getChild (0).getType(), IDs::MIDIOUTPUT);
    EXPECT_EQ (owner.row, nullptr);
    // The open inspector's list has followed a removal made from a tile row.
    EXPECT_EQ (list().getNumRows(), 1);
}

TEST_F (OutputOverviewTest, ANameLabelPassesPressesAndDragsToItsTile)
{
    struct Tile : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        void mouseDrag (const juce::MouseEvent&) override { ++drags; }
        int downs = 0, drags = 0;
    } tile;

    // Declared after the tile, so the label is destroyed first, while its parent still exists.
    NameLabel label;
    tile.addAndMakeVisible (label);
    EXPECT_FALSE (label.isEditableOnSingleClick() || label.isEditableOnDoubleClick());
    EXPECT_EQ (label.getFont().getHeight(), 12.0f);
    // A minimum scale of 1 keeps long names from being squeezed to fit.
    EXPECT_EQ (label.getMinimumHorizontalScale(), 1.0f);
    // The handlers are called on the label itself, so the tile's counters rise only if the label
    // passes the events on.
    label.mouseDown (mouseEventOn (label));
    label.mouseDrag (mouseEventOn (label));
    EXPECT_EQ (tile.downs, 1);
    EXPECT_EQ (tile.drags, 1);
}
