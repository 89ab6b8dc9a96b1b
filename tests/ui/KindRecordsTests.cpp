#include "devices/gloves/GloveKinds.h"
#include "devices/other/OtherKinds.h"
#include "devices/ring/RingKinds.h"
#include "outputs/OutputKinds.h"
#include "support/EngineTest.h"
#include "ui/devices/DeviceKindViews.h"
#include "ui/mapping/OutputKindViews.h"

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
} // namespace

// A kind of output that the engine makes but the windows do not describe (or the reverse) would show no icon,
// no summary and no editor, or offer outputs that do nothing.
TEST (KindRecords, EveryOutputKindHasOneWindowRecordInTheSameOrder)
{
    EXPECT_EQ (typesOf (OutputKindViews::all()), typesOf (OutputKinds::all()));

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
    registered.sort (false);

    auto described = typesOf (DeviceKindViews::all());
    described.sort (false);

    EXPECT_EQ (described, registered);

    // A kind that the factory makes has its own tile, and the plain tile's layout for a device of another class.
    for (const auto& kind : manager().getDeviceKinds())
    {
        if (const auto* view = DeviceKindViews::find (kind.type); view != nullptr && kind.creator != nullptr)
        {
            EXPECT_TRUE (view->tile != nullptr && view->layout.has_value()) << kind.type.toString();
        }
    }
}
