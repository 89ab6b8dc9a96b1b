#pragma once

#include <juce_core/juce_core.h>

/**
    The files and folders a preset carries: packed into the preset's text
    when it is saved, unpacked again when it is loaded. A preset comes from
    elsewhere, so whatever it names is checked to stay inside the folder it is
    unpacked into before anything is written. Message thread.
*/
namespace PresetAttachments
{
/** FileData's text form: the byte count, ".", then the framework's 6-bit characters. */
juce::String encode (const juce::MemoryBlock& bytes);

/**
    Reads FileData's text form. Fails on a text without the count, or whose
    count is more than its characters can hold (a hostile count would
    otherwise ask for any amount of memory).
*/
bool decode (const juce::String& text, juce::MemoryBlock& bytes);

/** The attached bytes of a path in FileData's form: the file's own, or a stored ZIP archive of the folder. */
juce::Result encodeAttachment (const juce::File& path, juce::String& encoded);

/**
    Writes a ZIP archive of every file below the folder, each entry named by
    its path relative to the folder and stored without compression. Links are
    not followed: only what lies inside the folder is packed.
*/
juce::Result zipFolder (const juce::File& folder, juce::OutputStream& archive);

/** Whether a name is one plain file name: not empty, not "." or "..", without separators or a drive. */
bool isPlainFileName (const juce::String& name);

/**
    The path with "\" read as "/", when it is relative and stays below the
    folder it is relative to (no "..", no root, no drive); an empty text
    otherwise.
*/
juce::String toContainedRelativePath (const juce::String& path);

/**
    Checks a packed folder without writing anything: the data must decode and
    every entry be a plain file whose path stays below the destination.
*/
juce::Result checkPackedFolder (const juce::String& encoded);

/**
    Extracts a packed folder into the destination (created when missing),
    replacing files of the same names. Nothing is written unless every entry
    passes checkPackedFolder.
*/
juce::Result unpackAttachmentFolder (const juce::String& encoded, const juce::File& destination);

/** Writes a single attached file into the folder, replacing a file of that name; written is the file. */
juce::Result writeAttachmentFile (const juce::String& encoded, const juce::File& folder, const juce::String& fileName,
                                  juce::File& written);
} // namespace PresetAttachments
