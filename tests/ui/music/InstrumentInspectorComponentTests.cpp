/*
 * Tests the shared base of the instrument inspector pages through a minimal page with no panels of
 * its own. Each test builds an instrument node, wraps it in a BareInstrumentPage, and checks how
 * the base turns the node's parameters into chooser items and pairs of panels. The chooser's
 * selection decides which panels are visible, by way of the page's shouldShowPanel(). The
 * remaining tests cover whether a parameter is driven by an input and how dropped device inputs
 * reach inputDropped(). The chooser's first selection arrives by message, so the tests that depend
 * on it pump messages after building the page.
 */
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "model/MusicIDs.h"
#include "music/InstrumentKinds.h"
#include "music/NoteMatrix.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"
#include "support/InstrumentScene.h"
#include "support/MessageLoop.h"
#include "ui/music/InstrumentInspectorComponent.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
/** The smallest page on the shared base: no panels of its own, the chooser in the header, drops kept. */
class BareInstrumentPage final : public InstrumentInspectorComponent
{
public:
    BareInstrumentPage (KorvelEngine& engine, const juce::ValueTree& node)
        : InstrumentInspectorComponent (engine, node, "note-matrix", engine.getSignalMonitor())
    {
        // Called from this constructor and not left to the base, because virtual calls made while
        // the base is being constructed would not reach the overrides below.
        setupParameters();
    }

    void layoutHeaderContent (juce::Rectangle<int> area) override { viewChooser.setBounds (area.removeFromLeft (100)); }

    bool shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel) override
    {
        // The first value tells whether the panel belongs to a parameter at all; only then does
        // the second, its visibility under the current choice, mean anything.
        if (const auto [found, shown] = getParameterPanelVisibility (panel); found)
            return shown;

        // A panel that belongs to no parameter is shown along with the main panel choice.
        return isMainPanelChosen();
    }

    void inputDropped (const juce::DragAndDropTarget::SourceDetails& details) override
    {
        dropped.add (details.description);
    }

    // The descriptions of accepted drops in order of arrival, so a test can check both their
    // number and their content.
    juce::Array<juce::var> dropped;
};

juce::ValueTree parameterNode (const juce::String& id, const juce::String& name)
{
    juce::ValueTree node (IDs::INSTRUMENTPARAMETER, { { IDs::parameterId, id } });

    // An empty name leaves the property out altogether, which makes the nameless parameter some
    // tests need.
    if (name.isNotEmpty())
        node.setProperty (IDs::parameterName, name, nullptr);

    // The combination starts without inputs, so the parameter counts as not driven until a test
    // appends one.
    node.appendChild (juce::ValueTree (IDs::INPUTCOMBINATION), nullptr);
    return node;
}

juce::ValueTree instrumentWithParameters (std::initializer_list<juce::ValueTree> parameters)
{
    juce::ValueTree node (IDs::INSTRUMENT, { { IDs::Type, "NOTEMATRIX" } });
    juce::ValueTree list (IDs::INSTRUMENTPARAMETERS);

    // Appending shares the node and does not copy it, so a test that keeps its own handle to a
    // parameter can go on changing what the page sees. A node can have only one parent, so each
    // one passed in must be fresh.
    for (const auto& parameter : parameters)
        list.appendChild (parameter, nullptr);

    node.appendChild (list, nullptr);
    return node;
}

juce::StringArray titlesOfVisiblePanels (const InspectorComponent& page)
{
    juce::StringArray titles;

    // Titles come out in panel list order, and a panel counts by its own visible flag, so the page
    // needs no window.
    for (const auto& panel : page.getPanelList())
        if (panel->isVisible())
            titles.add (panel->getPanelTitle());

    return titles;
}

juce::StringArray chooserItems (juce::ComboBox& box)
{
    juce::StringArray items;

    // Ids are listed with the texts because they can have gaps and then do not follow from the
    // index.
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));

    return items;
}

// The first element names the kind of drag source; the drop test reads the input's name back from
// index 3.
juce::var deviceInputDescription() { return juce::Array<juce::var> { "DeviceInput", 12345, 1, "Button1", -1 }; }
} // namespace

TEST (InstrumentInspector, ANoteMatrixsParametersAreChosenOneAtATime)
{
    KorvelEngine engine;
    SceneInstrumentKinds kinds;
    registerInstrumentKinds (kinds, engine.midiOutputs());
    {
        InstrumentScene<NoteMatrix> matrix (1, engine, kinds);
        auto node = matrix.tree.getChildWithName (IDs::INSTRUMENTLIST).getChild (0);
        BareInstrumentPage page (engine, node);
        page.setSize (1400, 400);

        EXPECT_EQ (chooserItems (page.getViewChooser()).joinIntoString ("|"), "1 Main Panel|2 Velocity|3 Note Length");
        // The items are there at once but the selection is not, so no panel may show between
        // construction and the first message.
        EXPECT_TRUE (page.getSelectedPanelName().isEmpty()) << "the first choice arrives later";
        EXPECT_TRUE (titlesOfVisiblePanels (page).isEmpty());

        pumpMessages();
        EXPECT_EQ (page.getSelectedPanelName(), "Main Panel");
        EXPECT_TRUE (titlesOfVisiblePanels (page).isEmpty()) << "the bare page has no main panels";

        // The synchronous notification switches the panels before the call returns, so no pumping
        // is needed.
        page.getViewChooser().setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (titlesOfVisiblePanels (page).joinIntoString ("|"), "Inputs (Velocity)|Velocity");

        page.getViewChooser().setSelectedId (3, juce::sendNotificationSync);
        EXPECT_EQ (titlesOfVisiblePanels (page).joinIntoString ("|"), "Inputs (Note Length)|Note Length");

        page.getViewChooser().setSelectedId (1, juce::sendNotificationSync);
        EXPECT_TRUE (titlesOfVisiblePanels (page).isEmpty());
    }
}

TEST (InstrumentInspector, IdsAdvanceForNamelessParametersAndSameNamesShowTogether)
{
    KorvelEngine engine;
    BareInstrumentPage page (
        engine, instrumentWithParameters ({ parameterNode ("A", "Spread"), parameterNode ("B", {}),
                                            parameterNode ("C", "Spread"), parameterNode ("D", "Depth") }));
    page.setSize (2400, 400);
    pumpMessages();

    // The nameless B uses up id 3 without getting an item: A is 2, C is 4 and D is 5. An id
    // therefore still tells a parameter's position in the list.
    EXPECT_EQ (chooserItems (page.getViewChooser()).joinIntoString ("|"), "1 Main Panel|2 Spread|4 Spread|5 Depth");
    // Four parameters with two panels each, an inputs panel and a value panel.
    EXPECT_EQ (page.getPanelList().size(), 8u) << "the nameless parameter still gets its two panels";

    page.getViewChooser().setSelectedId (4, juce::sendNotificationSync);
    // Choosing C also shows A, since panels are matched by parameter name and not by id; both
    // pairs appear in list order.
    EXPECT_EQ (titlesOfVisiblePanels (page).joinIntoString ("|"), "Inputs (Spread)|Spread|Inputs (Spread)|Spread");

    page.getViewChooser().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (titlesOfVisiblePanels (page).joinIntoString ("|"), "Inputs (Depth)|Depth");

    BareInstrumentPage none (engine, instrumentWithParameters ({}));
    EXPECT_EQ (chooserItems (none.getViewChooser()).joinIntoString ("|"), "1 Main Panel");
    EXPECT_TRUE (none.getPanelList().empty());
}

TEST (InstrumentInspector, AParameterIsDrivenWhileItsCombinationHoldsAnInput)
{
    KorvelEngine engine;
    auto velocity = parameterNode ("Velocity", "Velocity");
    auto noCombination = juce::ValueTree (IDs::INSTRUMENTPARAMETER, { { IDs::parameterId, "NoteSpread" } });
    // The page shares the velocity node with this test, so the changes below reach it without
    // rebuilding the page.
    BareInstrumentPage page (engine, instrumentWithParameters ({ velocity, noCombination }));

    EXPECT_FALSE (page.isParameterDrivenByInput (IDs::Velocity));
    juce::ValueTree input (IDs::INPUTIDENTIFIER);
    velocity.getChildWithName (IDs::INPUTCOMBINATION).appendChild (input, nullptr);
    // The answer changes with no messages pumped in between, both after adding the input and after
    // removing it.
    EXPECT_TRUE (page.isParameterDrivenByInput (IDs::Velocity));
    velocity.getChildWithName (IDs::INPUTCOMBINATION).removeChild (input, nullptr);
    EXPECT_FALSE (page.isParameterDrivenByInput (IDs::Velocity));

    EXPECT_FALSE (page.isParameterDrivenByInput (IDs::NoteSpread)) << "no combination counts as not driven";
    // An unknown parameter id is a valid question and gives false.
    EXPECT_FALSE (page.isParameterDrivenByInput (IDs::NoteLength)) << "no such parameter";
}

TEST (InstrumentInspector, DeviceInputsDroppedOnThePageGoToWhatItEdits)
{
    KorvelEngine engine;
    BareInstrumentPage page (engine, instrumentWithParameters ({}));
    // Both drags have a null source component, so the page has to judge them by their description
    // alone.
    const juce::DragAndDropTarget::SourceDetails input { deviceInputDescription(), nullptr, {} };
    const juce::DragAndDropTarget::SourceDetails tile { "MappingInputComponent", nullptr, {} };

    EXPECT_TRUE (page.isInterestedInDragSource (input));
    EXPECT_FALSE (page.isInterestedInDragSource (tile));
    page.itemDropped (input);
    // Stops here if nothing arrived, as the next line reads the first entry.
    ASSERT_EQ (page.dropped.size(), 1);
    EXPECT_EQ (page.dropped[0][3].toString(), "Button1");
}
