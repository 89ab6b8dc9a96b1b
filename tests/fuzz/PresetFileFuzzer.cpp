// Preset files come from other people: reading one, reading the files it
// carries (their kinds, names and the file each folder opens) and unpacking
// them (the packed data, the archives inside it and every entry they hold)
// must hold against any bytes, and never write more than the limits allow.
// The unpack writes into a count here, never to the disk.

#include "core/CountingStream.h"
#include "core/OutsideXml.h"
#include "core/TextValidation.h"
#include "presets/AttachmentUnpack.h"
#include "presets/PresetIDs.h"

#include <cstdint>
#include <map>

namespace
{
/** Every file as the number of bytes written to it last. */
class CountingDestination final : public AttachmentUnpack::Destination
{
public:
    juce::Result createFolder (const juce::StringArray&) override { return juce::Result::ok(); }

    std::unique_ptr<juce::OutputStream> createFile (const juce::StringArray& path) override
    {
        auto& count = files[path.joinIntoString ("/")];
        count = 0;
        return std::make_unique<CountingStream> (count);
    }

    bool hasWholeFile (const juce::StringArray& path, juce::int64 size) override
    {
        return files[path.joinIntoString ("/")] == size;
    }

    juce::int64 total() const
    {
        juce::int64 sum = 0;

        for (auto& [path, count] : files)
            sum += count;

        return sum;
    }

private:
    std::map<juce::String, juce::int64> files;
};

int depthOf (const juce::ValueTree& root)
{
    int deepest = 0;
    std::vector<std::pair<juce::ValueTree, int>> toVisit { { root, 1 } };

    while (! toVisit.empty())
    {
        auto [node, depth] = toVisit.back();
        toVisit.pop_back();
        deepest = std::max (deepest, depth);

        for (const auto& child : node)
            toVisit.emplace_back (child, depth + 1);
    }

    return deepest;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto tree = valueTreeFromXml (parseXmlBytes (data, size));

    if (! tree.isValid())
        return 0;

    // What the reader passes never nests deeper than it allows.
    if (depthOf (tree) > maxOutsideNestingDepth)
        __builtin_trap();

    std::vector<AttachmentUnpack::Attachment> attachments;

    for (const auto& node : tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST))
        if (AttachmentUnpack::Attachment attachment; AttachmentUnpack::readAttachment (node, attachment).wasOk())
            attachments.push_back (attachment);

    // Smaller limits than the program's, so that a run stays quick; the same code counts against them.
    AttachmentUnpack::Limits limits;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.bytesBeforeExpansionCounts = 1 << 20;

    AttachmentUnpack unpack (std::move (attachments), limits);
    const std::atomic<bool> stop { false };

    if (unpack.check (stop).failed())
        return 0;

    CountingDestination counted;
    unpack.write (counted, stop);

    if (counted.total() > limits.maxTotalBytes)
        __builtin_trap();

    return 0;
}
