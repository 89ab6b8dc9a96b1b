// Fuzz target for the OSC decoder: bytes as a UDP datagram delivers them.
// Whatever decodes must re-encode to bytes that decode to the same messages.
// (Time tags of bundles nested two deep are not kept: each element takes the
// time tag of the bundle that directly holds it.)

#include "outputs/OscBundle.h"

#include <cstdlib>
#include <vector>

namespace
{
std::vector<std::uint8_t> encode (const OscContent& packet)
{
    std::vector<std::uint8_t> bytes (packet.getEncodedSize());

    if (packet.encode (bytes.data(), bytes.size()) != bytes.size())
        std::abort();

    return bytes;
}

void checkRoundTrip (const OscMessage& message)
{
    const auto bytes = encode (message);
    OscMessage again;

    if (again.decode (bytes.data(), bytes.size()) != 0 || encode (again) != bytes)
        std::abort();
}

std::vector<std::vector<std::uint8_t>> messagesOf (const OscBundle& bundle)
{
    std::vector<std::vector<std::uint8_t>> messages;
    bundle.forEachMessage ([&] (const OscMessage& m) { messages.push_back (encode (m)); });
    return messages;
}

void checkRoundTrip (const OscBundle& bundle)
{
    const auto bytes = encode (bundle);
    OscBundle again;

    if (again.decode (bytes.data(), bytes.size()) != 0 || again.getEncodedSize() != bytes.size() ||
        messagesOf (again) != messagesOf (bundle))
        std::abort();
}

void render (const OscMessage& m)
{
    std::size_t total = 0;

    for (auto& a : m.getArguments())
        total += a.toString().size();

    (void) total;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const OscMessage message (data, size);

    if (message.isValid())
    {
        render (message);
        checkRoundTrip (message);
    }

    const OscBundle bundle (data, size);

    if (bundle.isValid())
    {
        bundle.forEachMessage (render);
        checkRoundTrip (bundle);
    }

    return 0;
}
