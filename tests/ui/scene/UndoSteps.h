#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <functional>

namespace testing_support
{
/**
    Undoes the last steps, each of which must carry the name, expecting the
    snapshot taken before them; then redoes them, expecting the snapshot of
    now again.
*/
inline void expectUndoAndRedo (juce::UndoManager& undoManager, const std::function<juce::String()>& snapshot,
                               const juce::String& before, int steps, const juce::String& name)
{
    const auto after = snapshot();

    for (int i = 0; i < steps; ++i)
    {
        EXPECT_EQ (undoManager.getUndoDescription(), name) << "step " << i;
        EXPECT_TRUE (undoManager.undo());
    }

    EXPECT_EQ (snapshot(), before) << name << ": undo";

    for (int i = 0; i < steps; ++i)
        EXPECT_TRUE (undoManager.redo());

    EXPECT_EQ (snapshot(), after) << name << ": redo";
    EXPECT_FALSE (undoManager.canRedo()) << name;
}
} // namespace testing_support
