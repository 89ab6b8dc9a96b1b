#pragma once

#include <juce_core/juce_core.h>

/** Four dot-separated decimal numbers of at most 255 each (leading zeros allowed). */
bool isValidIPv4Address (const juce::String& text);

/** Digits only (the empty text included), or "-" followed by at least one digit. */
bool isIntegerString (const juce::String& text);

/** Digits with exactly one "." and at most one "-", which must come first. */
bool isDecimalString (const juce::String& text);
