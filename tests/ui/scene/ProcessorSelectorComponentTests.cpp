/*
 * Drives the processor chooser inside a real window: searching its list, choosing from it, and
 * opening it with the mouse. The fixture installs test processors, loads them into the engine and
 * puts the arrangement area on the desktop, so mouse events can go in through the window's peer. A
 * test first binds an arrangement with a given number of scenes, then opens the chooser by call or
 * by right click, and finally reads the result from the model's trees. Much of the work arrives by
 * message, so the loop is pumped before results are read.
 */
#include "core/UnsavedWork.h"
#include "model/ProcessorFactory.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/TestProcessors.h"
#include "ui/scene/ArrangementComponent.h"
#include "ui/scene/ProcessorSelectorComponent.h"

namespace
{
/** The current-scene area on the screen over the manager's arrangement, with "scaler" and "Zoom" installed. */
class ProcessorSelectorTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        test_processors::install (test_processors::scaler, "scaler.processor");
        test_processors::install (test_processors::upperCase, "zoom.processor");
        engine->processors().loadProcessors (
            engine->getUnsavedWork().getFileWork()); // the engine was made before they were in place

        window.setBounds (0, 0, 800, 600);
        // Only a component on the desktop has a peer, and click() sends its events through that
        // peer.
        window.addToDesktop (0);
        window.setVisible (true);
        area = std::make_unique<ArrangementComponent> (*engine);
        window.addAndMakeVisible (*area);
        area->setBounds (window.getLocalBounds());
        testing_support::runMessageLoopUntil ([this] { return window.getPeer() != nullptr; });
    }

    void TearDown() override
    {
        // Order matters here: the call-out is dismissed and its messages run while the area still
        // exists, and the area, which was built on the engine, goes before the base class tears
        // down.
        if (auto* box = area->getProcessorCallOut())
            box->dismiss();

        testing_support::pumpMessages();
        window.removeFromDesktop();
        area = nullptr;
        ArrangementManagerTest::TearDown();
    }

    /** Binds the area to the manager's current arrangement, as the main component does. */
    void showArrangement (int scenes)
    {
        bindArrangementsWithScenes ({ scenes });

        // Trims any scenes beyond the number asked for, so that 0 really gives an arrangement
        // without a scene.
        while (arrangements().getArrangement().getNumScenes() > scenes)
            arrangements().getArrangement().removeScene (0);

        area->setArrangementTree (arrangementNode());
    }

    // Null when no call-out opened or when it holds no chooser, so callers assert on the result
    // before using it.
    ProcessorSelectorComponent* openChooser()
    {
        area->showProcessorMenu ({ 300, 200 });
        auto* box = area->getProcessorCallOut();
        return box != nullptr ? testing_support::findChild<ProcessorSelectorComponent> (*box) : nullptr;
    }

    static juce::StringArray names (const ProcessorSelectorComponent& chooser)
    {
        juce::StringArray result;

        for (const auto& info : chooser.getFilteredList())
            result.add (info.name);

        return result;
    }

    // The position is in window coordinates. Three events are sent: a move with no button, the
    // press, and the release. The clock jumps 1000 ms first and then 20 ms an event, so two calls
    // in a row are too far apart to count as a double click.
    void click (juce::Point<int> position, juce::ModifierKeys button)
    {
        auto* peer = window.getPeer();
        const auto at = position.toFloat();
        time += 1000;

        for (auto mods : { juce::ModifierKeys(), button, juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 20);
    }

    juce::UndoManager& undoManager() { return *UndoController::getUndoManager (*engine); }

    juce::Component window;
    std::unique_ptr<ArrangementComponent> area;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (ProcessorSelectorTest, TheSearchMatchesNamesExactlyAsTypedAndSortsByCharacterCode)
{
    showArrangement (1);
    auto* chooser = openChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getBounds().getWidth(), ProcessorSelectorComponent::defaultWidth);
    EXPECT_EQ (chooser->getSearchBox().getBounds(), juce::Rectangle<int> (10, 10, 230, 20));
    EXPECT_EQ (chooser->getListBox().getBounds(), juce::Rectangle<int> (10, 40, 230, 250));
    testing_support::saveTestImage (testing_support::renderComponent (*chooser), "processor-chooser");

    struct Case
    {
        const char* search;
        juce::StringArray expected;
    };

    // Sorting is by character code, so "Zoom" (Z is 90) comes before "invert" (i is 105) and
    // "scaler" (s is 115). A search of nothing but white space lists everything, yet spaces beside
    // other characters count: " er" finds nothing although "er" finds two. Case counts too, as
    // "zoom" against "Zo" shows.
    const Case cases[] = {
        { "", { "Zoom", "invert", "scaler" } },
        { "  \t", { "Zoom", "invert", "scaler" } },
        { "er", { "invert", "scaler" } },
        { "zoom", {} },
        { "Zo", { "Zoom" } },
        { " er", {} },
        { "scaler ", {} },
        { "e", { "invert", "scaler" } },
    };

    for (const auto& c : cases)
    {
        // Passing true makes the box announce the change as typing would; the pump then delivers
        // it to the chooser before the list is read.
        chooser->getSearchBox().setText (c.search, true);
        testing_support::pumpMessages();
        EXPECT_EQ (names (*chooser), c.expected) << "search \"" << c.search << "\"";
        EXPECT_EQ (chooser->getListBox().getModel()->getNumRows(), c.expected.size());
    }
}

TEST_F (ProcessorSelectorTest, AChoiceMakesASceneWhenThereIsNoneAndIsOneUndoStep)
{
    showArrangement (0);
    EXPECT_TRUE (area->getHintLabel().isVisible());
    // Starts from an empty history, so that one undo must empty it again if the choice was a
    // single step.
    undoManager().clearUndoHistory();

    // Without a canvas, a right click on the area offers the chooser.
    click ({ 100, 100 }, juce::ModifierKeys::rightButtonModifier);
    auto* box = area->getProcessorCallOut();
    ASSERT_NE (box, nullptr);
    auto* chooser = testing_support::findChild<ProcessorSelectorComponent> (*box);
    ASSERT_NE (chooser, nullptr);
    int boxes = 0;

    // Call-outs are counted among the desktop's own components, which would reveal a second one
    // that getProcessorCallOut() does not return.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        boxes += dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)) != nullptr ? 1 : 0;

    EXPECT_EQ (boxes, 1) << "one press opens one chooser";
    ASSERT_EQ (chooser->getNumRows(), 3);

    // Three rows have the indices 0 to 2, so 3 is the first one past the end and -1 stands for no
    // row. Neither may make a scene or close the chooser.
    chooser->addProcessor (3);
    chooser->addProcessor (-1);
    EXPECT_EQ (arrangements().getArrangement().getNumScenes(), 0) << "a click below the last row does nothing";
    EXPECT_NE (area->getProcessorCallOut(), nullptr);

    // Row 2 of Zoom, invert, scaler is "scaler".
    chooser->addProcessor (2);
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([this] { return area->getProcessorCallOut() == nullptr; }));

    ASSERT_EQ (arrangements().getArrangement().getNumScenes(), 1);
    // A ValueTree is a handle to a shared node, so this same variable shows the list empty after
    // the undo below.
    const auto processors = engine->arrangements().getCurrentSceneTree().getChildWithName (IDs::SIGNALPROCESSORLIST);
    ASSERT_EQ (processors.getNumChildren(), 1);
    EXPECT_EQ (processors.getChild (0)[IDs::ProcessorId].toString(), "scaler");
    EXPECT_EQ ((int) processors.getChild (0)[IDs::NumSendPorts], 2) << "the processor model completes the node";

    testing_support::pumpMessages();
    ASSERT_NE (area->getCurrentSceneComponent(), nullptr);
    EXPECT_FALSE (area->getCurrentSceneComponent()->isEmpty()) << "the canvas shows the new tile";

    EXPECT_EQ (undoManager().getUndoDescription(), "Add Signal Processor");
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (processors.getNumChildren(), 0);
    // The scene had to be made to hold the processor, but it stays when the processor is undone:
    // the list is empty and the scene count is still 1.
    EXPECT_FALSE (undoManager().canUndo()) << "the new scene is not part of the step";
    EXPECT_EQ (arrangements().getArrangement().getNumScenes(), 1);
}

TEST_F (ProcessorSelectorTest, ARightClickOnTheCanvasBackgroundOffersTheChooser)
{
    showArrangement (2);
    testing_support::pumpMessages();
    auto* canvas = area->getCurrentSceneComponent();
    ASSERT_NE (canvas, nullptr);
    // click() takes window coordinates, so the point, 40 pixels in from the canvas's right edge,
    // is converted from the canvas's own.
    const auto background = window.getLocalPoint (canvas, juce::Point<int> (canvas->getWidth() - 40, 300));

    // The left button goes first: had it opened the chooser, the right click after it would prove
    // nothing.
    click (background, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (area->getProcessorCallOut(), nullptr);

    click (background, juce::ModifierKeys::rightButtonModifier);
    auto* box = area->getProcessorCallOut();
    ASSERT_NE (box, nullptr);
    ASSERT_NE (testing_support::findChild<ProcessorSelectorComponent> (*box), nullptr);

    // A choice made in the list itself, as a click on its row delivers it.
    auto& chooser = *testing_support::findChild<ProcessorSelectorComponent> (*box);
    auto& model = *chooser.getListBox().getModel();
    // Row 1 is "invert" in the sorted list. The model is called directly, with an event that is
    // mostly blank, so no row has to be found on the screen.
    model.listBoxItemClicked (1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f,
                                                   0.0f, 0.0f, 0.0f, 0.0f, &chooser, &chooser, juce::Time(), {},
                                                   juce::Time(), 1, false));
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([this] { return area->getProcessorCallOut() == nullptr; }));
    // The processor is looked for in the first of the two scenes, the one the area shows after
    // binding.
    const auto processors = arrangementNode().getChild (0).getChildWithName (IDs::SIGNALPROCESSORLIST);
    ASSERT_EQ (processors.getNumChildren(), 1);
    EXPECT_EQ (processors.getChild (0)[IDs::ProcessorId].toString(), "invert");
}
