#pragma once

#include <juce_core/juce_core.h>

// Readers of documents from outside refuse deeper nesting, so that a datagram of brackets cannot exhaust the stack.
constexpr int maxOutsideNestingDepth = 512;

/** Four dot-separated decimal numbers of at most 255 each (leading zeros allowed). */
bool isValidIPv4Address (const juce::String& text);

/** Digits only (the empty text included), or "-" followed by at least one digit. */
bool isIntegerString (const juce::String& text);

/** Digits with exactly one "." and at most one "-", which must come first. */
bool isDecimalString (const juce::String& text);

/**
    Parses an XML document from the bytes of a file, as the program reads all
    its tree files: UTF-8, UTF-16 with its byte-order mark, or the Windows code
    page where the bytes are not valid UTF-8. Nothing outside the bytes is
    fetched (no external entities). Returns nullptr when nothing could be read.
*/
std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t numBytes);
