#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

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
    Parses an XML document from the bytes of a file, read as decodeTextBytes
    reads them; replacedBytes (when given) is set to the number of bytes it
    replaced, whether a document was read or not. Nothing outside the bytes is
    fetched (no external entities).

    The text is walked once without recursing before the framework's reader
    sees it, which recurses once per level: a document nested deeper than
    maxOutsideNestingDepth, one that uses an entity it would have to define
    itself, one with a binary value whose count its characters cannot hold,
    or one that is not well-formed is refused. Returns nullptr when nothing
    could be read; why (when given) then says why, for the standard error.
*/
std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t numBytes, juce::String* why = nullptr,
                                                 size_t* replacedBytes = nullptr);

/** What parseXmlBytesChildByChild could read of a document, and what not. */
struct XmlReadChildByChild
{
    /** The document element with the children that could be read; nullptr when not even its start tag could. */
    std::unique_ptr<juce::XmlElement> document;

    /**
        Each child left out, as its start tag alone (its name and attributes; of one too large, those whole in its
        first 4 KB); nullptr where that was damaged too.
    */
    std::vector<std::unique_ptr<juce::XmlElement>> refused;

    /** The first thing that could not be read, for the standard error; empty when the whole document was read. */
    juce::String problem;

    /** The bytes that were not text (decodeTextBytes); what they stood in is read, each stretch as U+FFFD. */
    size_t replacedBytes = 0;
};

/**
    As parseXmlBytes, for a document whose children stand each for itself (a
    settings file's values): a child of the document element that cannot be
    read, or that takes more than maxChildBytes of the text from its start
    tag to its end, costs itself alone, and the children after it are still
    read. What cannot be read between the children, or a child cut short,
    ends the document there, with the children that came before. A document
    that parseXmlBytes reads is read alike, with nothing refused.
*/
XmlReadChildByChild parseXmlBytesChildByChild (const void* data, size_t numBytes,
                                               size_t maxChildBytes = std::numeric_limits<size_t>::max());

/** As parseXmlBytes, for a document that is text already (a value kept in the settings). */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* why = nullptr);

/**
    The text as a document can hold it: where its bytes are not UTF-8 (a
    lone surrogate or a character beyond U+10FFFF among them, as a file's name
    may give), as decodeTextBytes reads them, each such stretch as U+FFFD.
    What a document written with the text reads back. The text itself when
    that is it.
*/
juce::String withCharactersXmlCanHold (const juce::String& text);

/**
    The element (or text element) as XML text on one line without a header,
    as a value kept in the settings holds it; parseXmlText reads it back as
    the same element. The framework's own one-line form cannot write an
    element that follows text inside its parent.
*/
juce::String xmlAsOneLine (const juce::XmlElement& element);

/**
    The value tree of a document read by parseXmlBytes or parseXmlText, built
    from the top down without recursing, so that adding a child never tells a
    whole branch of its new parent. Text elements are left out, as the
    framework does. The document is used up.
*/
juce::ValueTree valueTreeFromXml (std::unique_ptr<juce::XmlElement> document);
