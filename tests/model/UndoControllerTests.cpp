/*
 * Checks how edits are grouped into undo steps by time, with a manual clock instead of real
 * waiting. An edit goes through the engine's undo manager and then pumps the message loop; at()
 * moves the clock and pumps again, which lets the controller close a transaction older than a
 * second. The tests then undo and read the tree to see which edits shared a step.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "model/UndoController.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
const juce::Identifier level { "Level" };

class UndoControllerTest : public ::testing::Test
{
protected:
    void TearDown() override { testing_support::pumpMessages(); }

    juce::UndoManager& undo() { return *UndoController::getUndoManager (*engine); }

    /** A new engine, with an undo controller of its own. */
    void startNewEngine()
    {
        engine.reset();
        engine.emplace (Engine::Options { .clock = &clock });
    }

    /** One user edit, as an editor makes it from a mouse or key callback. */
    void edit (int value)
    {
        tree.setProperty (level, value, &undo());
        testing_support::pumpMessages();
    }

    /** Moves to `ms` after the start of the test. */
    void at (int ms)
    {
        // `ms` counts from the start of the test, so only the difference moves the clock; calls
        // need times that do not decrease.
        clock.advance (ms - elapsed);
        elapsed = ms;
        testing_support::pumpMessages();
    }

    // Declared before the engine, which is given its address: members are destroyed in reverse
    // order, so the clock outlives the engine.
    ManualClock clock;
    std::optional<KorvelEngine> engine { std::in_place, Engine::Options { .clock = &clock } };
    juce::ValueTree tree { "NODE", { { level, 0 } } };
    int elapsed = 0;
};
} // namespace

TEST_F (UndoControllerTest, EditsWithinASecondAreOneStepAndALaterEditStartsAnother)
{
    // Where the edits fall between the controller's checks must not matter.
    for (int firstEdit : { 0, 1, 500, 999 })
    {
        SCOPED_TRACE (firstEdit);
        startNewEngine();
        tree.setProperty (level, 0, nullptr);
        elapsed = 0;
        undo(); // the controller's checks start now

        at (firstEdit);
        edit (1);
        at (firstEdit + 300);
        edit (2);
        at (firstEdit + 600);
        edit (3);
        at (firstEdit + 2001);
        edit (4);

        // For a first edit at 500 the others fall at 800, 1100 and 2501: the first three share a
        // step, so undoing goes from 4 to 3 and then straight to 0.
        EXPECT_EQ (undo().getUndoDescriptions().size(), 2);
        undo().undo();
        EXPECT_EQ ((int) tree[level], 3);
        undo().undo();
        EXPECT_EQ ((int) tree[level], 0);
        EXPECT_FALSE (undo().canUndo());
    }
}

TEST_F (UndoControllerTest, ANamedTransactionIsClosedOnceOlderThanASecond)
{
    undo().beginNewTransaction ("Move Node");
    edit (1);
    at (300);
    edit (2);
    at (2500);
    edit (3);

    // Newest first: the edit at 2500 opened a transaction without a name, while the one at 300
    // joined "Move Node".
    EXPECT_EQ (undo().getUndoDescriptions(), juce::StringArray ({ "", "Move Node" }));
    undo().undo();
    EXPECT_EQ ((int) tree[level], 2);
}

TEST_F (UndoControllerTest, AnEditAfterAnUndoIsAStepOfItsOwn)
{
    edit (1);
    at (2500);
    edit (2);
    undo().undo();
    at (2600);
    edit (5);

    // Had the 5 joined the step of the first edit, this undo would give 0 instead of 1.
    undo().undo();
    EXPECT_EQ ((int) tree[level], 1);
}

TEST_F (UndoControllerTest, ItLooksAtTheTimeOnlyWhileATransactionIsOpen)
{
    undo();
    auto* controller = engine->find<UndoController>();
    ASSERT_NE (controller, nullptr);
    EXPECT_FALSE (controller->isChecking()) << "nothing to close before the first edit";

    edit (1);
    EXPECT_TRUE (controller->isChecking());
    at (1500);
    EXPECT_FALSE (controller->isChecking()) << "closed, the transaction leaves nothing to look at";

    edit (2);
    EXPECT_TRUE (controller->isChecking());
    at (3000);
    EXPECT_FALSE (controller->isChecking());
    EXPECT_EQ (undo().getUndoDescriptions().size(), 2);
}
