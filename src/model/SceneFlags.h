#pragma once

#include "core/EngineFlags.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

/**
    The flags of a scene that its nodes read on the device thread to decide
    whether they may send: the scene is active, or it is global and the
    current scene does not ignore global scenes. The scene keeps them in step
    with its tree on the message thread; the device thread only reads them.
    Which scene is current is its engine's: scenes of two engines never meet.
*/
class SceneFlags
{
public:
    explicit SceneFlags (EngineFlags& flagsOfEngine) noexcept : engineFlags (flagsOfEngine) {}
    virtual ~SceneFlags();

    bool isActive() const noexcept { return active.load (std::memory_order_relaxed); }
    bool isGlobal() const noexcept { return global.load (std::memory_order_relaxed); }
    bool ignoresGlobalScenes() const noexcept { return ignoresGlobal.load (std::memory_order_relaxed); }

    /** Message thread. The active scene is the current scene of the arrangement. */
    void setActiveFlag (bool shouldBeActive) noexcept;
    void setGlobalFlag (bool shouldBeGlobal) noexcept;
    void setIgnoresGlobalScenesFlag (bool shouldIgnore) noexcept;

    /** Whether the nodes of this scene may send now; device thread. */
    bool allowsSending() const noexcept;

    /** Whether the current scene of this scene's engine shuts global scenes out; false while none is current. */
    bool currentSceneIgnoresGlobalScenes() const noexcept;

    /** A value the node sent into the scene's cords was cut short on its way. Device thread; never waits. */
    void noteDeliveryCut (juce::int64 sendingNodeId) noexcept;

    /** The node whose value was cut short since the last call, if any was. Message thread. */
    std::optional<juce::int64> takeDeliveryCut() noexcept;

protected:
    /** After a cut was noted, on the noting thread: whoever reports it may be woken. Never waits or allocates. */
    virtual void deliveryCutNoted() noexcept {}

private:
    void stopBeingCurrent() noexcept;

    EngineFlags& engineFlags;
    std::atomic<bool> active { false }, global { false }, ignoresGlobal { false };
    std::atomic<bool> deliveryWasCut { false };
    std::atomic<juce::int64> deliveryCutBy { 0 };

    JUCE_DECLARE_NON_COPYABLE (SceneFlags)
};
