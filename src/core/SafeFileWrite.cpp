#include "core/SafeFileWrite.h"

#include "core/TextValidation.h"
#include "platform/FileSystemWrites.h"
#include "platform/TerminationRequests.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace
{
// The temporary file is the target's name with this and eight hexadecimal digits before its extension.
const juce::String temporaryMark ("_temp");
constexpr int temporaryDigits = 8;

size_t bytesOf (const juce::String& text) { return std::strlen (text.toRawUTF8()); }

/**
    A fresh name beside the target; one taken meanwhile is refused by the exclusive create, which asks again. The
    target's name is cut where the whole would not fit the folder's file system.
*/
juce::File temporaryFileFor (const juce::File& target)
{
    const auto digits =
        juce::String::toHexString ((juce::int64) (juce::uint32) juce::Random::getSystemRandom().nextInt())
            .paddedLeft ('0', temporaryDigits);
    const auto room = FileSystemWrites::maxNameBytes (target.getParentDirectory());
    auto stem = target.getFileNameWithoutExtension();
    auto extension = target.getFileExtension();

    // An extension that leaves no room is cut with the rest: the temporary file needs only a name of its own.
    if (bytesOf (temporaryMark + digits + extension) >= room)
    {
        stem = target.getFileName();
        extension = {};
    }

    const auto suffix = temporaryMark + digits + extension;
    return target.getSiblingFile (cutToUtf8Bytes (stem, room > bytesOf (suffix) ? room - bytesOf (suffix) : 0) +
                                  suffix);
}

bool is (int systemErrorNumber, std::errc kind)
{
    return std::error_code (systemErrorNumber, std::generic_category()) == kind;
}

juce::Result failure (int systemErrorNumber) { return juce::Result::fail (describeWriteError (systemErrorNumber)); }
} // namespace

juce::String describeWriteError (int systemErrorNumber)
{
    if (is (systemErrorNumber, std::errc::no_space_on_device))
        return "no space left on the disk";

#ifdef EDQUOT
    if (systemErrorNumber == EDQUOT)
        return "no space left on the disk";
#endif

    if (is (systemErrorNumber, std::errc::read_only_file_system))
        return "the disk is read-only";

    if (is (systemErrorNumber, std::errc::permission_denied) ||
        is (systemErrorNumber, std::errc::operation_not_permitted))
        return "no permission to write there";

    if (is (systemErrorNumber, std::errc::not_a_directory))
        return "a file stands where its folder should be";

    // The system's own words, as the rest of a sentence.
    const juce::String words (std::generic_category().message (systemErrorNumber));
    return words.substring (0, 1).toLowerCase() + words.substring (1);
}

std::optional<juce::File> targetOfUnfinishedWrite (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    const auto mark = name.length() - temporaryDigits - temporaryMark.length();

    if (mark <= 0 || name.substring (mark, mark + temporaryMark.length()) != temporaryMark ||
        ! name.getLastCharacters (temporaryDigits).containsOnly ("0123456789abcdef"))
        return std::nullopt;

    return file.getSiblingFile (name.substring (0, mark) + file.getFileExtension());
}

juce::Result writeFileSafely (const void* data, size_t numBytes, const juce::File& target, FileProgress* progress)
{
    // A request to end the program at once lets the file be finished and named first.
    const TerminationRequests::HoldOff finishedFirst;

    if (progress != nullptr)
        progress->total = (juce::int64) numBytes;

    // A link stays a link: the file it names is the one replaced, from a temporary file in that file's folder.
    juce::File destination;

    if (const auto error = FileSystemWrites::findLinkedFile (target, destination); error != 0)
        return failure (error);

    for (int attempt = 1;; ++attempt)
    {
        const auto temporary = temporaryFileFor (destination);

        // A name taken meanwhile by another writer: another one.
        if (const auto error = FileSystemWrites::writeNewFile (temporary, data, numBytes, destination, progress);
            is (error, std::errc::file_exists) && attempt < 100)
            continue;
        else if (error != 0)
            return failure (error);

        if (const auto error = FileSystemWrites::renameOver (temporary, destination); error != 0)
        {
            temporary.deleteFile();
            return failure (error);
        }

        return juce::Result::ok();
    }
}

juce::Result writeXmlFileSafely (const juce::XmlElement& document, const juce::File& target,
                                 const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream text;
    document.writeTo (text, format);
    return writeFileSafely (text.getData(), text.getDataSize(), target);
}

size_t maxWholeNameBytes (const juce::File& folder)
{
    const auto most = FileSystemWrites::maxNameBytes (folder);
    const auto added = (size_t) (temporaryMark.length() + temporaryDigits);
    return most > added ? most - added : 0;
}

juce::Result createFolderForWriting (const juce::File& folder)
{
    if (const auto error = FileSystemWrites::createFolder (folder); error != 0)
        return failure (error);

    return juce::Result::ok();
}
