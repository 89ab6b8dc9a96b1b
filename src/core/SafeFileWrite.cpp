#include "core/SafeFileWrite.h"

#include "core/TextValidation.h"
#include "platform/FileSystemWrites.h"
#include "platform/TerminationRequests.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace
{
// The temporary file is the target's whole name between a dot (hidden, as such files are) and a dot, eight
// hexadecimal digits and this ending: never a name a project, a preset or settings are opened by.
const juce::String temporaryEnding (".korvel-tmp");
constexpr int temporaryDigits = 8;

// The names of earlier versions: the target's name with "_temp" and the digits before its extension.
const juce::String earlierTemporaryMark ("_temp");

size_t bytesOf (const juce::String& text) { return std::strlen (text.toRawUTF8()); }

size_t temporaryNameBytesAdded() { return 2 + (size_t) temporaryDigits + bytesOf (temporaryEnding); }

bool isHexDigits (const juce::String& text)
{
    return text.length() == temporaryDigits && text.containsOnly ("0123456789abcdef");
}

/**
    A fresh name beside the target; one taken meanwhile is refused by the exclusive create, which asks again. The
    target's name is cut where the whole would not fit the folder's file system.
*/
juce::File temporaryFileFor (const juce::File& target)
{
    // Each thread's own: writes run on many at once, and the framework's shared generator is not for that.
    thread_local std::mt19937 random { std::random_device()() };
    const auto digits = juce::String::toHexString ((juce::int64) random()).paddedLeft ('0', temporaryDigits);
    const auto room = FileSystemWrites::maxNameBytes (target.getParentDirectory());
    const auto added = temporaryNameBytesAdded();
    return target.getSiblingFile ("." + cutToUtf8Bytes (target.getFileName(), room > added ? room - added : 0) + "." +
                                  digits + temporaryEnding);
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

    // Only a write told to stop (FileProgress::stop) ends so.
    if (is (systemErrorNumber, std::errc::operation_canceled))
        return "it was stopped as Korvel ended";

    // The system's own words, as the rest of a sentence.
    const juce::String words (std::generic_category().message (systemErrorNumber));
    return words.substring (0, 1).toLowerCase() + words.substring (1);
}

std::optional<juce::File> targetOfUnfinishedWrite (const juce::File& file)
{
    const auto name = file.getFileName();

    if (name.startsWithChar ('.') && name.endsWith (temporaryEnding))
    {
        const auto marked = name.dropLastCharacters (temporaryEnding.length());
        const auto target = marked.substring (1, marked.length() - temporaryDigits - 1);

        if (target.isEmpty() || marked[marked.length() - temporaryDigits - 1] != '.' ||
            ! isHexDigits (marked.getLastCharacters (temporaryDigits)))
            return std::nullopt;

        return file.getSiblingFile (target);
    }

    const auto stem = file.getFileNameWithoutExtension();
    const auto mark = stem.length() - temporaryDigits - earlierTemporaryMark.length();

    if (mark <= 0 || stem.substring (mark, mark + earlierTemporaryMark.length()) != earlierTemporaryMark ||
        ! isHexDigits (stem.getLastCharacters (temporaryDigits)))
        return std::nullopt;

    return file.getSiblingFile (stem.substring (0, mark) + file.getFileExtension());
}

juce::Result writeFileSafely (const void* data, size_t numBytes, const juce::File& target, FileProgress* progress,
                              const std::function<bool()>& mayName)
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

        // Abandoned once its bytes were whole, or told that another copy came first: the target stays as it was.
        if ((progress != nullptr && progress->stop.load()) || (mayName && ! mayName()))
        {
            temporary.deleteFile();
            return failure (ECANCELED);
        }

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
    const auto added = temporaryNameBytesAdded();
    return most > added ? most - added : 0;
}

juce::Result createFolderForWriting (const juce::File& folder)
{
    if (const auto error = FileSystemWrites::createFolder (folder); error != 0)
        return failure (error);

    return juce::Result::ok();
}
