#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <limits>
#include <memory>
#include <vector>

// The program's reader of XML from outside (project, preset, device, posture and settings files), and the one-line
// form and value trees of what it reads. The text's decoding and the nesting bound are in core/TextValidation.h.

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
