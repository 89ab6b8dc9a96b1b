// The settings file is read at every start, and whatever a hand or another
// program left in it must neither end the start nor stay in the way of the
// next: the bytes are read as the settings file, the same bytes stored as a
// value's text, all written back, and read again. The second reading must
// take the file whole and find what the first read and what was stored; a
// third reading, after the second has written, the very same.
// The files live in a folder of this process in memory (or the temporary folder).

#include "core/Clock.h"
#include "core/OutsideXml.h"
#include "core/SettingsInterface.h"
#include "core/TextValidation.h"
#include "platform/UserFolders.h"

#include <cstdint>
#include <iostream>
#include <map>

#include <unistd.h>

namespace
{
using Values = std::map<juce::String, juce::String>;

Values valuesOf (ondo::SettingsInterface& settings)
{
    Values values;
    const auto& all = settings.getPropertiesFile().getAllProperties();

    for (int i = 0; i < all.size(); ++i)
        values[all.getAllKeys()[i]] = all.getAllValues()[i];

    return values;
}

/**
    Whether a value read back is the one written: the same text (each character no document can hold given as
    U+FFFD), or, for XML text (kept as an element), the same element.
*/
bool readBackAlike (const juce::String& stored, const juce::String& read)
{
    const auto written = withCharactersXmlCanHold (stored);

    if (written == read)
        return true;

    const auto before = parseXmlText (written);
    const auto after = parseXmlText (read);
    return before != nullptr && after != nullptr && xmlAsOneLine (*before) == xmlAsOneLine (*after);
}

const juce::Identifier storedKey { "StoredByTheFuzzer" };
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // In memory where there is such a folder: each input is written and read several times. Gone at the end.
    static const struct Folder
    {
        Folder()
        {
            const juce::File shared ("/dev/shm");
            root = (shared.isDirectory() ? shared : juce::File::getSpecialLocation (juce::File::tempDirectory))
                       .getChildFile ("korvel-settings-fuzz-" + juce::String (::getpid()));
            UserFolders::redirectApplicationDataFolder (root);
        }

        ~Folder() { root.deleteRecursively(); }

        juce::File root;
    } folder;
    const auto& root = folder.root;
    static ManualClock clock;

    // Each settings notice goes to the standard error; the fuzzer's own reports are what count here.
    static const auto quiet = std::cerr.rdbuf (nullptr);
    juce::ignoreUnused (quiet);

    const auto file = ondo::SettingsInterface::getSettingsFile ("Fuzz", "settings", "Fuzz");
    root.deleteRecursively();

    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
        __builtin_trap();

    const auto stored = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    Values first;

    {
        ondo::SettingsInterface settings (clock, "Fuzz", "settings", "Fuzz");
        first = valuesOf (settings);
        settings.setValue (storedKey, stored);
        settings.saveNow();

        if (! settings.waitForWrites (60000))
            __builtin_trap();
    }

    Values second;

    {
        ondo::SettingsInterface settings (clock, "Fuzz", "settings", "Fuzz");

        // What the program wrote, it reads whole.
        if (settings.getReadNotice().isNotEmpty())
            __builtin_trap();

        second = valuesOf (settings);
        settings.getPropertiesFile().setNeedsToBeSaved (true);
        settings.saveNow();

        if (! settings.waitForWrites (60000))
            __builtin_trap();
    }

    first[storedKey.toString()] = stored;

    if (first.size() != second.size())
        __builtin_trap();

    for (const auto& [key, value] : first)
        if (! second.count (key) || ! readBackAlike (value, second[key]))
            __builtin_trap();

    ondo::SettingsInterface third (clock, "Fuzz", "settings", "Fuzz");

    if (third.getReadNotice().isNotEmpty() || valuesOf (third) != second)
        __builtin_trap();

    return 0;
}
