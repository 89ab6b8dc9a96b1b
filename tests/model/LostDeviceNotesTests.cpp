// A device taken as lost mid-note: every note its mappings hold ends once, on
// the port and channel it was started on, and the device starts from nothing
// held when it is back. Other devices' notes sound on.

#include "support/LostDeviceTest.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{
using HolderProperties = LostDeviceTest::Properties;

/** One way a mapping holds a note of device A: note 60 on channel 1. */
struct Holder
{
    const char* name;
    DeviceInputType type;
    HolderProperties properties;
    bool secondCord;    // the input's second send port is corded to the note's output too
    bool throughInvert; // the value reaches the output through the built-in "invert"
    float press;        // the value that starts the note
    float release;      // a value that would have ended it, or NaN where there is none
};

constexpr auto qualifierInput = DeviceInputType::Qualifier;
constexpr auto eventInput = DeviceInputType::Event;
constexpr auto movementInput = DeviceInputType::Movement;

void PrintTo (const Holder& holder, std::ostream* out) { *out << holder.name; }

const juce::Identifier& inputOf (DeviceInputType type)
{
    return type == DeviceInputType::Movement ? TestDevice::movement1
           : type == DeviceInputType::Event  ? TestDevice::event1
                                             : TestDevice::qualifier1;
}

const Holder holders[] = {
    { "a button, Trigger",
      qualifierInput,
      { { IDs::ToggleMode, MappingInput::modeTrigger } },
      false,
      false,
      1.0f,
      0.0f },
    { "a button, Gate, its end corded back",
      qualifierInput,
      { { IDs::ToggleMode, MappingInput::modeGate } },
      true,
      false,
      1.0f,
      0.0f },
    { "a button, Toggle", qualifierInput, { { IDs::ToggleMode, MappingInput::modeToggle } }, true, false, 1.0f, 0.0f },
    { "an event, Gate", eventInput, { { IDs::ToggleMode, MappingInput::modeGate } }, true, false, 1.0f, NAN },
    { "a movement past its threshold",
      movementInput,
      { { IDs::MovementThresholdEnabled, true },
        { IDs::ShouldSendValueOnThresholdRelease, true },
        { IDs::ThresholdReleaseValue, 0 } },
      false,
      false,
      0.8f,
      0.2f },
    { "a movement as the velocity", movementInput, {}, false, false, 0.5f, 0.0f },
    { "a button through a processor", qualifierInput, { { IDs::OutputValue, 0 } }, false, true, 1.0f, 0.0f },
};

bool isEndOfNote60 (const juce::String& midi) { return midi == "90 60 0" || midi == "80 60 0"; }
} // namespace

class LostDeviceMappingTest : public LostDeviceTest,
                              public ::testing::WithParamInterface<Holder>
{
protected:
    /** A's mapping of the kind, holding note 60. */
    void mapA (const Holder& holder)
    {
        const auto output = addNoteOutput (60);
        const auto mapping = addInput ({ { a.get(), inputOf (holder.type), holder.type } }, holder.properties);
        auto into = output;

        if (holder.throughInvert)
        {
            into = addProcessor ("invert");
            cord (into, 0, output);
        }

        cord (mapping, MappingInput::valuePort, into);

        if (holder.secondCord)
            cord (mapping, MappingInput::altValuePort, into);

        settle();
    }
};

TEST_P (LostDeviceMappingTest, ItsNoteEndsOnceAndTheDeviceComesBackWithNothingHeld)
{
    const auto& holder = GetParam();
    const auto& input = inputOf (holder.type);
    ASSERT_NO_FATAL_FAILURE (letBHoldNote70());
    ASSERT_NO_FATAL_FAILURE (mapA (holder));

    report (*a, input, holder.press);
    EXPECT_TRUE (takeMidi().startsWith ("90 60 ")) << "the note starts";
    EXPECT_EQ (ledger.faults(), "Korvel 1/60 sounding; Korvel 1/70 sounding");

    // Lost within an event's window: whatever would still come of it comes now, once.
    runFor (50);
    lose (*a);
    EXPECT_TRUE (isEndOfNote60 (takeMidi())) << "one note-off, where the note was started";
    EXPECT_EQ (ledger.faults(), "Korvel 1/70 sounding") << "B's note sounds on";

    runFor (400);
    EXPECT_EQ (takeMidi(), "") << "nothing more ends it";

    // Back, still pressed (or bent): a fresh note, not the end of the old one.
    report (*a, input, holder.press);
    EXPECT_TRUE (takeMidi().startsWith ("90 60 ")) << "a fresh note starts";
    runFor (400);
    takeMidi();

    // Lost again, and back released: nothing is sent for the note that was ended.
    lose (*a);
    takeMidi();
    EXPECT_EQ (ledger.faults(), "Korvel 1/70 sounding");

    if (! std::isnan (holder.release))
    {
        report (*a, input, holder.release);
        EXPECT_EQ (takeMidi(), "") << "a release after the return ends nothing";
    }

    report (*a, input, holder.press);
    EXPECT_TRUE (takeMidi().startsWith ("90 60 ")) << "the next press plays";
    EXPECT_EQ (ledger.faults(), "Korvel 1/60 sounding; Korvel 1/70 sounding");
}

INSTANTIATE_TEST_SUITE_P (EveryKindOfMapping, LostDeviceMappingTest, ::testing::ValuesIn (holders),
                          [] (const ::testing::TestParamInfo<Holder>& info)
                          { return testing_support::testNameOf (info.param.name); });

// A note held by a combination of both devices' buttons needs both: losing A
// ends it, since A can no longer say its button is released; B's own note
// sounds on. A back with its button still down, while B's is too, plays it afresh.
TEST_F (LostDeviceMappingTest, ANoteOfTwoDevicesButtonsTogetherEndsWithEitherAndStartsAfreshWhenBothHoldAgain)
{
    ASSERT_NO_FATAL_FAILURE (letBHoldNote70());
    const auto output = addNoteOutput (62);
    const auto both = addInput ({ { a.get(), TestDevice::qualifier1, DeviceInputType::Qualifier },
                                  { b.get(), TestDevice::qualifier2, DeviceInputType::Qualifier } },
                                { { IDs::ToggleMode, MappingInput::modeGate } });
    cord (both, MappingInput::valuePort, output);
    cord (both, MappingInput::altValuePort, output);
    settle();

    report (*b, TestDevice::qualifier2, 1.0f);
    report (*a, TestDevice::qualifier1, 1.0f);
    EXPECT_EQ (takeMidi(), "90 62 127");

    lose (*a);
    EXPECT_EQ (takeMidi(), "90 62 0");
    EXPECT_EQ (ledger.faults(), "Korvel 1/70 sounding");

    runFor (150); // past the combination's latch
    report (*a, TestDevice::qualifier1, 1.0f);
    EXPECT_EQ (takeMidi(), "90 62 127");

    report (*b, TestDevice::qualifier2, 0.0f);
    EXPECT_EQ (takeMidi(), "90 62 0") << "B's release ends it as ever";
    EXPECT_EQ (ledger.faults(), "Korvel 1/70 sounding");
}

// Two devices' notes on one output, the same note: each ends only its own.
TEST_F (LostDeviceMappingTest, OnOneOutputALostDeviceEndsOnlyTheNotesItStarted)
{
    const auto output = addNoteOutput (60);
    cord (addInput ({ { a.get(), TestDevice::qualifier1, DeviceInputType::Qualifier } }, {}), 0, output);
    cord (addInput ({ { b.get(), TestDevice::qualifier1, DeviceInputType::Qualifier } }, {}), 0, output);
    settle();

    report (*a, TestDevice::qualifier1, 1.0f);
    report (*b, TestDevice::qualifier1, 1.0f);
    report (*a, TestDevice::qualifier1, 0.0f);
    runFor (150); // past the combination's latch
    report (*a, TestDevice::qualifier1, 1.0f);
    EXPECT_EQ (takeMidi(), "90 60 127, 90 60 127, 90 60 127");

    lose (*a);
    EXPECT_EQ (takeMidi(), "90 60 0, 90 60 0") << "one note-off for each of A's two notes";
    EXPECT_EQ (ledger.faults(), "Korvel 1/60 sounding") << "B's note sounds on";

    lose (*a);
    EXPECT_EQ (takeMidi(), "") << "a loss told again ends nothing more";

    lose (*b);
    EXPECT_EQ (takeMidi(), "90 60 0");
    EXPECT_EQ (ledger.faults(), "");
}
