/*
 * Keeps one process-wide function pointer, through which ofRunningEngine looks up a set of seams
 * by depth; nullptr while none is set.
 */
#include "platform/PlatformSeams.h"

namespace
{
std::atomic<PlatformSeams::EngineChain> engineChain { nullptr };
} // namespace

PlatformSeams* PlatformSeams::ofRunningEngine (int depth) noexcept
{
    auto* chain = engineChain.load (std::memory_order_acquire);
    return chain != nullptr ? chain (depth) : nullptr;
}

void PlatformSeams::setEngineChain (EngineChain chain) noexcept
{
    engineChain.store (chain, std::memory_order_release);
}
