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
        SceneFlags scene, other;
        other.setIgnoresGlobalScenesFlag (c.current == ignoring);

        if (c.current != none)
            other.setActiveFlag (true);

        // Activated after the other, as the current scene would be.
        scene.setActiveFlag (c.active);
        scene.setGlobalFlag (c.global);

        if (c.active)
            other.setActiveFlag (false);

        EXPECT_EQ (scene.allowsSending(), c.allowed) << c.active << c.global << (int) c.current;
    }
}

TEST (SceneFlags, TheCurrentScenesIgnoreFlagActsAtOnceAndLeavesWithIt)
{
    SceneFlags global;
    global.setGlobalFlag (true);
    auto current = std::make_unique<SceneFlags>();
    current->setActiveFlag (true);
    EXPECT_TRUE (global.allowsSending());

    current->setIgnoresGlobalScenesFlag (true);
    EXPECT_FALSE (global.allowsSending());

    // A new scene activated before the old one is deactivated takes over.
    SceneFlags next;
    next.setActiveFlag (true);
    EXPECT_TRUE (global.allowsSending());
    current->setActiveFlag (false);
    EXPECT_TRUE (global.allowsSending());

    // An inactive scene's flag counts for nothing.
    current->setIgnoresGlobalScenesFlag (true);
    EXPECT_TRUE (global.allowsSending());

    next.setIgnoresGlobalScenesFlag (true);
    EXPECT_TRUE (SceneFlags::currentSceneIgnoresGlobalScenes());
    EXPECT_FALSE (global.allowsSending());

    current.reset();
    EXPECT_FALSE (global.allowsSending());
}

TEST (SceneFlags, AGoneCurrentSceneShutsNoOneOut)
{
    SceneFlags global;
    global.setGlobalFlag (true);

    {
        SceneFlags current;
        current.setIgnoresGlobalScenesFlag (true);
        current.setActiveFlag (true);
        EXPECT_FALSE (global.allowsSending());
    }

    EXPECT_TRUE (global.allowsSending());
}
