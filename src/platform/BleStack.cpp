#include "platform/BleStack.h"

#include <atomic>

namespace
{
std::atomic<BleStack*>& installedStack() noexcept
{
    static std::atomic<BleStack*> installed { nullptr };
    return installed;
}
} // namespace

BleStack* BleStack::getInstalled() noexcept { return installedStack().load(); }

void BleStack::install (BleStack* stackToUse) noexcept { installedStack().store (stackToUse); }
