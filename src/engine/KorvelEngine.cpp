#include "engine/KorvelEngine.h"

KorvelEngine::KorvelEngine (Options engineOptions, const PlatformSeams& platformSeams,
                            const std::function<void (Handed&)>& handBeforeServices)
    : Engine (engineOptions, platformSeams, handBeforeServices),
      members (getServiceTable(), static_cast<Engine&> (*this))
{
}

KorvelEngine::~KorvelEngine()
{
    // The device thread ends before the first service goes: none of its tasks runs against what is going.
    members.get<DeviceManager>().shutdownTaskQueue();
}
