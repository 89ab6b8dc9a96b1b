#include "devices/AsyncDeviceCall.h"

#include "devices/Device.h"

struct AsyncDeviceCall::Message final : public juce::MessageManager::MessageBase
{
    explicit Message (Handler h) : handler (h) {}

    void messageCallback() override
    {
        // The target is read while the message still counts as waiting (no one writes it then),
        // and the flag is cleared with an exchange, so that whatever a device queued before a
        // merged ask is visible to the handler below.
        const auto device = target.lock();
        pending.exchange (false, std::memory_order_acq_rel);

        if (device != nullptr)
            handler (*device);
    }

    const Handler handler;
    std::atomic<bool> pending { false };
    std::weak_ptr<Device> target;
};

AsyncDeviceCall::AsyncDeviceCall (Device& d, Handler handler) : device (d), message (new Message (handler)) {}

AsyncDeviceCall::~AsyncDeviceCall() = default;

bool AsyncDeviceCall::trigger() noexcept
{
    if (message->pending.exchange (true, std::memory_order_acq_rel))
        return true;

    message->target = device.weak_from_this();

    if (message->post())
        return true;

    message->pending.store (false);
    return false;
}
