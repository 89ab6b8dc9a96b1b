#include "presets/PresetAttachments.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr juce::int64 maxEntrySize = (juce::int64) 1 << 30;
constexpr juce::int64 maxTotalSize = (juce::int64) 1 << 31;

/** Replaces the file with the bytes; an empty attachment still leaves an empty file. */
bool replaceFileWith (const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() > 0)
        return file.replaceWithData (bytes.getData(), bytes.getSize());

    return file.deleteFile() && file.create().wasOk();
}

/** Any folder from below the destination down to the target, or the target itself, that is a link. */
bool passesThroughLink (const juce::File& destination, const juce::File& target)
{
    for (auto folder = target.getParentDirectory(); folder != destination && folder.isAChildOf (destination);
         folder = folder.getParentDirectory())
        if (folder.isSymbolicLink())
            return true;

    return target.isSymbolicLink();
}

/** The archive of a packed folder once every entry has passed the checks; nullptr with the reason otherwise. */
std::unique_ptr<juce::ZipFile> openCheckedArchive (const juce::String& encoded, juce::MemoryBlock& bytes,
                                                   juce::String& error)
{
    if (! PresetAttachments::decode (encoded, bytes))
    {
        error = "its data is damaged";
        return nullptr;
    }

    // The framework reads an archive from its end: anything else simply has no entries.
    auto archive = std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (bytes, false), true);

    // An empty folder packs to the archive's end record alone.
    const bool endRecordOnly =
        bytes.getSize() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 5 && bytes[3] == 6;

    if (archive->getNumEntries() == 0 && ! endRecordOnly)
    {
        error = "it is not a ZIP archive";
        return nullptr;
    }

    juce::int64 total = 0;

    for (int i = 0; i < archive->getNumEntries(); ++i)
    {
        const auto* entry = archive->getEntry (i);
        total += entry->uncompressedSize;

        // A compressed entry could unfold into far more than any attachment holds.
        if (entry->uncompressedSize < 0 || entry->uncompressedSize > maxEntrySize || total > maxTotalSize)
        {
            error = "its entry \"" + entry->filename + "\" is too large";
            return nullptr;
        }

        if (entry->isSymbolicLink)
        {
            error = "it holds a link, \"" + entry->filename + "\"";
            return nullptr;
        }

        if (PresetAttachments::toContainedRelativePath (entry->filename).isEmpty())
        {
            error = "its entry \"" + entry->filename + "\" would be written outside the preset's folder";
            return nullptr;
        }
    }

    return archive;
}

/** Whether the text's bytes are UTF-8: the names of archive entries are taken as they come, and the framework's text
    operations run past the end of malformed ones. */
bool isWellFormed (const juce::String& text)
{
    return juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) std::strlen (text.toRawUTF8()));
}

juce::Result failure (const juce::String& what, const juce::String& why)
{
    return juce::Result::fail (what + ": " + why);
}
} // namespace

namespace PresetAttachments
{
juce::String encode (const juce::MemoryBlock& bytes) { return bytes.toBase64Encoding(); }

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
    else if (! path.existsAsFile() || ! path.loadFileAsData (bytes))
    {
        return failure (path.getFullPathName(), "the file cannot be read");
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

    for (const auto& file : files)
    {
        if (file.isSymbolicLink())
            continue;

        if (! file.hasReadAccess())
            return failure (file.getFullPathName(), "the file cannot be read");

        auto name = file.getRelativePathFrom (folder);

        if (name.endsWithChar ('\r'))
            name = name.dropLastCharacters (1);

        builder.addFile (file, 0, name);
    }

    if (! builder.writeToStream (archive, nullptr))
        return failure (folder.getFullPathName(), "the folder could not be packed");

    archive.flush();
    return juce::Result::ok();
}

bool isPlainFileName (const juce::String& name)
{
    return isWellFormed (name) && name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\:") &&
           ! name.containsChar (0);
}

juce::String toContainedRelativePath (const juce::String& path)
{
    if (! isWellFormed (path))
        return {};

    const auto slashed = path.replaceCharacter ('\\', '/');

    if (slashed.isEmpty() || slashed.startsWithChar ('/') || slashed.startsWithChar ('~') ||
        slashed.containsChar (':') || slashed.containsChar (0))
        return {};

    juce::StringArray parts;
    parts.addTokens (slashed, "/", {});

    for (const auto& part : parts)
        if (part == "..")
            return {};

    parts.removeEmptyStrings();
    parts.removeString (".");
    return parts.isEmpty() ? juce::String() : slashed;
}

juce::Result checkPackedFolder (const juce::String& encoded)
{
    juce::MemoryBlock bytes;
    juce::String error;
    return openCheckedArchive (encoded, bytes, error) != nullptr ? juce::Result::ok() : juce::Result::fail (error);
}

juce::Result unpackAttachmentFolder (const juce::String& encoded, const juce::File& destination)
{
    juce::MemoryBlock bytes;
    juce::String error;
    auto archive = openCheckedArchive (encoded, bytes, error);

    if (archive == nullptr)
        return failure (destination.getFileName(), error);

    if (! destination.isDirectory())
        if (auto created = destination.createDirectory(); created.failed())
            return failure (destination.getFullPathName(), created.getErrorMessage());

    for (int i = 0; i < archive->getNumEntries(); ++i)
    {
        const auto* entry = archive->getEntry (i);
        const auto target = destination.getChildFile (toContainedRelativePath (entry->filename));

        if (! target.isAChildOf (destination) || passesThroughLink (destination, target))
            return failure (entry->filename, "it would be written outside the preset's folder");

        if (entry->filename.endsWithChar ('/') || entry->filename.endsWithChar ('\\'))
        {
            if (auto created = target.createDirectory(); created.failed())
                return failure (target.getFullPathName(), created.getErrorMessage());

            continue;
        }

        std::unique_ptr<juce::InputStream> in (archive->createStreamForEntry (i));
        juce::MemoryBlock content;

        if (in == nullptr ||
            in->readIntoMemoryBlock (content, (ssize_t) entry->uncompressedSize) != (size_t) entry->uncompressedSize)
            return failure (entry->filename, "the archive entry cannot be read");

        if (! target.getParentDirectory().createDirectory().wasOk() || ! replaceFileWith (target, content))
            return failure (target.getFullPathName(), "the file cannot be written");
    }

    return juce::Result::ok();
}

juce::Result writeAttachmentFile (const juce::String& encoded, const juce::File& folder, const juce::String& fileName,
                                  juce::File& written)
{
    if (! isPlainFileName (fileName))
        return failure (fileName, "the name would be written outside the preset's folder");

    juce::MemoryBlock bytes;

    if (! decode (encoded, bytes))
        return failure (fileName, "its data is damaged");

    written = folder.getChildFile (fileName);

    // A file of that name from an earlier attachment is replaced, never added to.
    if (! folder.createDirectory().wasOk() || written.isDirectory() || ! replaceFileWith (written, bytes))
        return failure (written.getFullPathName(), "the file cannot be written");

    return juce::Result::ok();
}
} // namespace PresetAttachments
