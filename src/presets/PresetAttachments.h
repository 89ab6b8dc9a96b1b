#pragma once

#include <juce_core/juce_core.h>

/**
    The files and folders a preset carries: packed into the preset's text
    when it is saved, and the names they are unpacked under. A preset comes
    from elsewhere, so every name it gives is checked part by part and put
    together inside the folder it belongs to, never read as a path of its own.
*/
namespace PresetAttachments
{
/** The most an attached file may hold: it is read whole when the preset is saved. */
constexpr size_t maxFileBytes = 256 * 1024 * 1024;

/** FileData's text form: the byte count, ".", then the framework's 6-bit characters. */
juce::String encode (const juce::MemoryBlock& bytes);

/** How many characters encode gives for this many bytes. */
juce::int64 encodedLength (juce::int64 numBytes);

/**
    Reads FileData's text form. Fails on a text without the count, or whose
    count is more than its characters can hold (a hostile count would
    otherwise ask for any amount of memory).
*/
bool decode (const juce::String& text, juce::MemoryBlock& bytes);

/**
    The attached bytes of a path in FileData's form: the file's own (at most
    maxFileBytes), or a stored ZIP archive of the folder.
*/
juce::Result encodeAttachment (const juce::File& path, juce::String& encoded);

/**
    Writes a ZIP archive of every file below the folder, each entry named by
    its path relative to the folder and stored without compression. Links are
    not followed: only what lies inside the folder is packed. A file whose
    name a preset could not be unpacked under again stops the packing.
*/
juce::Result zipFolder (const juce::File& folder, juce::OutputStream& archive);

/**
    Whether a name is one plain file name wherever the program runs: not
    empty, not "." or "..", without separators, a drive, a leading "~" (a
    home folder to the framework), control characters, a trailing dot or
    space (dropped by Windows) or the name of a Windows device.
*/
bool isPlainFileName (const juce::String& name);

/** The longest relative path a preset may name: far more than any folder a performer attaches. */
constexpr int maxContainedPathLength = 1024;

/**
    The parts of a relative path, "\" read as "/", with empty and "." parts
    left out; nothing when the path is absolute, longer than
    maxContainedPathLength, or any part is not a plain file name.
*/
juce::StringArray toContainedPath (const juce::String& path);

/**
    The file the parts name below the folder, put together part by part, once
    it is checked to lie inside the folder with no link on the way; an empty
    File when it does not.
*/
juce::File resolveInside (const juce::File& folder, const juce::StringArray& parts);
} // namespace PresetAttachments
