#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <span>

namespace halo
{
/** Where a packet stream writes its chunks: the ring's link, or a test's record of them. */
class ChunkWriter
{
public:
    virtual ~ChunkWriter() = default;

    /** Queues the bytes for the characteristic; each write is acknowledged later through the stream. */
    virtual void writeChunk (const juce::Uuid& characteristic, std::span<const std::byte> chunk) = 0;
};
} // namespace halo
