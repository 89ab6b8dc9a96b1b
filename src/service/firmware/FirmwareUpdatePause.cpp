/*
 * Waits by putting the calling thread to sleep, unless another pause is installed in the
 * process-wide atomic pointer that get reads afresh on each call.
 */
#include "service/firmware/FirmwareUpdatePause.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class SystemPause final : public FirmwareUpdatePause
{
public:
    void pause (int milliseconds) override { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }
};

std::atomic<FirmwareUpdatePause*> installedPause { nullptr };
} // namespace

FirmwareUpdatePause& FirmwareUpdatePause::get() noexcept
{
    static SystemPause system;
    auto* installed = installedPause.load (std::memory_order_acquire);
    return installed != nullptr ? *installed : system;
}

void FirmwareUpdatePause::install (FirmwareUpdatePause* pauseToUse) noexcept
{
    // Null brings the system's pause back. The pointer is not owned: the pause must outlive its
    // use.
    installedPause.store (pauseToUse, std::memory_order_release);
}
