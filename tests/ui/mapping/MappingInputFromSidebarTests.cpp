#include "../sidebar/SidebarTest.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "support/ComponentImages.h"
#include "support/TestGlove.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/mapping/MappingInputInspectorComponent.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"
#include "ui/sidebar/DeviceInputSelectorComponent.h"

using namespace testing_support;

namespace
{
/** The window's backdrop, so that the screenshot shows the editor on a dark ground. */
struct Backdrop final : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1e1e24)); }
};
} // namespace

/**
    One window as a person sees the editor: the sidebar's device input lists
    at the top left, the scene canvas beside them and the inspector area
    below, driven through the window's peer as a mouse would drive it.
*/
class MappingInputFromSidebarTest : public SidebarTest
{
protected:
    void SetUp() override
    {
        SidebarTest::SetUp();
        addInstalledIconFolders();
        TestGlove::registerKinds();
        bindArrangements (1, 1);
        scene = arrangementNode().getChild (0);

        auto gloveNode = TestGlove::makeNode (TestGlove::type, 0);
        gloveNode.setProperty (IDs::DeviceUniqueId, 31, nullptr);
        gloveNode.setProperty (IDs::UserDeviceName, "Left Glove", nullptr);
        glove = manager().createDevice (gloveNode);

        window.setOpaque (true);
        window.setBounds (0, 0, 1200, 760);
        window.addToDesktop (0);
        window.setVisible (true);
        runMessageLoopUntil ([this] { return window.getPeer() != nullptr; });

        selector = std::make_unique<DeviceInputSelectorComponent>();
        window.addAndMakeVisible (*selector);
        selector->setBounds (0, 0, 390, 420);

        canvas = std::make_unique<SceneComponent> (scene);
        window.addAndMakeVisible (*canvas);
        canvas->setBounds (400, 0, 800, juce::jmax (420, canvas->getHeight()));

        window.addAndMakeVisible (area());
        area().setBounds (0, 430, 1200, 330);
        mouseTime = juce::Time::currentTimeMillis();
    }

    void TearDown() override
    {
        // The dropped input's drag image fades out in a window of its own: let it
        // go while the display is still open, not at the program's exit.
        runMessageLoopUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); });
        juce::ModifierKeys::currentModifiers = {};
        window.removeChildComponent (&area());
        area().clear();
        canvas.reset();
        selector.reset();
        deselectAllSceneItems();
        window.removeFromDesktop();
        SidebarTest::TearDown();
    }

    static InspectorContainerComponent& area() { return *InspectorContainerComponent::getInstance(); }

    void mouseAt (juce::Point<int> where, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where.toFloat(), mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime += 20);
    }

    /** A press and release at a point of the window, never taken for a double click. */
    void click (juce::Point<int> where)
    {
        mouseTime += 1000;
        mouseAt (where, {});
        mouseAt (where, juce::ModifierKeys::leftButtonModifier);
        mouseAt (where, {});
        pumpMessages();
    }

    /** The centre of a list's row, in window coordinates. */
    juce::Point<int> rowCentre (juce::ListBox& list, int row)
    {
        const auto rowBounds = list.getRowPosition (row, true);
        return window.getLocalPoint (&list, rowBounds.getCentre());
    }

    static int rowNamed (juce::ListBox& list, const juce::String& name)
    {
        for (int i = 0; i < list.getModel()->getNumRows(); ++i)
            if (list.getModel()->getNameForRow (i) == name)
                return i;

        return -1;
    }

    juce::ValueTree scene;
    std::shared_ptr<Device> glove;
    Backdrop window;
    std::unique_ptr<DeviceInputSelectorComponent> selector;
    std::unique_ptr<SceneComponent> canvas;
    juce::int64 mouseTime = 0;
};

TEST_F (MappingInputFromSidebarTest, GloveFlexInputDraggedOntoAnEmptyCanvasShowsInTheNewInputsInspector)
{
    ASSERT_TRUE (canvas->isEmpty());

    click (rowCentre (selector->getDeviceList(), 0));
    const auto flexSet = rowNamed (selector->getInputSetList(), "Flex");
    ASSERT_GE (flexSet, 0);
    click (rowCentre (selector->getInputSetList(), flexSet));
    ASSERT_EQ (selector->getInputList().getModel()->getNameForRow (0), "Little");

    // Press on "Little", drag it out of the lists and over the canvas, release there.
    const auto from = rowCentre (selector->getInputList(), 0);
    const auto to = window.getLocalPoint (canvas.get(), juce::Point<int> (150, 60));
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
    mouseTime += 1000;
    mouseAt (from, {});
    mouseAt (from, held);

    for (int step = 1; step <= 8; ++step)
        mouseAt (from + (to - from) * step / 8, held);

    pumpMessages();
    EXPECT_TRUE (canvas->isDropPlaceholderShown()) << "the drop place shows while the input is over the canvas";
    mouseAt (to, {});
    pumpMessages();

    const auto inputs = scene.getChildWithName (IDs::MAPPINGINPUTLIST);
    ASSERT_EQ (inputs.getNumChildren(), 1);
    const auto node = inputs.getChild (0);
    EXPECT_EQ (node[IDs::Name].toString(), "Little L");
    ASSERT_EQ (canvas->getMappingInputTiles().size(), 1);

    // The new tile's page is shown; a click on the tile keeps it.
    auto& tile = *canvas->getMappingInputTiles()[0];
    click (window.getLocalPoint (&tile, tile.getLocalBounds().getCentre()));
    auto* page = dynamic_cast<MappingInputInspectorComponent*> (area().getCurrentInspector().get());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getValueTree(), node);
    EXPECT_EQ (page->getTitleTextBox().getText(), "Little L");
    EXPECT_TRUE (page->getMovementPanel().isVisible());

    auto& dropArea = page->getInputsPanel().getDropArea();
    juce::StringArray shown;

    for (const auto& column : dropArea.getColumns())
        for (auto* slot : column->getSlots())
            shown.add (slot->getShownText());

    EXPECT_TRUE (shown.joinIntoString (",").contains ("Little")) << shown.joinIntoString (",");

    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    saveTestImage (image, "MappingInputDraggedFromSidebar");
}
