// Fuzz target for the 2025 glove's serial-accessory lines: the bytes of one
// accessory text as the wrist unit relays it. A flex line that is accepted
// holds eight finite values a float carries; a button line is two bytes.

#include "devices/gloves/OndoGloveAccessoryLine.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);

    if (const auto flex = OndoGloveAccessoryLine::parseFlexLine (text, size))
    {
        if (size != OndoGloveAccessoryLine::flexLineLength)
            std::abort();

        for (const auto value : *flex)
            if (! std::isfinite (value))
                std::abort();
    }

    if (OndoGloveAccessoryLine::parseButtonLine (text, size) && size != OndoGloveAccessoryLine::buttonLineLength)
        std::abort();

    // Each part on its own, as the line's parts are read.
    if (const auto value = OndoGloveAccessoryLine::parseFlexValue (text, text + size))
        if (! std::isfinite (*value))
            std::abort();

    return 0;
}
