/*
 * Keeps one scene's flags in step with its engine's record of the current scene, so that the
 * sending check needs only atomic loads. Activation publishes the scene and its ignore setting;
 * deactivation and destruction withdraw both unless another scene has taken over. Cut deliveries
 * go the other way, from the noting thread to whoever takes them.
 */
#include "model/SceneFlags.h"

SceneFlags::~SceneFlags() { stopBeingCurrent(); }

void SceneFlags::setActiveFlag (bool shouldBeActive) noexcept
{
    active.store (shouldBeActive);

    if (shouldBeActive)
    {
        engineFlags.activeSceneIgnoresGlobal.store (ignoresGlobalScenes());
        engineFlags.activeScene.store (this);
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

    if (engineFlags.activeScene.load() == this)
        engineFlags.activeSceneIgnoresGlobal.store (shouldIgnore);
}

void SceneFlags::stopBeingCurrent() noexcept
{
    // The arrangement may activate the new scene before it deactivates the old one.
    const void* self = this;

    // If B became active before A is deactivated, A's exchange fails and B's setting stays. A
    // failed exchange overwrites self, hence the local copy.
    if (engineFlags.activeScene.compare_exchange_strong (self, nullptr))
        engineFlags.activeSceneIgnoresGlobal.store (false);
}

bool SceneFlags::allowsSending() const noexcept
{
    if (isActive())
        return true;

    return isGlobal() && ! currentSceneIgnoresGlobalScenes();
}

bool SceneFlags::currentSceneIgnoresGlobalScenes() const noexcept
{
    return engineFlags.activeSceneIgnoresGlobal.load (std::memory_order_relaxed);
}

void SceneFlags::noteDeliveryCut (juce::int64 sendingNodeId) noexcept
{
    // Each cut value notes itself; the message thread reports one of those since it last looked.
    deliveryCutBy.store (sendingNodeId, std::memory_order_relaxed);
    // Release pairs with the acquire in takeDeliveryCut, so a reader that sees the flag also sees
    // the id stored before it.
    deliveryWasCut.store (true, std::memory_order_release);
    deliveryCutNoted();
}

std::optional<juce::int64> SceneFlags::takeDeliveryCut() noexcept
{
    if (! deliveryWasCut.exchange (false, std::memory_order_acquire))
        return std::nullopt;

    return deliveryCutBy.load (std::memory_order_relaxed);
}
