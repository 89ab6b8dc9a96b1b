#include "model/SceneFlags.h"

namespace
{
// Only compared, never followed: the device thread reads the mirror below.
std::atomic<const SceneFlags*> currentScene { nullptr };
std::atomic<bool> currentIgnoresGlobal { false };
} // namespace

SceneFlags::~SceneFlags() { stopBeingCurrent(); }

void SceneFlags::setActiveFlag (bool shouldBeActive) noexcept
{
    active.store (shouldBeActive);

    if (shouldBeActive)
    {
        currentIgnoresGlobal.store (ignoresGlobalScenes());
        currentScene.store (this);
    }
    else
    {
        stopBeingCurrent();
    }
}

void SceneFlags::setGlobalFlag (bool shouldBeGlobal) noexcept { global.store (shouldBeGlobal); }

void SceneFlags::setIgnoresGlobalScenesFlag (bool shouldIgnore) noexcept
{
    ignoresGlobal.store (shouldIgnore);

    if (currentScene.load() == this)
        currentIgnoresGlobal.store (shouldIgnore);
}

void SceneFlags::stopBeingCurrent() noexcept
{
    // The arrangement may activate the new scene before it deactivates the old one.
    const SceneFlags* self = this;

    if (currentScene.compare_exchange_strong (self, nullptr))
        currentIgnoresGlobal.store (false);
}

bool SceneFlags::allowsSending() const noexcept
{
    if (isActive())
        return true;

    return isGlobal() && ! currentSceneIgnoresGlobalScenes();
}

bool SceneFlags::currentSceneIgnoresGlobalScenes() noexcept
{
    return currentIgnoresGlobal.load (std::memory_order_relaxed);
}
