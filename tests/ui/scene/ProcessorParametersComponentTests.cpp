/*
 * Checks the parameters panel of a signal processor at three levels. The first test builds panels
 * straight from hand-made nodes and pins their pixel layout. The second sends a value both ways
 * between a box and its node, and the third opens the panel through a tile's settings button on a
 * canvas. The nodes are plain value trees changed without an undo manager, so an entry in the undo
 * history could come only from the panel.
 */
#include "SceneCanvasTest.h"

#include "model/UndoController.h"
#include "ui/scene/ProcessorParametersComponent.h"
#include "ui/scene/SignalProcessorComponent.h"

using namespace testing_support;

namespace
{
/** A processor node with parameters of these names, each at 0.5. */
juce::ValueTree processorWith (std::initializer_list<const char*> names)
{
    juce::ValueTree processor (IDs::SIGNALPROCESSOR), parameters (IDs::PARAMETERS);

    for (const auto* name : names)
    {
        juce::ValueTree parameter (IDs::SIGNALPROCESSORPARAMETER);
        // The id is the lower-cased name, so "Gain" has the id "gain" and a label that showed the
        // id would fail the name checks.
        parameter.setProperty (IDs::ParameterID, juce::String (name).toLowerCase(), nullptr);
        parameter.setProperty (IDs::Name, name, nullptr);
        parameter.setProperty (IDs::Value, 0.5, nullptr);
        parameters.appendChild (parameter, nullptr);
    }

    processor.appendChild (parameters, nullptr);
    return processor;
}
} // namespace

TEST_F (SceneCanvasTest, ParametersPanelIsSixtyHighEmptyAndThirtyARowWithNameAndBox)
{
    EXPECT_EQ (ProcessorParametersComponent (juce::ValueTree (IDs::SIGNALPROCESSOR)).getBounds(),
               juce::Rectangle<int> (0, 0, 160, 60))
        << "no parameters list";
    EXPECT_EQ (ProcessorParametersComponent (processorWith ({})).getBounds(), juce::Rectangle<int> (0, 0, 160, 60));
    // Height is 16 above, 30 a row and 16 below: one row gives 62, three give 122. No rows would
    // give 32, but the panel is expected to be 60 then.
    EXPECT_EQ (ProcessorParametersComponent (processorWith ({ "Gain" })).getHeight(), 62);

    ProcessorParametersComponent panel (processorWith ({ "Gain", "Offset", "Smoothing" }));
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 160, 122));
    ASSERT_EQ (panel.getNumRows(), 3);

    const char* names[] = { "Gain", "Offset", "Smoothing" };

    for (int i = 0; i < 3; ++i)
    {
        const auto y = 16 + 30 * i;
        EXPECT_EQ (panel.getNameLabel (i).getText(), names[i]);
        EXPECT_EQ (panel.getNameLabel (i).getBounds(), juce::Rectangle<int> (16, y, 68, 20)) << i;
        EXPECT_EQ (panel.getValueBox (i).getBounds(), juce::Rectangle<int> (94, y, 50, 20)) << i;
        EXPECT_TRUE (panel.getValueBox (i).isVisible());
    }

    saveTestImage (renderComponent (panel), "ProcessorParametersThreeRows");
}

TEST_F (SceneCanvasTest, ATypedParameterValueIsStoredAtOnceWithoutUndoAndOutsideChangesReachTheBox)
{
    auto processor = processorWith ({ "Gain", "Offset" });
    auto offset = processor.getChildWithName (IDs::PARAMETERS).getChild (1);
    ProcessorParametersComponent panel (processor);
    // Cleared after the panel is built, so that canUndo() below speaks for the typed edit alone.
    undo()->clearUndoHistory();

    panel.getValueBox (1).textEdited ("0.25");
    EXPECT_DOUBLE_EQ ((double) offset[IDs::Value], 0.25);
    EXPECT_DOUBLE_EQ ((double) processor.getChildWithName (IDs::PARAMETERS).getChild (0)[IDs::Value], 0.5);
    EXPECT_FALSE (undo()->canUndo());

    offset.setProperty (IDs::Value, 0.75, nullptr);
    // The box is read after the message queue has run, as the change may reach it by message.
    pumpMessages();
    EXPECT_DOUBLE_EQ ((double) panel.getValueBox (1).value.getValue(), 0.75);
}

TEST_F (SceneCanvasTest, TheProcessorTilesSettingsButtonOpensItsParametersInACallOutBesideTheButton)
{
    auto processor = addProcessor (300, 0);
    // A ValueTree node has one parent at a time, so the list is copied out of the temporary
    // processor before it is added here.
    processor.appendChild (
        processorWith ({ "Gain", "Offset", "Smoothing" }).getChildWithName (IDs::PARAMETERS).createCopy(), nullptr);
    auto& tile = *makeCanvas().getSignalProcessorTiles()[0];
    auto& button = tile.getSettingsButton();

    button.triggerClick();
    // triggerClick() posts its click as a message, so no call-out is open until the loop has run.
    runMessageLoopUntil ([] { return ! findOpenCallOutBoxes().isEmpty(); });
    const auto boxes = findOpenCallOutBoxes();
    ASSERT_EQ (boxes.size(), 1);
    auto* panel = findChild<ProcessorParametersComponent> (*boxes[0]);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds().getWidth(), 160);
    EXPECT_EQ (panel->getBounds().getHeight(), 122) << "three rows";
    EXPECT_EQ (panel->getNameLabel (2).getText(), "Smoothing");
    EXPECT_TRUE (boxes[0]->getScreenBounds().expanded (2).intersects (button.getScreenBounds()))
        << "the call-out points at the button";

    boxes[0]->dismiss();
    // Waiting until the box is gone keeps it from being found by a later test.
    runMessageLoopUntil ([] { return findOpenCallOutBoxes().isEmpty(); });
}
