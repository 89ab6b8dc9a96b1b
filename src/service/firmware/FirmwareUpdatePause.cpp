#include "service/firmware/FirmwareUpdatePause.h"

#include "platform/InstalledOrSystem.h"

#include <chrono>
#include <thread>

namespace
{
class SystemPause final : public FirmwareUpdatePause
{
public:
    void pause (int milliseconds) override { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }
};

using InstalledPause = InstalledOrSystem<FirmwareUpdatePause, SystemPause>;
} // namespace

FirmwareUpdatePause& FirmwareUpdatePause::get() noexcept { return InstalledPause::get(); }

void FirmwareUpdatePause::install (FirmwareUpdatePause* pauseToUse) noexcept { InstalledPause::install (pauseToUse); }
