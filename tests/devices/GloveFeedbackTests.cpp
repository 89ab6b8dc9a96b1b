/*
 * Checks the light, vibration and set-forwards feedback a glove can be sent, from the text form of
 * a value to the recorded hardware call. The first tests encode and decode values with no device.
 * The fixtures then drive TestGlove and compare its recorded calls, while a status listener
 * collects the colours reported. Tests advance a clock by hand, so the end of a blink can be
 * placed to the millisecond. The last fixture sends its feedback on the device thread and shows
 * that colour reports wait for the message thread.
 */
#include "support/GloveTest.h"
#include "support/RecordingDeviceUserInterface.h"

#include "core/ModelIDs.h"
#include "devices/FeedbackValues.h"
#include "outputs/OutputIDs.h"

#include <algorithm>
#include <random>

namespace
{
using Call = TestGlove::Call;

const ArgbColour red (0xffff0000), green (0xff00ff00), blue (0xff0000ff);

juce::var blockText (std::initializer_list<juce::uint8> bytes)
{
    const std::vector<juce::uint8> v (bytes);
    return juce::MemoryBlock (v.data(), v.size()).toBase64Encoding();
}
} // namespace

//==============================================================================
TEST (FeedbackValues, ColourFormatsRoundTrip)
{
    EXPECT_EQ (encodeColour (ArgbColour (0xff25cdbd)).toString(), "ff25cdbd");
    EXPECT_EQ (decodeColour ("ff25cdbd"), ArgbColour (0xff25cdbd));

    // The stored form has red, green and blue but no alpha, so the 0x80 is lost on the way.
    const auto withParameter = decodeColourWithParameter (encodeColourWithParameter (ArgbColour (0x8012ab34), 0.75f));
    EXPECT_EQ (withParameter.colour, ArgbColour (0xff12ab34)); // comes back opaque
    EXPECT_EQ (withParameter.parameter, 0.75f);

    const auto gradient = decodeColourGradient (encodeColourGradient (red, blue, 1.0f, 127.0f));
    EXPECT_EQ (gradient.colour1, red);
    EXPECT_EQ (gradient.colour2, blue);
    EXPECT_EQ (gradient.bound1, 1.0f);
    EXPECT_EQ (gradient.bound2, 127.0f);
}

TEST (FeedbackValues, ColourWithParameterIsSevenBytesRedGreenBlueThenALittleEndianFloat)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (encodeColourWithParameter (ArgbColour (0xff102030), 1.0f).toString()));
    // The size must be right before memcmp reads seven bytes. 1.0f is 0x3f800000, so its
    // little-endian bytes are 00 00 80 3f.
    ASSERT_EQ (block.getSize(), 7u);
    const juce::uint8 expected[] = { 0x10, 0x20, 0x30, 0x00, 0x00, 0x80, 0x3f };
    EXPECT_EQ (std::memcmp (block.getData(), expected, 7), 0);
}

TEST (FeedbackValues, ColourWithParameterOfAnotherSizeIsBlackWithParameterZero)
{
    // Six and eight bytes lie either side of the valid seven; the other values are not block text.
    // Reading a wrong size in part would give the colour 010203, so black shows that the whole
    // value is refused.
    for (auto value : { blockText ({ 1, 2, 3, 0, 0, 128 }), blockText ({ 1, 2, 3, 0, 0, 128, 63, 9 }),
                        juce::var ("junk"), juce::var (-1), juce::var() })
    {
        SCOPED_TRACE (value.toString());
        const auto decoded = decodeColourWithParameter (value);
        EXPECT_EQ (decoded.colour, ArgbColour (0xff000000));
        EXPECT_EQ (decoded.parameter, 0.0f);
    }
}

TEST (FeedbackValues, ShortGradientReadsMissingBytesAsZero)
{
    // Colours take three bytes each: 255, 0, 0 is red and 0, 0, 255 is blue. The last two bytes
    // only begin what follows the colours, and missing bytes count as zero, so both bounds are 0.
    const auto gradient = decodeColourGradient (blockText ({ 255, 0, 0, 0, 0, 255, 0, 0 }));
    EXPECT_EQ (gradient.colour1, red);
    EXPECT_EQ (gradient.colour2, blue);
    EXPECT_EQ (gradient.bound1, 0.0f);
    EXPECT_EQ (gradient.bound2, 0.0f);

    const auto none = decodeColourGradient (juce::var (-1));
    EXPECT_EQ (none.colour1, ArgbColour (0xff000000));
}

TEST (FeedbackValues, BlockTextDecodesAsTheFrameworkDoes)
{
    std::mt19937 random (11);

    for (int size = 0; size < 20; ++size)
    {
        std::vector<juce::uint8> bytes ((size_t) size);

        for (auto& b : bytes)
            b = (juce::uint8) random();

        const auto text = juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding();
        // Nothing clears this buffer before the call, so the zeros checked after the data must
        // come from decodeBlockText itself: for size 5, bytes 5 to 31.
        juce::uint8 decoded[32];
        ASSERT_EQ (decodeBlockText (text, decoded, 32), size);
        EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), decoded));

        for (int i = size; i < 32; ++i)
            EXPECT_EQ (decoded[i], 0);
    }

    juce::uint8 small[4];
    // The text is a byte count, a full stop, then the characters. Without the stop there is no
    // count and the result is -1; a negative count becomes 0.
    EXPECT_EQ (decodeBlockText ("no full stop", small, 4), -1);
    EXPECT_EQ (decodeBlockText ("-5.AAAA", small, 4), 0);
    // The result is the count the text claims, limited to 1048576, not the number of bytes
    // written: this buffer has room for 4. A caller must not take it as a length within its own
    // buffer.
    EXPECT_EQ (decodeBlockText ("99999999999999.AAAA", small, 4), 1 << 20); // a damaged count reserves nothing
}

//==============================================================================
class GloveFeedbackTest : public GloveTest
{
protected:
    void SetUp() override
    {
        // The base goes first because addGlove needs what it sets up. Creating a glove already
        // records a call, so the calls are taken here and each test sees just its own.
        GloveTest::SetUp();
        glove = addGlove();
        glove2025 = addGlove (TestGlove::type2025);
        glove->takeCalls();
        glove2025->takeCalls();
        glove->addStatusListener (&status);
    }

    void TearDown() override
    {
        // The glove is used without a null check, so a test that drops it has to put another in
        // its place.
        glove->removeStatusListener (&status);
        GloveTest::TearDown();
    }

    static void send (Glove& target, const juce::Identifier& output, const juce::var& value, float x = 0.0f)
    {
        // The glove gets a copy of the identifier, so the call cannot alter the constant passed
        // in. The x is the incoming value, which picks the colour of a gradient.
        auto id = output;
        target.outputValueReceived (id, value, x);
    }

    std::shared_ptr<TestGlove> glove, glove2025;
    RecordingStatusListener status;
};

TEST_F (GloveFeedbackTest, OutputsDependOnTheGeneration)
{
    // Order counts, since an output's index is its place in this list: blink is 3. Without the
    // three timed outputs, vibration moves from 5 to 2 on the 2025 glove, so code for both kinds
    // should look outputs up by identifier.
    const std::vector<juce::Identifier> all { IDs::LEDColour,      IDs::LEDColourWithRamp, IDs::LEDColourFlash,
                                              IDs::LEDColourBlink, IDs::LEDColourGradient, IDs::VibrationMotor,
                                              IDs::SetForwards };
    const std::vector<juce::Identifier> current { IDs::LEDColour, IDs::LEDColourGradient, IDs::VibrationMotor,
                                                  IDs::SetForwards };

    auto identifiers = [] (Device& d)
    {
        std::vector<juce::Identifier> ids;
        for (int i = 0; i < d.getNumOutputs(); ++i)
            ids.push_back (d.getOutput (i)->identifier);
        return ids;
    };

    EXPECT_EQ (identifiers (*glove), all);
    EXPECT_EQ (identifiers (*glove2025), current);

    auto* blink = glove->getOutputWithIdentifier (IDs::LEDColourBlink);
    EXPECT_EQ (blink->displayName, "LED Colour (Blink)");
    EXPECT_EQ (blink->index, 3);
    const auto blinkDefault = decodeColourWithParameter (blink->defaultValue);
    EXPECT_EQ (blinkDefault.colour, ArgbColour (0xff25cdbd));
    EXPECT_EQ (blinkDefault.parameter, 1.0f);

    EXPECT_EQ (glove->getOutput (0)->defaultValue.toString(), "ff25cdbd");
    const auto gradient =
        decodeColourGradient (glove2025->getOutputWithIdentifier (IDs::LEDColourGradient)->defaultValue);
    EXPECT_EQ (gradient.colour2, ArgbColour (0xffea299a));
    EXPECT_EQ (gradient.bound2, 127.0f);
    EXPECT_EQ ((int) glove2025->getOutputWithIdentifier (IDs::VibrationMotor)->defaultValue, 0);
}

TEST_F (GloveFeedbackTest, EachOutputGetsItsEditorFromTheUserInterface)
{
    // The user interface must be in place before the glove is made, as editors are requested
    // during creation. The gloves from SetUp came earlier and add none, which leaves the seven of
    // withEditors.
    RecordingDeviceUserInterface ui { *engine };
    auto withEditors = addGlove();
    using Kind = DeviceUserInterface::FeedbackEditor::Kind;

    ASSERT_EQ (ui.editors.size(), 7u);
    EXPECT_EQ (ui.editors[0].kind, Kind::colour);
    EXPECT_EQ (ui.editors[1].kind, Kind::colourWithParameter);
    EXPECT_EQ (ui.editors[1].parameterName, "Fade Time (s)");
    EXPECT_EQ (ui.editors[1].minimum, 0.25);
    EXPECT_EQ (ui.editors[2].parameterName, "Rate (Hz)");
    EXPECT_EQ (ui.editors[3].parameterName, "Time (s)");
    EXPECT_EQ (ui.editors[3].maximum, 5.0);
    EXPECT_EQ (ui.editors[4].kind, Kind::colourGradient);
    EXPECT_EQ (ui.editors[5].kind, Kind::multipleChoice);
    EXPECT_EQ (ui.editors[5].choices, (juce::StringArray { "Strong Click", "Soft Bump", "Ramp Up" }));
    EXPECT_EQ (ui.editors[5].name, "Vibration");
    EXPECT_EQ (ui.editors[6].kind, Kind::empty);
}

TEST_F (GloveFeedbackTest, SolidFadeAndFlashReachTheHardwareAndTheStatus)
{
    send (*glove, IDs::LEDColour, "ff00ff00");
    send (*glove, IDs::LEDColourWithRamp, encodeColourWithParameter (blue, 2.5f));
    EXPECT_EQ (glove->getLedMode(), 0);
    send (*glove, IDs::LEDColourFlash, encodeColourWithParameter (red, 3.0f));
    EXPECT_EQ (glove->getLedMode(), 1);

    EXPECT_EQ (glove->takeCalls(),
               (std::vector<Call> { { "solid", green }, { "ramp", blue, 2.5f }, { "flash", red, 3.0f } }));
    // Listeners get the bare colour as text, even when the value carried a time or rate: blue with
    // 2.5 is reported as ff0000ff.
    EXPECT_EQ (status.valuesOf (IDs::LEDColour), (std::vector<juce::var> { "ff00ff00", "ff0000ff", "ffff0000" }));
    EXPECT_EQ (glove->getLedColour(), red);
}

TEST_F (GloveFeedbackTest, BlinkRestoresThePreviousColourAfterTwiceItsTimeAndIgnoresBlinksMeanwhile)
{
    send (*glove, IDs::LEDColour, "ff00ff00");
    glove->takeCalls();

    // A time of 0.5 s holds the blink for 2 x 0.5 s = 1000 ms. The blue blink at 500 ms does not
    // restart the wait, so at 500 + 499 = 999 ms red is still shown and the next millisecond
    // restores green.
    send (*glove, IDs::LEDColourBlink, encodeColourWithParameter (red, 0.5f));
    EXPECT_TRUE (glove->isBlinking());
    advance (500);
    send (*glove, IDs::LEDColourBlink, encodeColourWithParameter (blue, 0.5f)); // ignored
    advance (499);
    EXPECT_EQ (glove->takeCalls(), (std::vector<Call> { { "blink", red, 0.5f } }));

    advance (1);
    EXPECT_EQ (glove->takeCalls(), (std::vector<Call> { { "solid", green } }));
    EXPECT_FALSE (glove->isBlinking());
    EXPECT_EQ (glove->getLedColour(), green);
    // The restore is reported too, or listeners would go on showing red. The ignored blue leaves
    // no report.
    EXPECT_EQ (status.valuesOf (IDs::LEDColour), (std::vector<juce::var> { "ff00ff00", "ffff0000", "ff00ff00" }));

    send (*glove, IDs::LEDColourBlink, encodeColourWithParameter (blue, 0.5f)); // a new blink is taken
    EXPECT_EQ (glove->countCalls ("blink"), 1);
}

TEST_F (GloveFeedbackTest, BlinkAfterAFlashRestoresTheFlash)
{
    // The flash and its 4.0 must be remembered with the colour, since a plain green would end the
    // flashing. The blink lasts 2 x 0.25 s = 500 ms, and taking the calls before that leaves just
    // the restore to compare.
    send (*glove, IDs::LEDColourFlash, encodeColourWithParameter (green, 4.0f));
    send (*glove, IDs::LEDColourBlink, encodeColourWithParameter (red, 0.25f));
    glove->takeCalls();
    advance (500);
    EXPECT_EQ (glove->takeCalls(), (std::vector<Call> { { "flash", green, 4.0f } }));
}

TEST_F (GloveFeedbackTest, BlinkRestoreOfARemovedGloveDoesNothing)
{
    send (*glove, IDs::LEDColourBlink, encodeColourWithParameter (red, 0.5f));
    glove->removeStatusListener (&status);
    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    // The pending restore must not own the glove, or the weak pointer would not expire. Advancing
    // 2000 ms then goes past the 1000 ms at which the restore was due.
    std::weak_ptr<TestGlove> weak = glove;
    glove.reset();
    EXPECT_TRUE (weak.expired());
    advance (2000);
    glove = addGlove(); // for TearDown
}

TEST_F (GloveFeedbackTest, GradientMapsTheValueBetweenItsBounds)
{
    const auto value = encodeColourGradient (red, blue, 1.0f, 127.0f);
    // At 64 the position is (64 - 1) / (127 - 1) = 0.5. Red falls to 127.5 and blue rises to
    // 127.5; both are cut to 127, which is 0x7f.
    const ArgbColour middle (0xff7f007f); // half way, each component rounded down

    struct Case
    {
        float x;
        ArgbColour expected;
    };

    for (auto c : { Case { -5.0f, red }, Case { 1.0f, red }, Case { 64.0f, middle }, Case { 127.0f, blue },
                    Case { 500.0f, blue } })
    {
        SCOPED_TRACE (c.x);
        send (*glove2025, IDs::LEDColourGradient, value, c.x);
        EXPECT_EQ (glove2025->takeCalls(), (std::vector<Call> { { "solid", c.expected } }));
    }

    // Reversed bounds still show colour 1 at bound 1.
    send (*glove2025, IDs::LEDColourGradient, encodeColourGradient (red, blue, 127.0f, 1.0f), 127.0f);
    // 127 is the larger bound but also bound 1, so it gives red. Sorting the bounds without their
    // colours would give blue.
    EXPECT_EQ (glove2025->takeCalls(), (std::vector<Call> { { "solid", red } }));
}

TEST_F (GloveFeedbackTest, GradientWithEqualBoundsShowsItsFirstColour)
{
    // The span is 5 - 5 = 0, so no position can be found by dividing by it. Values below, at and
    // above the bound give colour 1.
    for (float x : { 0.0f, 5.0f, 10.0f })
    {
        send (*glove2025, IDs::LEDColourGradient, encodeColourGradient (green, blue, 5.0f, 5.0f), x);
        EXPECT_EQ (glove2025->takeCalls(), (std::vector<Call> { { "solid", green } }));
    }

    // A NaN compares false with both bounds, so limiting by comparison does not catch it. The
    // light must stay as it is instead of getting a colour worked out from it.
    send (*glove2025, IDs::LEDColourGradient, encodeColourGradient (green, blue, 1.0f, 127.0f),
          std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (glove2025->takeCalls().empty());
}

TEST_F (GloveFeedbackTest, VibrationPlaysTheEffectAtTheChosenPosition)
{
    // The value is a position among three choices, so -1 and 3 play nothing. 0 plays effect 47, 2
    // plays 83, and the text "1" is read as a number and plays 12.
    for (auto value : { juce::var (-1), juce::var (3), juce::var (0), juce::var (2), juce::var ("1") })
        send (*glove2025, IDs::VibrationMotor, value);

    EXPECT_EQ (
        glove2025->takeCalls(),
        (std::vector<Call> { { "vibrate", {}, 0.0f, 47 }, { "vibrate", {}, 0.0f, 83 }, { "vibrate", {}, 0.0f, 12 } }));
}

TEST_F (GloveFeedbackTest, SetForwardsAndOutputsTheKindLacksOrNobodyKnows)
{
    send (*glove2025, IDs::SetForwards, 0);
    EXPECT_EQ (glove2025->takeCalls(), (std::vector<Call> { { "setForwards" } }));

    // The 2025 glove lacks these three outputs. A blink that got through would also leave it
    // waiting to restore a colour, hence the check of isBlinking.
    send (*glove2025, IDs::LEDColourWithRamp, encodeColourWithParameter (red, 1.0f));
    send (*glove2025, IDs::LEDColourFlash, encodeColourWithParameter (red, 1.0f));
    send (*glove2025, IDs::LEDColourBlink, encodeColourWithParameter (red, 1.0f));
    send (*glove2025, juce::Identifier ("NoSuchOutput"), 1);
    EXPECT_TRUE (glove2025->takeCalls().empty());
    EXPECT_FALSE (glove2025->isBlinking());
}

TEST_F (GloveFeedbackTest, SummariesShowEachOutputsSetting)
{
    RecordingDeviceUserInterface ui { *engine };
    juce::ValueTree outputTree (IDs::DEVICEFEEDBACKOUTPUT);

    auto summary = [&] (const juce::Identifier& output)
    {
        auto id = output;
        return ui.nameOf (glove->createDeviceFeedbackSummaryComponent (id, outputTree));
    };

    // Position 1 names the second choice. 3 is past the end and -1 is no choice, so the summary
    // falls back to the output's name.
    for (auto [index, text] :
         { std::pair { 1, "Vibration: Soft Bump" }, std::pair { 3, "Vibration" }, std::pair { -1, "Vibration" } })
    {
        outputTree.setProperty (IDs::OutputValue, index, nullptr);
        EXPECT_EQ (summary (IDs::VibrationMotor), text);
    }

    EXPECT_EQ (summary (IDs::SetForwards), "Set Forwards");
    EXPECT_EQ (summary (IDs::LEDColourGradient), "GradientSummary");
    EXPECT_EQ (summary (juce::Identifier ("NoSuchOutput")), "");

    EXPECT_EQ (summary (IDs::LEDColour), "ColourSummary");
    EXPECT_EQ (summary (IDs::LEDColourBlink), "ColourSummary");
    // Each colour summary brings its own converter, in order of request; the gradient added none.
    // The first reads plain colour text, the second text that also holds a parameter.
    ASSERT_EQ (ui.colourConverters.size(), 2u);
    EXPECT_EQ (ui.colourConverters[0]("ff102030"), ArgbColour (0xff102030));
    EXPECT_EQ (ui.colourConverters[1](encodeColourWithParameter (green, 2.0f)), green);

    // The tile comes from the maker the user interface set for the device's type.
    EXPECT_EQ (glove->createDeviceComponent(), nullptr);
    ui.setTileMaker (glove->getDeviceType(),
                     [&ui] (Device& d) { return ui.standIn ("Tile of " + d.getDeviceType().toString()); });
    EXPECT_EQ (ui.nameOf (glove->createDeviceComponent()), "Tile of " + glove->getDeviceType().toString());
}

//==============================================================================
class GloveFeedbackThreadTest : public ManualClockDeviceThreadTest
{
protected:
    void SetUp() override
    {
        ManualClockDeviceThreadTest::SetUp();
        TestGlove::registerKinds (engine->devices());
        glove = std::dynamic_pointer_cast<TestGlove> (manager().createDevice (TestGlove::makeNode()));
        glove->takeCalls();
        glove->addStatusListener (&status);
    }

    void TearDown() override
    {
        glove->removeStatusListener (&status);
        glove.reset();
        ManualClockDeviceThreadTest::TearDown();
    }

    std::shared_ptr<TestGlove> glove;
    RecordingStatusListener status;
};

TEST_F (GloveFeedbackThreadTest, FeedbackOnTheDeviceThreadReportsItsColourOnTheMessageThread)
{
    auto weak = std::weak_ptr<TestGlove> (glove);

    // The task locks a weak pointer when it runs, so while queued it neither keeps the glove alive
    // nor uses one that is gone.
    manager().callOnDeviceThread (
        [weak]
        {
            if (auto g = weak.lock())
            {
                juce::Identifier output (IDs::LEDColourBlink);
                g->outputValueReceived (output, encodeColourWithParameter (red, 0.5f), 0.0f);
            }
        });

    // Calls made on the other thread may be read only once it is done. The hardware call is there
    // by then, while the report waits until this thread pumps its messages.
    ASSERT_TRUE (waitForDeviceThread());
    EXPECT_EQ (glove->getCalls(), (std::vector<Call> { { "blink", red, 0.5f } }));
    EXPECT_TRUE (status.reports.empty()); // not reported off the message thread

    testing_support::pumpMessages();
    EXPECT_EQ (status.valuesOf (IDs::LEDColour), std::vector<juce::var> { "ffff0000" });

    clock.advance (999);
    EXPECT_TRUE (glove->isBlinking());
    clock.advance (1);
    EXPECT_FALSE (glove->isBlinking());
    // No colour was sent before the blink, so the restore goes back to the initial one.
    EXPECT_EQ (glove->getCalls().back(), (Call { "solid", ArgbColour (Glove::initialLedColour) }));
}
