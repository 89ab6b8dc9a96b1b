#include "ui/FileChoosers.h"

#include <gtest/gtest.h>

TEST (FileChooserSpec, ASavedNameWithoutExtensionGetsTheOneItsWildcardNames)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    struct Case
    {
        const char* wildcard;
        bool saving;
        const char* typed;
        const char* written;
    } cases[] = {
        { "*.korvel", true, "First Session", "First Session.korvel" },
        { "*.korvel", true, "Set.korvel", "Set.korvel" },
        { "*.korvel", true, "Set.backup", "Set.backup" },        // an extension the user typed stays
        { "*.korvel", false, "First Session", "First Session" }, // opening never renames
        { "*.preset;*.korvel", true, "Swell", "Swell" },         // several patterns: no single answer
        { "*", true, "Anything", "Anything" },
    };

    for (const auto& c : cases)
    {
        FileChooserSpec spec;
        spec.wildcard = c.wildcard;
        spec.saving = c.saving;
        EXPECT_EQ (spec.withExpectedExtension (folder.getChildFile (c.typed)), folder.getChildFile (c.written))
            << c.wildcard << " " << c.typed;
    }

    FileChooserSpec spec;
    spec.wildcard = "*.korvel";
    spec.saving = true;
    EXPECT_EQ (spec.withExpectedExtension (juce::File()), juce::File()) << "a cancelled save stays cancelled";
}
