#include "presets/PresetAttachments.h"

#include "platform/FileSystemReads.h"

#include <algorithm>
#include <cstring>
#include <list>

namespace
{
/** Whether the text's bytes are UTF-8: the names of archive entries are taken as they come, and the framework's text
    operations run past the end of malformed ones. */
bool isWellFormedName (const juce::String& text)
{
    return juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) std::strlen (text.toRawUTF8()));
}

/** CON, PRN, AUX, NUL, COM0-9 and LPT0-9, with or without an extension: Windows opens the device, not a file. */
bool isWindowsDeviceName (const juce::String& name)
{
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;

    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) &&
           juce::CharacterFunctions::isDigit (stem[3]);
}

juce::Result packingFailure (const juce::String& what, const juce::String& why)
{
    return juce::Result::fail (what + ": " + why);
}
} // namespace

namespace PresetAttachments
{
juce::String encode (const juce::MemoryBlock& bytes) { return bytes.toBase64Encoding(); }

juce::int64 encodedLength (juce::int64 numBytes)
{
    return juce::String (numBytes).length() + 1 + (numBytes * 8 + 5) / 6;
}

bool decode (const juce::String& text, juce::MemoryBlock& bytes)
{
    const auto dot = text.indexOfChar ('.');

    if (dot <= 0 || dot > 12 || ! text.substring (0, dot).containsOnly ("0123456789"))
        return false;

    const auto count = text.substring (0, dot).getLargeIntValue();
    const auto characters = (juce::int64) text.length() - dot - 1;

    // Each character carries 6 bits: a count beyond what they hold is not this encoding.
    if (count < 0 || count * 8 > characters * 6)
        return false;

    return bytes.fromBase64Encoding (text);
}

juce::Result encodeAttachment (const juce::File& path, juce::String& encoded)
{
    juce::MemoryBlock bytes;

    if (path.isDirectory())
    {
        juce::MemoryOutputStream archive (bytes, false);

        if (auto result = zipFolder (path, archive); result.failed())
            return result;
    }
    else if (auto read = FileSystemReads::readWholeFile (path, maxFileBytes); read.wasRead())
    {
        bytes = std::move (read.bytes);
    }
    else
    {
        return packingFailure (path.getFullPathName(), read.refusal);
    }

    encoded = encode (bytes);
    return juce::Result::ok();
}

juce::Result zipFolder (const juce::File& folder, juce::OutputStream& archive)
{
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);

    // One order whatever the file system gives, so that the same folder always packs the same way.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });

    juce::ZipFile::Builder builder;

    // Each file's bytes, read as it is met: the builder reads its entries only as it writes them.
    std::list<juce::MemoryBlock> contents;

    for (const auto& file : files)
    {
        if (file.isSymbolicLink())
            continue;

        // Read when the preset is written, through the checks of outside files: what is no regular file would
        // never end, or never come.
        auto read = FileSystemReads::readWholeFile (file, maxFileBytes);

        if (! read.wasRead())
            return packingFailure (file.getFullPathName(), read.refusal);

        auto name = file.getRelativePathFrom (folder);

        if (name.endsWithChar ('\r'))
            name = name.dropLastCharacters (1);

        // What could not be unpacked again is not packed: the preset would not load.
        if (toContainedPath (name).isEmpty())
            return packingFailure (file.getFullPathName(),
                                   "a preset cannot carry a file of this name, please rename it");

        contents.push_back (std::move (read.bytes));
        builder.addEntry (new juce::MemoryInputStream (contents.back(), false), 0, name,
                          file.getLastModificationTime());
    }

    if (! builder.writeToStream (archive, nullptr))
        return packingFailure (folder.getFullPathName(), "the folder could not be packed");

    archive.flush();
    return juce::Result::ok();
}

bool isPlainFileName (const juce::String& name)
{
    if (! isWellFormedName (name) || name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~') ||
        name.endsWithChar ('.') || name.endsWithChar (' ') || name.containsAnyOf ("/\\:") || isWindowsDeviceName (name))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

juce::StringArray toContainedPath (const juce::String& path)
{
    if (! isWellFormedName (path) || path.isEmpty() || path.length() > maxContainedPathLength)
        return {};

    const auto slashed = path.replaceCharacter ('\\', '/');

    if (slashed.startsWithChar ('/'))
        return {};

    juce::StringArray parts;
    parts.addTokens (slashed, "/", {});
    parts.removeEmptyStrings (false);
    parts.removeString (".");

    for (const auto& part : parts)
        if (! isPlainFileName (part))
            return {};

    return parts;
}

juce::File resolveInside (const juce::File& folder, const juce::StringArray& parts)
{
    if (folder == juce::File() || parts.isEmpty())
        return {};

    // Put together by hand: the framework's getChildFile reads a leading "~" as a home folder and "/" as the root.
    auto path = folder.getFullPathName();

    for (const auto& part : parts)
    {
        if (! isPlainFileName (part))
            return {};

        path << juce::File::getSeparatorChar() << part;
    }

    const juce::File file (path);

    if (! file.isAChildOf (folder))
        return {};

    for (auto step = file; step != folder; step = step.getParentDirectory())
        if (step.isSymbolicLink())
            return {};

    return file;
}
} // namespace PresetAttachments
