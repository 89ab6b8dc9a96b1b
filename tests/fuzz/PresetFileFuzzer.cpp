// Preset files come from other people: reading one and checking the files it
// carries (their names, the file each folder opens, the packed data and the
// archives inside it) must hold against any bytes, and never unpack anything.

#include "core/TextValidation.h"
#include "presets/PresetAttachments.h"
#include "presets/PresetIDs.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto xml = parseXmlBytes (data, size);

    if (xml == nullptr)
        return 0;

    const auto tree = juce::ValueTree::fromXml (*xml);

    for (const auto& attachment : tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST))
    {
        PresetAttachments::isPlainFileName (attachment[IDs::FileName].toString());
        PresetAttachments::toContainedRelativePath (attachment[IDs::TargetFileToLoad].toString());

        const auto encoded = attachment[IDs::FileData].toString();
        juce::MemoryBlock bytes;

        if ((int) attachment[IDs::ResourceType] == 0)
            PresetAttachments::decode (encoded, bytes);
        else
            PresetAttachments::checkPackedFolder (encoded);
    }

    return 0;
}
