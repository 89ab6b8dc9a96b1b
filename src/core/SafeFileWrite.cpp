#include "core/SafeFileWrite.h"

bool writeFileSafely (const void* data, size_t numBytes, const juce::File& target)
{
    juce::TemporaryFile temporary (target);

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
