// Project files come from other people, other versions and half-finished
// copies: reading one and bringing it into the current form must hold against
// any bytes.

#include "core/Alerts.h"
#include "core/Engine.h"
#include "core/TextValidation.h"
#include "model/ProjectUpgrade.h"

#include <cstdint>

namespace
{
/** The unsupported-glove alert has nowhere to go here. */
struct SilentAlerts final : public Alerts
{
    void show (const AlertSpec&, std::function<void (int)>) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Engine engine;
    static SilentAlerts silent;
    Alerts::install (&silent);

    auto xml = parseXmlBytes (data, size);

    // What the program's reader takes, the framework's reads alike, where that one can be let near it: short
    // documents (it grows a value once a reference) without an instruction inside (which it can loop on for ever).
    if (xml != nullptr && size <= 4096)
    {
        const auto text = juce::String::createStringFromData (data, (int) size);

        if (! text.trimStart().substring (2).contains ("<?"))
            if (const auto theirs = juce::parseXML (text);
                theirs == nullptr || ! xml->isEquivalentTo (theirs.get(), false))
                __builtin_trap();
    }

    // The bytes as a project file holds them, read as the program reads its files.
    if (auto tree = valueTreeFromXml (std::move (xml)); tree.isValid())
    {
        juce::int64 nextId = 1;
        ProjectUpgrade::upgradeProjectTree (tree, [&nextId] { return nextId++; });

        // Written back as a save would write it, it reads once more, unless the upgrade nested it too deeply.
        if (auto written = tree.createXml())
        {
            juce::String why;

            if (valueTreeFromXml (parseXmlText (written->toString(), &why)).isValid() == why.contains ("nested"))
                __builtin_trap();
        }
    }

    return 0;
}
