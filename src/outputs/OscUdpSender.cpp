#include "outputs/OscUdpSender.h"

#include "platform/HostResolver.h"
#include "platform/JobThread.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// An endpoint and whether it is ready, in one word that the device thread reads with one load.
constexpr std::uint64_t readyBit = std::uint64_t (1) << 48;

std::uint64_t pack (std::uint32_t address, int port)
{
    return readyBit | (std::uint64_t (port & 0xffff) << 32) | address;
}

bool isValidPort (int port) { return port >= 1 && port <= 65535; }
} // namespace

//==============================================================================
struct OscUdpSender::Target
{
    void settle (TargetState newState, std::uint64_t packedEndpoint)
    {
        endpoint.store (packedEndpoint, std::memory_order_release);
        state.store (newState);
        settled.notify_all();
    }

    std::atomic<std::uint64_t> endpoint { 0 };
    std::atomic<TargetState> state { TargetState::noHost };

    mutable std::mutex lock; // host, port and request, between setTarget and the look-up
    mutable std::condition_variable settled;
    juce::String host;
    int port = 0;
    std::uint64_t request = 0; // the setTarget that a look-up answers
};

OscUdpSender::OscUdpSender() : target (std::make_shared<Target>()) {}

OscUdpSender::OscUdpSender (HostResolver& resolverToUse, JobThread& lookUpsToUse)
    : resolver (&resolverToUse),
      lookUps (&lookUpsToUse),
      target (std::make_shared<Target>())
{
}

OscUdpSender::~OscUdpSender()
{
    // A look-up still under way finds its answer wanted no more.
    const std::lock_guard<std::mutex> l (target->lock);
    ++target->request;
}

bool OscUdpSender::sendTo (const OscContent& content, const juce::String& host, int port)
{
    const auto address = HostResolver::parseNumericIPv4 (host);

    if (! address.has_value() || ! isValidPort (port))
        return false;

    return sendTo (content, UdpEndpoint { *address, (std::uint16_t) port });
}

bool OscUdpSender::sendTo (const OscContent& content, const UdpEndpoint& endpoint)
{
    const auto size = content.getEncodedSize();

    if (size > 65507)
        return false; // larger than any UDP datagram over IPv4

    // Most packets fit on the stack: no allocation on the device thread.
    std::array<std::uint8_t, 1024> small;
    std::vector<std::uint8_t> large;
    auto* buffer = small.data();

    if (size > small.size())
    {
        large.resize (size);
        buffer = large.data();
    }

    std::memset (buffer, 0, size);

    if (content.encode (buffer, size) != size)
        return false;

    return socket.send (endpoint, buffer, size);
}

void OscUdpSender::setTarget (const juce::String& hostToUse, int port)
{
    const auto host = hostToUse.trim();
    std::unique_lock<std::mutex> l (target->lock);

    // The same target again, found or being looked up: nothing to do. A name
    // that was not found is looked up again, in case the network is back.
    const auto current = target->state.load();

    if (host == target->host && port == target->port &&
        (current == TargetState::ready || current == TargetState::lookingUp))
        return;

    const auto request = ++target->request;
    target->host = host;
    target->port = port;

    if (! isValidPort (port))
        return target->settle (TargetState::invalidPort, 0);

    if (host.isEmpty())
        return target->settle (TargetState::noHost, 0);

    if (const auto address = HostResolver::parseNumericIPv4 (host))
        return target->settle (TargetState::ready, pack (*address, port));

    // A sender that belongs to no engine only ever sends to addresses.
    if (lookUps == nullptr)
        return target->settle (TargetState::unknownHost, 0);

    // Nothing goes to the old target meanwhile: it is no longer the one asked for.
    target->settle (TargetState::lookingUp, 0);
    l.unlock();

    lookUps->addJob (
        [held = target, request, host, port, names = resolver]
        {
            {
                const std::lock_guard<std::mutex> wanted (held->lock);

                if (held->request != request)
                    return;
            }

            const auto address = names->lookUpIPv4 (host);

            {
                const std::lock_guard<std::mutex> answer (held->lock);

                if (held->request != request)
                    return;

                if (address.has_value())
                    return held->settle (TargetState::ready, pack (*address, port));

                held->settle (TargetState::unknownHost, 0);
            }

            // One write, so that it does not interleave with what other threads print.
            std::cerr << ("Korvel: the host \"" + host + "\" could not be found; nothing is sent to it.\n");
        });
}

juce::String OscUdpSender::getTargetHost() const
{
    const std::lock_guard<std::mutex> l (target->lock);
    return target->host;
}

int OscUdpSender::getTargetPort() const
{
    const std::lock_guard<std::mutex> l (target->lock);
    return target->port;
}

OscUdpSender::TargetState OscUdpSender::getTargetState() const noexcept { return target->state.load(); }

bool OscUdpSender::waitWhileLookingUp (int timeoutMs) const
{
    std::unique_lock<std::mutex> l (target->lock);
    return target->settled.wait_for (l, std::chrono::milliseconds (timeoutMs),
                                     [this] { return target->state.load() != TargetState::lookingUp; });
}

bool OscUdpSender::send (const OscContent& content)
{
    const auto packed = target->endpoint.load (std::memory_order_acquire);

    if ((packed & readyBit) == 0)
        return false;

    return sendTo (content, UdpEndpoint { (std::uint32_t) packed, (std::uint16_t) (packed >> 32) });
}
