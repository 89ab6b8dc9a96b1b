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

    // The bytes as a project file holds them, read as the program reads its files.
    if (auto xml = parseXmlBytes (data, size))
    {
        auto tree = juce::ValueTree::fromXml (*xml);
        juce::int64 nextId = 1;
        ProjectUpgrade::upgradeProjectTree (tree, [&nextId] { return nextId++; });

        // Written back as a save would write it, and read once more.
        if (auto written = tree.createXml())
            juce::ValueTree::fromXml (*written);
    }

    return 0;
}
