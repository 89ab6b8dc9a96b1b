#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Readers of documents from outside (JSON datagrams, XML files) refuse deeper nesting: far deeper than
// anything the program or a peer writes, far shallower than what would exhaust a stack.
constexpr int maxOutsideNestingDepth = 512;

/** Four dot-separated decimal numbers of at most 255 each (leading zeros allowed). */
bool isValidIPv4Address (const juce::String& text);

/** Digits only (the empty text included), or "-" followed by at least one digit. */
bool isIntegerString (const juce::String& text);

/** Digits with exactly one "." and at most one "-", which must come first. */
bool isDecimalString (const juce::String& text);

/**
    A whole number stored in a file's field: the number itself, or a text of
    digits with an optional leading "-" and nothing else, that fits 64 bits.
    Nothing for anything else ("2x", "", " 2", "1.5").
*/
std::optional<juce::int64> readStrictInteger (const juce::var& stored);

/** A file's bytes as text, with how many of them were not text. */
struct DecodedText
{
    juce::String text;

    /** The bytes that were not text, each stretch of them now one U+FFFD; 0 when the file was read as it is. */
    size_t replacedBytes = 0;
};

/**
    The text of a file's bytes, as the program reads all its text files:
    UTF-8 (after its byte-order mark, if any), or UTF-16 after its
    byte-order mark. Each stretch of bytes that are not UTF-8 becomes one
    U+FFFD: the bytes that begin a character and could go on no further (a
    sequence cut short, by another byte or by the end), else one byte alone
    (0xFF, an overlong form's first byte, each byte of an encoded surrogate),
    as Unicode recommends. Everything else is kept as it is. A half of a
    UTF-16 surrogate pair alone, or an odd last byte, becomes U+FFFD too.
*/
DecodedText decodeTextBytes (const void* data, size_t numBytes);

/**
    The text as a document can hold it: where its bytes are not UTF-8 (a
    lone surrogate or a character beyond U+10FFFF among them, as a file's name
    may give), as decodeTextBytes reads them, each such stretch as U+FFFD.
    What a document written with the text reads back. The text itself when
    that is it.
*/
juce::String withCharactersXmlCanHold (const juce::String& text);

/**
    The longest start of the text whose UTF-8 takes at most maxBytes bytes,
    ending where a character ends: a name cut to what a file system takes.
    The text itself when it fits.
*/
juce::String cutToUtf8Bytes (const juce::String& text, size_t maxBytes);
