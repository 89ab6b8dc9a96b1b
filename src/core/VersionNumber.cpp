/*
 * Turns version text into three integers and compares two of them field by field, so that 1.10.0
 * counts as later than 1.9.5, which a text comparison would get wrong.
 */
#include "core/VersionNumber.h"

VersionNumber parseVersionString (const juce::String& text)
{
    auto t = text.startsWithChar ('v') ? text.substring (1) : text;

    if (! t.containsOnly ("0123456789."))
        return {};

    juce::StringArray pieces;
    pieces.addTokens (t, ".", {});
    pieces.trim();
    pieces.removeEmptyStrings();

    // "1.2" yields two pieces and an empty text none; both return the default, whose valid flag is
    // false.
    if (pieces.size() != 3)
        return {};

    return { pieces[0].getIntValue(), pieces[1].getIntValue(), pieces[2].getIntValue(), true };
}

std::optional<bool> isVersionAtLeast (const juce::String& first, const juce::String& second)
{
    const auto a = parseVersionString (first);
    const auto b = parseVersionString (second);

    if (! a.valid || ! b.valid)
        return std::nullopt;

    if (a.major != b.major)
        return a.major > b.major;

    if (a.minor != b.minor)
        return a.minor > b.minor;

    return a.patch >= b.patch;
}
