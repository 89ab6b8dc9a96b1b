/*
 * Builds an escaped copy of the bytes and closes it with END, the form SlipDecoder::process takes
 * apart.
 */
#include "outputs/SlipEncoder.h"

#include "outputs/SlipDecoder.h"

std::vector<std::uint8_t> SlipEncoder::encode (const void* data, std::size_t size)
{
    auto* bytes = static_cast<const std::uint8_t*> (data);
    std::vector<std::uint8_t> frame;
    // Room for one escape in every eight bytes plus the END; with more escapes the vector grows.
    frame.reserve (size + size / 8 + 1);

    for (std::size_t i = 0; i < size; ++i)
    {
        switch (bytes[i])
        {
            case SlipDecoder::end: frame.insert (frame.end(), {SlipDecoder::esc, SlipDecoder::escapedEnd}); break;
            case SlipDecoder::esc: frame.insert (frame.end(), {SlipDecoder::esc, SlipDecoder::escapedEsc}); break;
            default: frame.push_back (bytes[i]);
        }
    }

    frame.push_back (SlipDecoder::end);
    return frame;
}
