#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

/**
    Reads JSON that came from outside the program (a device's reply, a
    datagram) into a var, with a reader of our own whose bounds hold for any
    bytes: the framework's reader walks past the end of some malformed texts
    and overflows on long numbers.

    The text ends at its first NUL. The document is an object or an array,
    nested at most maxOutsideNestingDepth deep, its strings valid UTF-8 in
    double or single quotes; what follows the document is not read. Integers
    become an int, or an int64 where an int cannot hold them, or a double
    beyond that; other numbers a double (infinite, or 0, beyond a double's
    range). Anything else, empty text included, gives a void var.
*/
juce::var parseOutsideJson (std::string_view text);
