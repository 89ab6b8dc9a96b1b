#include "core/SafeFileWrite.h"

#include "platform/TerminationRequests.h"

namespace
{
// The temporary file is the target's name with this and eight hexadecimal digits before its extension.
const juce::String temporaryMark ("_temp");
constexpr int temporaryDigits = 8;

juce::File temporaryFileFor (const juce::File& target)
{
    for (;;)
    {
        const auto digits =
            juce::String::toHexString ((juce::int64) (juce::uint32) juce::Random::getSystemRandom().nextInt())
                .paddedLeft ('0', temporaryDigits);
        const auto file = target.getSiblingFile (target.getFileNameWithoutExtension() + temporaryMark + digits +
                                                 target.getFileExtension());

        if (! file.exists())
            return file;
    }
}
} // namespace

std::optional<juce::File> targetOfUnfinishedWrite (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    const auto mark = name.length() - temporaryDigits - temporaryMark.length();

    if (mark <= 0 || name.substring (mark, mark + temporaryMark.length()) != temporaryMark ||
        ! name.getLastCharacters (temporaryDigits).containsOnly ("0123456789abcdef"))
        return std::nullopt;

    return file.getSiblingFile (name.substring (0, mark) + file.getFileExtension());
}

bool writeFileSafely (const void* data, size_t numBytes, const juce::File& target)
{
    // A request to end the program at once lets the file be finished and named first.
    const TerminationRequests::HoldOff finishedFirst;
    juce::TemporaryFile temporary (target, temporaryFileFor (target));

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The framework's stream does not report a short write (a full disk) when
    // it flushes, so the size on disk is what tells.
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

bool writeXmlFileSafely (const juce::XmlElement& document, const juce::File& target,
                         const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream text;
    document.writeTo (text, format);
    return writeFileSafely (text.getData(), text.getDataSize(), target);
}
