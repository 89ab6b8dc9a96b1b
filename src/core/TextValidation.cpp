#include "core/TextValidation.h"

#include <limits>

bool isValidIPv4Address (const juce::String& text)
{
    if (! text.containsOnly ("0123456789."))
        return false;

    juce::StringArray pieces;
    pieces.addTokens (text, ".", {});

    if (pieces.size() != 4)
        return false;

    for (auto& piece : pieces)
    {
        if (piece.isEmpty())
            return false;

        // Leading zeros are allowed at any length; what remains must fit in a byte.
        const auto digits = piece.trimCharactersAtStart ("0");

        if (digits.length() > 3 || digits.getIntValue() > 255)
            return false;
    }

    return true;
}

bool isIntegerString (const juce::String& text)
{
    if (text.containsOnly ("0123456789"))
        return true;

    return text.startsWithChar ('-') && text.length() > 1 && text.substring (1).containsOnly ("0123456789");
}

bool isDecimalString (const juce::String& text)
{
    if (! text.containsOnly ("0123456789.-"))
        return false;

    const auto dots = text.length() - text.removeCharacters (".").length();
    const auto minuses = text.length() - text.removeCharacters ("-").length();

    return dots == 1 && (minuses == 0 || (minuses == 1 && text.startsWithChar ('-')));
}

namespace
{
/**
    The text without the processing instructions that follow the declaration.
    The framework's reader skips them anyway, but one inside an element that
    is followed by text sends it round the same place for ever.
*/
juce::String withoutInnerProcessingInstructions (const juce::String& text)
{
    auto from = text.indexOf ("<?");

    if (from < 0)
        return text;

    // The declaration at the start stays.
    if (text.substring (0, from).trim().isEmpty())
    {
        const auto end = text.indexOf (from + 2, "?>");

        if (end < 0)
            return text;

        from = end + 2;
    }
    else
    {
        from = 0;
    }

    juce::String result = text.substring (0, from);

    for (;;)
    {
        const auto open = text.indexOf (from, "<?");
        const auto close = open < 0 ? -1 : text.indexOf (open + 2, "?>");

        if (close < 0)
            return result + text.substring (from);

        result += text.substring (from, open);
        from = close + 2;
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    return juce::parseXML (
        withoutInnerProcessingInstructions (juce::String::createStringFromData (data, (int) numBytes)));
}
