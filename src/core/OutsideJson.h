#pragma once

#include <juce_core/juce_core.h>

/**
    Parses JSON that came from outside the program (a device's reply, a
    datagram). Void for text holding a number the framework's reader would
    overflow on: more than 18 digits in a row, which it multiplies up in a
    64-bit integer, or an exponent of more than 9 digits, which it adds up in
    an int. Digits inside strings do not count.
*/
juce::var parseOutsideJson (const juce::String& text);
