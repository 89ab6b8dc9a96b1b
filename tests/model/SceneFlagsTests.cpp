/*
 * Checks when a scene's nodes may send: while their scene is active, or while it is global and the
 * engine's current scene does not ignore global scenes. SceneFlags objects made on the same
 * EngineFlags affect one another through it: the scene activated last is the current one, until it
 * is deactivated or destroyed.
 */
#include "model/SceneFlags.h"

#include <gtest/gtest.h>

#include <memory>

TEST (SceneFlags, NodesMaySendWhileTheSceneIsActiveOrGlobalAndNotShutOut)
{
    enum Current
    {
        none,
        plain,
        ignoring
    };

    // An active scene may send whatever the other one says, as in the last case; the ignore flag
    // matters to a scene that is merely global.
    const struct
    {
        bool active, global;
        Current current;
        bool allowed;
    } cases[] = {
        { true, false, none, true },    { false, false, none, false },    { false, true, none, true },
        { false, true, plain, true },   { false, true, ignoring, false }, { false, false, plain, false },
        { true, true, ignoring, true },
    };

    for (auto& c : cases)
    {
        EngineFlags engine;
        SceneFlags scene { engine }, other { engine };
        other.setIgnoresGlobalScenesFlag (c.current == ignoring);

        if (c.current != none)
            other.setActiveFlag (true);

        // Activated after the other, as the current scene would be.
        scene.setActiveFlag (c.active);
        scene.setGlobalFlag (c.global);

        // Deactivated after the newcomer is activated, the order of a real change of scene.
        if (c.active)
            other.setActiveFlag (false);

        EXPECT_EQ (scene.allowsSending(), c.allowed) << c.active << c.global << (int) c.current;
    }
}

TEST (SceneFlags, TheCurrentScenesIgnoreFlagActsAtOnceAndLeavesWithIt)
{
    EngineFlags engine;
    SceneFlags global { engine };
    global.setGlobalFlag (true);
    auto current = std::make_unique<SceneFlags> (engine);
    current->setActiveFlag (true);
    EXPECT_TRUE (global.allowsSending());

    current->setIgnoresGlobalScenesFlag (true);
    EXPECT_FALSE (global.allowsSending());

    // A new scene activated before the old one is deactivated takes over.
    SceneFlags next { engine };
    next.setActiveFlag (true);
    EXPECT_TRUE (global.allowsSending());
    // The old scene is no longer current, so deactivating it must not clear `next` from that
    // place.
    current->setActiveFlag (false);
    EXPECT_TRUE (global.allowsSending());

    // An inactive scene's flag counts for nothing.
    current->setIgnoresGlobalScenesFlag (true);
    EXPECT_TRUE (global.allowsSending());

    next.setIgnoresGlobalScenesFlag (true);
    EXPECT_TRUE (global.currentSceneIgnoresGlobalScenes());
    EXPECT_FALSE (global.allowsSending());

    // Destroying a scene that is no longer current must likewise leave `next` current, still
    // shutting the global scene out.
    current.reset();
    EXPECT_FALSE (global.allowsSending());
}

TEST (SceneFlags, AGoneCurrentSceneShutsNoOneOut)
{
    EngineFlags engine;
    SceneFlags global { engine };
    global.setGlobalFlag (true);

    {
        // Here the ignore flag is set before activation, and it must count from the moment the
        // scene becomes current.
        SceneFlags current { engine };
        current.setIgnoresGlobalScenesFlag (true);
        current.setActiveFlag (true);
        EXPECT_FALSE (global.allowsSending());
    }

    EXPECT_TRUE (global.allowsSending());
}

TEST (SceneFlags, TheCurrentSceneOfOneEngineShutsOutOnlyThatEnginesGlobalScenes)
{
    EngineFlags first, second;
    SceneFlags firstGlobal { first }, secondGlobal { second }, secondCurrent { second };
    firstGlobal.setGlobalFlag (true);
    secondGlobal.setGlobalFlag (true);

    SceneFlags firstCurrent { first };
    firstCurrent.setIgnoresGlobalScenesFlag (true);
    firstCurrent.setActiveFlag (true);
    // If the engines shared one current scene, this call would replace firstCurrent and let
    // firstGlobal send again.
    secondCurrent.setActiveFlag (true); // made current after the first engine's, in the other engine

    EXPECT_FALSE (firstGlobal.allowsSending()) << "the first engine's current scene shuts its global scenes out";
    EXPECT_TRUE (secondGlobal.allowsSending()) << "the second engine's current scene does not";
    EXPECT_TRUE (secondCurrent.isActive());
    EXPECT_TRUE (firstCurrent.isActive());
}
