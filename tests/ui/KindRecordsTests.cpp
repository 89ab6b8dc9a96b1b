#include "devices/gloves/GloveKinds.h"
#include "devices/other/OtherKinds.h"
#include "devices/ring/RingKinds.h"
#include "outputs/OutputKinds.h"
#include "support/EngineTest.h"
#include "ui/devices/DeviceKindViews.h"
#include "ui/mapping/OutputKindViews.h"

#include <string>
#include <tuple>

namespace
{
/** The types, each once, in the order given; a type given twice is listed as "twice: <type>". */
template <typename Records>
juce::StringArray typesOf (const Records& records)
{
    juce::StringArray types;

    for (const auto& record : records)
        if (! types.addIfNotAlreadyThere (record.type.toString()))
            types.add ("twice: " + record.type.toString());

    return types;
}

/**
    What a half addition of a kind leaves out, a line for each kind: the
    record it has without the other, or the record given twice; empty when
    both lists hold the same kinds.
*/
std::string missingRecords (const juce::StringArray& engines, const char* engineRecord,
                            const juce::StringArray& windows, const char* windowRecord)
{
    std::string report;

    for (const auto& [these, theirs, those, missing] : { std::tuple (engines, engineRecord, windows, windowRecord),
                                                         std::tuple (windows, windowRecord, engines, engineRecord) })
        for (const auto& type : these)
            if (type.startsWith ("twice: "))
                report += "\n  " + type.fromFirstOccurrenceOf ("twice: ", false, false).toStdString() +
                          ": given twice in " + theirs;
            else if (! those.contains (type))
                report += "\n  " + type.toStdString() + ": no record in " + missing;

    return report;
}
} // namespace

// A kind of output that the engine makes but the windows do not describe (or the reverse) would show no icon,
// no summary and no editor, or offer outputs that do nothing.
TEST (KindRecords, EveryOutputKindHasOneWindowRecordInTheSameOrder)
{
    const auto engines = typesOf (OutputKinds::all()), windows = typesOf (OutputKindViews::all());
    EXPECT_EQ (missingRecords (engines, "src/outputs/OutputKinds.cpp", windows, "src/ui/mapping/OutputKindViews.cpp"),
               "");

    // Same kinds, other places: the kind numbers would name another kind's views.
    for (int i = 0; i < juce::jmin (engines.size(), windows.size()); ++i)
        EXPECT_EQ (windows[i], engines[i]) << "place " << i << " of both tables";

    for (const auto& view : OutputKindViews::all())
    {
        EXPECT_NE (view.summary, nullptr) << view.type.toString();
        EXPECT_EQ (view.editor.make == nullptr, view.editor.show == nullptr) << view.type.toString();
        EXPECT_EQ (view.editor.make == nullptr, view.editor.heading == nullptr) << view.type.toString();
    }
}

class DeviceKindRecords : public EngineTest
{
};

// The driver layers register the kinds the factory knows; the windows give each its tile, layout and menu entries.
TEST_F (DeviceKindRecords, EveryDeviceKindOfTheDriverLayersHasOneWindowRecordAndNoneMore)
{
    registerGloveKinds (manager());
    registerRingKinds (manager());
    registerOtherKinds (manager());

    auto registered = typesOf (manager().getDeviceKinds());
    registered.removeString (TestDevice::type.toString()); // the fixture's own

    EXPECT_EQ (missingRecords (registered, "the driver's kind() (DeviceKindOf)", typesOf (DeviceKindViews::all()),
                               "src/ui/devices/DeviceKindViews.cpp"),
               "");

    // A kind that the factory makes has its own tile, and the plain tile's layout for a device of another class.
    for (const auto& kind : manager().getDeviceKinds())
    {
        if (const auto* view = DeviceKindViews::find (kind.type); view != nullptr && kind.creator != nullptr)
        {
            EXPECT_TRUE (view->tile != nullptr && view->layout.has_value()) << kind.type.toString();
        }
    }
}
