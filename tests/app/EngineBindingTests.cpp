/*
 * Loads two projects in turn under one binding and checks that the arrangement manager follows
 * each to its first arrangement and that arrangement's first scene.
 */
#include "app/EngineBinding.h"
#include "support/ArrangementManagerTest.h"

#include <gtest/gtest.h>

namespace
{
using EngineBindingTest = ArrangementManagerTest;
} // namespace

TEST_F (EngineBindingTest, EveryLoadedProjectRunsItsFirstArrangement)
{
    // Made before the first load and kept through both, so the second load tests re-binding, not a
    // fresh binding.
    EngineBinding binding (*project, engine->arrangements());

    project->loadProject (Project::createEmptyProjectTree());
    settle();
    const auto firstManagerNode = project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER);
    ASSERT_EQ (firstManagerNode.getNumChildren(), 1);
    EXPECT_EQ (firstManagerNode.getChild (0)[IDs::Name].toString(), "New Arrangement");
    // Ancestry ties the manager to this project's own node; a matching name alone would not.
    EXPECT_TRUE (engine->arrangements().getCurrentSceneTree().isAChildOf (firstManagerNode.getChild (0)));

    // Another project re-binds the manager to its own first arrangement.
    auto next = Project::createEmptyProjectTree();
    next.getChildWithName (IDs::ARRANGEMENTMANAGER)
        .appendChild (makeArrangementNode ("Encore", { "Intro", "Finale" }), nullptr);
    project->loadProject (next);
    settle();

    EXPECT_EQ (arrangementNode()[IDs::Name].toString(), "Encore");
    EXPECT_EQ (engine->arrangements().getCurrentSceneTree()[IDs::Title].toString(), "Intro");
    // Beyond the tree, "Intro" must exist as a running scene object.
    ASSERT_NE (arrangements().getArrangement().getCurrentScene(), nullptr);
    EXPECT_TRUE (arrangements().getArrangement().getCurrentScene()->isActive());
}
