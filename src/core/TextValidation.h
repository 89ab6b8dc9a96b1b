#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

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

/**
    Parses an XML document from the bytes of a file, as the program reads all
    its tree files: UTF-8, UTF-16 with its byte-order mark, or the Windows code
    page where the bytes are not valid UTF-8. Nothing outside the bytes is
    fetched (no external entities).

    The text is walked once without recursing before the framework's reader
    sees it, which recurses once per level: a document nested deeper than
    maxOutsideNestingDepth, one that uses an entity it would have to define
    itself, one with a binary value whose count its characters cannot hold,
    or one that is not well-formed is refused. Returns nullptr when nothing
    could be read; why (when given) then says why, for the standard error.
*/
std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t numBytes, juce::String* why = nullptr);

/** What parseXmlBytesChildByChild could read of a document, and what not. */
struct XmlReadChildByChild
{
    /** The document element with the children that could be read; nullptr when not even its start tag could. */
    std::unique_ptr<juce::XmlElement> document;

    /** Each child left out, as its start tag alone (its name and attributes); nullptr where that was damaged too. */
    std::vector<std::unique_ptr<juce::XmlElement>> refused;

    /** The first thing that could not be read, for the standard error; empty when the whole document was read. */
    juce::String problem;
};

/**
    As parseXmlBytes, for a document whose children stand each for itself (a
    settings file's values): a child of the document element that cannot be
    read costs itself alone, and the children after it are still read. What
    cannot be read between the children, or a child cut short, ends the
    document there, with the children that came before. A document that
    parseXmlBytes reads is read alike, with nothing refused.
*/
XmlReadChildByChild parseXmlBytesChildByChild (const void* data, size_t numBytes);

/** As parseXmlBytes, for a document that is text already (a value kept in the settings). */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* why = nullptr);

/**
    The text as the characters a writer of XML reads from it, in UTF-8, each
    that no document can hold (a lone surrogate, or beyond U+10FFFF, as bytes
    that are not quite UTF-8 may give) replaced by U+FFFD: what a document
    written with the text reads back. The text itself when that is it.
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
