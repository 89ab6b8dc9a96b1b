#include "../scene/BoundSceneTest.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "support/ComponentImages.h"
#include "support/TestGlove.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/mapping/MappingInputInspectorComponent.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"
#include "ui/sidebar/DeviceInputSelectorComponent.h"

using namespace testing_support;

/**
    One window as a person sees the editor: the sidebar's device input lists
    at the top left, the scene canvas beside them and the inspector area
    below, driven through the window's peer as a mouse would drive it.
*/
class MappingInputFromSidebarTest : public BoundSceneTest
{
protected:
    void SetUp() override
    {
        BoundSceneTest::SetUp();
        glove = addTestGlove (31, 0, "Left Glove");

        // A dark ground, so that the screenshot shows the editor as a person sees it.
        window.ground = juce::Colour (0xff1e1e24);
        window.setOpaque (true);
        openWindow ({ 0, 0, 1200, 760 });

        selector = std::make_unique<DeviceInputSelectorComponent> (*engine);
        window.addAndMakeVisible (*selector);
        selector->setBounds (0, 0, 390, 420);

        addCanvas (400, 800, 420);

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
        BoundSceneTest::TearDown();
    }

    InspectorContainerComponent& area() { return *UserInterface::serviceOf<InspectorContainerComponent> (*engine); }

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

    std::shared_ptr<Device> glove;
    std::unique_ptr<DeviceInputSelectorComponent> selector;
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
