// Project files come from other people, other versions and half-finished
// copies: reading one and bringing it into the current form must hold against
// any bytes.

#include "core/Alerts.h"
#include "core/Engine.h"
#include "core/OutsideXml.h"
#include "core/TextValidation.h"
#include "model/ProjectUpgrade.h"

#include <cstdint>
#include <vector>

namespace
{
/** The unsupported-glove alert has nowhere to go here. */
struct SilentAlerts final : public Alerts
{
    void show (const AlertSpec&, std::function<void (int)>) override {}
};

/**
    Whether the framework's reader would read each name of a document whole:
    beyond ASCII it takes only what the C library calls letters or digits,
    where XML allows more (and the C locale, none).
*/
bool frameworkReadsEveryName (const juce::XmlElement& document)
{
    const auto readable = [] (const juce::String& name)
    {
        for (auto c = name.getCharPointer(); ! c.isEmpty();)
            if (const auto character = c.getAndAdvance();
                character >= 0x80 && ! juce::CharacterFunctions::isLetterOrDigit (character))
                return false;

        return true;
    };

    std::vector<const juce::XmlElement*> toCheck { &document };

    while (! toCheck.empty())
    {
        const auto* element = toCheck.back();
        toCheck.pop_back();

        if (element->isTextElement())
            continue;

        if (! readable (element->getTagName()))
            return false;

        for (int i = 0; i < element->getNumAttributes(); ++i)
            if (! readable (element->getAttributeName (i)))
                return false;

        for (const auto* child : element->getChildIterator())
            toCheck.push_back (child);
    }

    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static SilentAlerts silent;
    static Engine engine (Engine::Options {}, PlatformSeams {},
                          [] (Engine::Handed& handed) { handed.provide<Alerts> (&silent); });

    auto xml = parseXmlBytes (data, size);

    // Read child by child (as the settings are), a document read whole is read alike; any other costs something.
    if (const auto byChild = parseXmlBytesChildByChild (data, size);
        byChild.problem.isEmpty() != (xml != nullptr) ||
        (xml != nullptr && ! xml->isEquivalentTo (byChild.document.get(), false)))
        __builtin_trap();

    // What the program's reader takes, the framework's reads alike, where that one can be let near it: short
    // documents (it grows a value once a reference) without an instruction inside (which it can loop on for ever),
    // whose names it reads.
    if (xml != nullptr && size <= 4096 && frameworkReadsEveryName (*xml))
    {
        const auto text = decodeTextBytes (data, size).text; // the same text: the readers are compared, not decoders

        if (! text.trimStart().substring (2).contains ("<?"))
            if (const auto theirs = juce::parseXML (text);
                theirs == nullptr || ! xml->isEquivalentTo (theirs.get(), false))
                __builtin_trap();
    }

    // The bytes as a project file holds them, read as the program reads its files.
    if (auto tree = valueTreeFromXml (std::move (xml)); tree.isValid())
    {
        juce::int64 nextId = 1;
        LoggedAlerts alerts;
        ProjectUpgrade::upgradeProjectTree (tree, alerts, [&nextId] { return nextId++; });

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
