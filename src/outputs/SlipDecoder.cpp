/*
 * Collects bytes in a buffer that lasts across calls of process, so a frame may arrive in pieces;
 * an END hands what was gathered to frameEnded, which checks it, unescapes it and passes it on.
 */
#include "outputs/SlipDecoder.h"

SlipDecoder::SlipDecoder (FrameHandler handler)
    : onFrame (std::move (handler)), buffer (std::make_unique<std::uint8_t[]> (bufferSize))
{
}

void SlipDecoder::process (const void* data, std::size_t size)
{
    auto* bytes = static_cast<const std::uint8_t*> (data);

    for (std::size_t i = 0; i < size; ++i)
    {
        buffer[writePosition++] = bytes[i];

        if (writePosition == bufferSize - 1)
        {
            writePosition = 0;
            return;
        }

        if (bytes[i] == end)
        {
            frameEnded (writePosition - 1);
            writePosition = 0;
        }
    }
}

void SlipDecoder::frameEnded (std::size_t length)
{
    std::size_t decodedLength = 0;

    // Checks every escape and counts the result before any byte is changed: 01 db dc gives 2. The
    // loop below relies on this when it reads the byte after an esc unchecked.
    for (std::size_t i = 0; i < length; ++i, ++decodedLength)
    {
        if (buffer[i] == esc)
        {
            if (i + 1 >= length || (buffer[i + 1] != escapedEnd && buffer[i + 1] != escapedEsc))
                return;

            ++i;
        }
    }

    if (decodedLength == 0)
        return;

    // Unescaping never lengthens the frame, so it is done in place.
    for (std::size_t in = 0, out = 0; in < length; ++in, ++out)
    {
        if (buffer[in] == esc)
            buffer[out] = buffer[++in] == escapedEnd ? end : esc;
        else
            buffer[out] = buffer[in];
    }

    // The handler gets a pointer into the buffer, which the next bytes received overwrite.
    if (onFrame)
        onFrame (buffer.get(), decodedLength);
}
