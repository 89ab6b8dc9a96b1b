/*
 * Tests an OscBoardGlove in two ways. Some go through a real loopback UDP peer, where
 * connectToPeer() sets up the link and barrier() waits until the receive thread has handled all
 * that was sent before. Others call the glove's receive callbacks and output handler directly and
 * look at the results without a network round trip. What the glove does shows up in its queued
 * input events, its tree, the reports to a shared status listener and the messages the peer
 * receives.
 */
#include "core/ModelIDs.h"
#include "devices/FeedbackValues.h"
#include "devices/gloves/OscBoardGlove.h"
#include "devices/gloves/OscBoardGloveIDs.h"
#include "outputs/OutputIDs.h"
#include "support/GloveTest.h"
#include "support/LoopbackOscBoard.h"
#include "support/RecordingDeviceUserInterface.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using testing_support::pumpMessages;
using testing_support::runMessageLoopUntil;

class OscBoardGloveTest : public GloveTest
{
protected:
    void SetUp() override
    {
        GloveTest::SetUp();
        glove = make (0);
    }

    void TearDown() override
    {
        glove.reset();
        GloveTest::TearDown();
    }

    static juce::ValueTree makeNode (int hand)
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::OndoGloveDevice.toString(), nullptr);
        node.setProperty (IDs::Hand, hand, nullptr);
        return node;
    }

    std::shared_ptr<OscBoardGlove> make (int hand)
    {
        // Made directly and not through the manager, so the fixture or the test holds the owning
        // reference.
        auto g = std::make_shared<OscBoardGlove> (engine->devices(), makeNode (hand));
        g->getBoard().getBoardFinder().setBroadcastAddress ("127.0.0.1"); // pings stay on this machine
        g->addStatusListener (&status);
        return g;
    }

    /** Points the glove at the loopback board, connects and waits until the board has been found. */
    void connectToPeer()
    {
        // The custom flag is set before the ports, since without it the ports follow the hand and
        // the peer's would not be used.
        auto& tree = glove->getTree();
        tree.setProperty (IDs::CustomConnectionData, true, nullptr);
        tree.setProperty (IDs::IPAddress, "127.0.0.1", nullptr);
        tree.setProperty (IDs::SendPort, peer.getListenPort(), nullptr);
        tree.setProperty (IDs::ReceivePort, receivePort, nullptr);
        glove->refreshFromTree();

        glove->requestConnection();
        EXPECT_EQ ((int) glove->getConnectionStateValue().getValue(), (int) OscBoardGlove::connecting);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return glove->getBoard().isConnected(); }));
        // Empties the queue, so that a test sees only the events it causes itself.
        takeEvents (*glove);
    }

    /**
        Sends a battery reading after what the test sent and waits for its report: the board's one
        receive thread has then handled everything before it.
    */
    bool barrier()
    {
        // Old reports are cleared first, or a battery reading from before would end the wait at
        // once.
        status.reports.clear();
        return peer.sendBattery (4.2f) &&
               runMessageLoopUntil ([&] { return ! status.valuesOf (IDs::BatteryPercentage).empty(); });
    }

    bool isConnected() { return (int) glove->getConnectionStateValue().getValue() == (int) OscBoardGlove::connected; }

    float lastValueOf (const juce::Identifier& input)
    {
        const auto values = takeValuesOf (*glove, input);
        // NAN equals nothing, not even itself, so an input without an event fails the comparison
        // instead of reading the back of an empty vector.
        return values.empty() ? NAN : values.back();
    }

    std::vector<std::string> peerAddresses()
    {
        std::vector<std::string> addresses;

        for (auto& m : peer.getReceived())
            addresses.push_back (m.getAddress());

        return addresses;
    }

    // One recorder for all tests, as it is static, and so it outlives each glove it is added to.
    // Its reports pile up, which is why tests that count them clear it first.
    static inline RecordingStatusListener status;
    int receivePort = LoopbackOscBoard::findFreeUdpPort();
    // Needs receivePort to be initialised before it, so the declaration order matters: the peer
    // answers to the port on which the glove listens.
    LoopbackOscBoard peer { { .hostPort = receivePort } };
    std::shared_ptr<OscBoardGlove> glove;
};

// Each input carries its own index, so a value that arrives tells which input it came from.
std::array<float, 16> countingAnalogue()
{
    std::array<float, 16> values {};

    for (int i = 0; i < 16; ++i)
        values[(std::size_t) i] = (float) i;

    return values;
}

// The button pulls its pin low: false means pressed, true released. The other pins stay high, so
// only the button can cause a change.
std::array<bool, 16> digitalWithButton (bool pinHigh)
{
    std::array<bool, 16> values {};
    values.fill (true);
    values[OscBoardGlove::buttonDigitalInput] = pinHigh;
    return values;
}
} // namespace

TEST_F (OscBoardGloveTest, PortsFollowTheHandUnlessTheConnectionDataIsCustom)
{
    struct Case
    {
        int hand, sendPort, receivePort;
        juce::juce_wchar letter;
    };

    // Hand 7 is no known hand and gets the right glove's ports and letter.
    for (auto c : { Case { 1, 9222, 8222, 'R' }, Case { 0, 9111, 8111, 'L' }, Case { 7, 9222, 8222, 'R' } })
    {
        const auto g = std::make_shared<OscBoardGlove> (engine->devices(), makeNode (c.hand));
        EXPECT_EQ ((int) g->getTree()[IDs::SendPort], c.sendPort) << "hand " << c.hand;
        EXPECT_EQ ((int) g->getTree()[IDs::ReceivePort], c.receivePort);
        EXPECT_EQ (g->getSendPort(), c.sendPort);
        EXPECT_EQ (g->getReceivePort(), c.receivePort);
        EXPECT_EQ (g->getHandLetter(), c.letter);
    }

    EXPECT_EQ (glove->getTree()[IDs::DeviceType].toString(), "OndoGloveDevice");

    // The flag goes first, so that the port set after it is kept as the user's own.
    glove->getTree().setProperty (IDs::CustomConnectionData, true, nullptr);
    glove->getTree().setProperty (IDs::SendPort, 5000, nullptr);
    EXPECT_EQ (glove->getSendPort(), 5000);

    status.reports.clear();
    glove->getTree().setProperty (IDs::Hand, 1, nullptr);
    EXPECT_EQ (glove->getSendPort(), 5000) << "custom ports stay";
    EXPECT_EQ (status.valuesOf (IDs::HandChanged), (std::vector<juce::var> { 1 }));
    EXPECT_EQ ((int) glove->getConnectionStateValue().getValue(), (int) OscBoardGlove::connecting)
        << "a new hand connects again";

    // Giving up the custom data goes back to the ports of the present hand. That is the right one
    // by now, so 9222 comes and not the 9111 the glove started with.
    glove->getTree().setProperty (IDs::CustomConnectionData, false, nullptr);
    EXPECT_EQ (glove->getSendPort(), 9222);
    EXPECT_EQ (glove->getReceivePort(), 8222);
}

TEST_F (OscBoardGloveTest, FirstDataAfterTheBoardIsFoundConnectsAndFillsTheFlexInputs)
{
    connectToPeer();
    EXPECT_EQ (glove->getTree()[IDs::IPAddress].toString(), "127.0.0.1");
    EXPECT_TRUE (glove->isConnecting()) << "connected only once data comes";

    ASSERT_TRUE (peer.sendAnalogue (countingAnalogue()));
    ASSERT_TRUE (barrier());
    EXPECT_TRUE (isConnected());

    // The flex sensors sit on analogue inputs 4 to 11, so each event shows its input's index. The
    // average is (4 + 5 + ... + 11) / 8 = 60 / 8 = 7.5. The comparison covers the order of the
    // events as well.
    const std::vector<std::pair<juce::Identifier, float>> expected {
        { IDs::Little, 4.0f },         { IDs::RingDistal, 5.0f },     { IDs::RingProximal, 6.0f },
        { IDs::MiddleDistal, 7.0f },   { IDs::MiddleProximal, 8.0f }, { IDs::IndexDistal, 9.0f },
        { IDs::IndexProximal, 10.0f }, { IDs::Thumb, 11.0f },         { IDs::FlexAverage, 7.5f },
    };
    EXPECT_EQ (takeEvents (*glove), expected) << "no posture inputs while the classifier has no model";
    EXPECT_FALSE (glove->isConnecting());
    EXPECT_EQ (glove->getRawFlex (0), 4.0f);
}

TEST_F (OscBoardGloveTest, AFlexFrameWithAValueThatIsNotANumberIsDroppedWhole)
{
    connectToPeer();
    ASSERT_TRUE (peer.sendAnalogue (countingAnalogue()));
    ASSERT_TRUE (barrier());
    takeEvents (*glove);

    // Kept, it would spoil a calibration for good; each frame has its bad value on another sensor.
    for (const auto bad : { NAN, INFINITY, -INFINITY })
    {
        auto frame = countingAnalogue();
        // A good value next to the bad one: if the frame were taken in part, sensor 3 would read
        // 100 and not the 7 left by the frame before.
        frame[OscBoardGlove::firstFlexAnalogueInput + 3] = 100.0f;
        frame[OscBoardGlove::firstFlexAnalogueInput + 5] = bad;
        ASSERT_TRUE (peer.sendAnalogue (frame));
        ASSERT_TRUE (barrier());
        EXPECT_TRUE (takeEvents (*glove).empty()) << bad;
        EXPECT_EQ (glove->getRawFlex (3), 7.0f) << bad;
    }

    ASSERT_TRUE (peer.sendAnalogue (countingAnalogue()));
    ASSERT_TRUE (barrier());
    EXPECT_EQ (lastValueOf (IDs::FlexAverage), 7.5f) << "the next good frame comes through";
}

TEST_F (OscBoardGloveTest, QuaternionFromTheSerialPortSetsOrientationAndPalm)
{
    connectToPeer();

    // The identity, seen through the board's mounting: facing backwards, rolled half a turn.
    ASSERT_TRUE (peer.sendSerial (LoopbackOscBoard::quaternionPacket (1.0f, 0.0f, 0.0f, 0.0f)));
    ASSERT_TRUE (barrier());
    EXPECT_TRUE (isConnected());

    // Each orientation input has 0.5 as its middle. The half turn in roll puts that input at its
    // end, 1.0, and facing backwards puts yaw at 0.0, while pitch stays level.
    EXPECT_FLOAT_EQ (glove->getPitch(), 0.5f);
    EXPECT_FLOAT_EQ (glove->getRoll(), 1.0f);
    EXPECT_FLOAT_EQ (glove->getYaw(), 0.0f);
    EXPECT_EQ (glove->getPalmIndex(), 3);
    EXPECT_EQ (takeValuesOf (*glove, IDs::PalmUp), (std::vector<float> { 1.0f }));

    // Forwards becomes where the glove points now.
    glove->setForwards();
    ASSERT_TRUE (peer.sendSerial (LoopbackOscBoard::quaternionPacket (1.0f, 0.0f, 0.0f, 0.0f)));
    ASSERT_TRUE (barrier());
    // The same packet as before now lands in the middle of the yaw, because the direction at the
    // time of setForwards() counts as zero. Pitch is not touched by it.
    EXPECT_FLOAT_EQ (glove->getYaw(), 0.5f);
    EXPECT_FLOAT_EQ (glove->getPitch(), 0.5f);
}

TEST_F (OscBoardGloveTest, ButtonPressSetsItsInputsOnceAndCanSendAPulse)
{
    connectToPeer();
    // With this behaviour a press also sends one pulse, which goes to outputs 8 and 9.
    glove->getTree().setProperty (IDs::PredefinedButtonBehaviour, 2, nullptr);

    // Called directly, so the events are in the queue when the call returns and no barrier is
    // needed.
    glove->digitalInputsReceived (glove->getBoard(), digitalWithButton (false));
    EXPECT_EQ (takeEvents (*glove), (std::vector<std::pair<juce::Identifier, float>> { { IDs::ButtonUp, 0.0f },
                                                                                       { IDs::ButtonDown, 1.0f } }));

    glove->digitalInputsReceived (glove->getBoard(), digitalWithButton (false));
    EXPECT_TRUE (takeEvents (*glove).empty()) << "a held button sets nothing";
    ASSERT_TRUE (peer.waitForAddress ("/outputs/pulse/width/9"));
    // Still a single pair of messages after two frames with the button down: the pulse belongs to
    // the change and not to the state.
    EXPECT_EQ (peerAddresses(), (std::vector<std::string> { "/outputs/pulse/width/8", "/outputs/pulse/width/9" }));

    glove->digitalInputsReceived (glove->getBoard(), digitalWithButton (true));
    EXPECT_EQ (takeEvents (*glove), (std::vector<std::pair<juce::Identifier, float>> { { IDs::ButtonUp, 1.0f },
                                                                                       { IDs::ButtonDown, 0.0f } }));
    EXPECT_EQ (glove->getButtonState(), 0);
}

TEST_F (OscBoardGloveTest, FeedbackOutputsDriveTheBoardsLedAndMotor)
{
    connectToPeer();

    juce::Identifier led (IDs::LEDColour), motor (IDs::VibrationMotor);
    // The text is hexadecimal with alpha first. The board gets only red, green and blue as three
    // bytes, while the glove keeps the full colour with its alpha.
    glove->outputValueReceived (led, "ff336699", 0.0f);
    ASSERT_TRUE (peer.waitForAddress ("/outputs/rgb/5"));
    EXPECT_EQ (peer.getReceived()[0].getArgument (0).getBlob(), (std::vector<std::uint8_t> { 0x33, 0x66, 0x99 }));
    EXPECT_EQ (glove->getLedColour(), 0xff336699u);

    // The value counts from zero, so 0 asks for one pulse, sent to both outputs.
    glove->outputValueReceived (motor, 0, 0.0f);
    ASSERT_TRUE (peer.waitForAddress ("/outputs/pulse/width/9"));
    EXPECT_EQ (peerAddresses(),
               (std::vector<std::string> { "/outputs/rgb/5", "/outputs/pulse/width/8", "/outputs/pulse/width/9" }));
}

TEST_F (OscBoardGloveTest, GradientColourFollowsTheValueBetweenItsPositions)
{
    juce::Identifier gradient (IDs::LEDColourGradient);
    const auto value = encodeColourGradient (ArgbColour (0xffff0000), ArgbColour (0xff0000ff), 0.0f, 1.0f);

    // From red to blue at one half, red falls to 127.5 and blue rises to 127.5; cut down to whole
    // numbers both give 127, or 7f. Alpha is ff at both ends and stays so.
    glove->outputValueReceived (gradient, value, 0.5f);
    EXPECT_EQ (glove->getLedColour(), 0xff7f007fu) << "half way, each component rounded down";

    // Values outside the two positions take the colour of the nearer end and are not extended
    // beyond it.
    glove->outputValueReceived (gradient, value, -3.0f);
    EXPECT_EQ (glove->getLedColour(), 0xffff0000u);

    glove->outputValueReceived (gradient, value, 2.0f);
    EXPECT_EQ (glove->getLedColour(), 0xff0000ffu);

    // Equal positions leave nothing to divide by: the first colour shows.
    const auto flat = encodeColourGradient (ArgbColour (0xff00ff00), ArgbColour (0xff0000ff), 0.5f, 0.5f);
    glove->outputValueReceived (gradient, flat, 0.5f);
    EXPECT_EQ (glove->getLedColour(), 0xff00ff00u);
}

TEST_F (OscBoardGloveTest, PalmTiltFollowsTheRollInEighths)
{
    struct Case
    {
        float roll; // as the input reports it
        const juce::Identifier& palm;
    };

    // Roll goes round in a circle, so 0.95 and 0.05 are neighbours on either side of palm up. Palm
    // left comes between them, so that the last case has to turn the palm up anew.
    const Case cases[] = { { 0.3f, IDs::PalmRight },
                           { 0.5f, IDs::PalmDown },
                           { 0.95f, IDs::PalmUp },
                           { 0.7f, IDs::PalmLeft },
                           { 0.05f, IDs::PalmUp } };

    for (auto& c : cases)
    {
        // Undoes the input's scale, which puts zero at 0.5 and a full turn at 1. A roll of 0.3
        // becomes -0.2 of a turn, or -72 degrees.
        const auto angle = (c.roll - 0.5f) * juce::MathConstants<float>::twoPi;
        glove->updateOrientation (RotationMatrix::fromEulerAngles (angle, 0.0f, 0.0f));

        EXPECT_NEAR (glove->getRoll(), c.roll, 1e-5f);
        // lastValueOf() takes the events out of the queue, so each case needs an event of its own
        // and cannot pass on one left from the case before.
        EXPECT_EQ (lastValueOf (c.palm), 1.0f) << "roll " << c.roll;
    }
}

TEST_F (OscBoardGloveTest, PitchStaysFiniteWhenRoundingPushesTheMatrixPastOne)
{
    // Rounding in a product of matrices can leave an element a hair beyond 1, and an inverse sine
    // of that would not be a number. The pitch has to stop at its end instead: 1 for a positive
    // element, 0 for a negative one.
    for (auto e : { 1.0000001f, -1.0000001f, 1.0f })
    {
        RotationMatrix n;
        n.m20 = e;
        glove->updateOrientation (n);

        EXPECT_TRUE (std::isfinite (glove->getPitch())) << e;
        EXPECT_FLOAT_EQ (glove->getPitch(), e > 0.0f ? 1.0f : 0.0f);
    }
}

TEST_F (OscBoardGloveTest, GesturesSetTheirInputsAndTellTheListeners)
{
    struct Recorder : OscBoardGlove::Listener
    {
        void gestureInputChanged (const juce::Identifier& input, float value) override
        {
            changes.emplace_back (input, value);
        }
        std::vector<std::pair<juce::Identifier, float>> changes;
    } recorder;

    glove->addListener (&recorder);
    // The first gesture's strength does not pass through unchanged: 0.5 comes out as 0.15, for the
    // listener and the input alike. The next two keep theirs, and index 3 has no input of its own
    // here, so it leaves neither a call nor an event.
    glove->gestureDetected (0, 0.5f);
    glove->gestureDetected (1, 0.25f);
    glove->gestureDetected (2, 0.75f);
    glove->gestureDetected (3, 1.0f);
    glove->removeListener (&recorder);

    const std::vector<std::pair<juce::Identifier, float>> expected { { IDs::WristFlick, 0.15f },
                                                                     { IDs::Slap, 0.25f },
                                                                     { IDs::DrumHit, 0.75f } };
    // Must hold before the loop, which indexes the recorded changes by the expected count.
    ASSERT_EQ (recorder.changes.size(), expected.size());

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (recorder.changes[i].first, expected[i].first);
        EXPECT_FLOAT_EQ (recorder.changes[i].second, expected[i].second);
    }

    const auto events = takeEvents (*glove);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_FLOAT_EQ (events[0].second, 0.15f);
}

TEST_F (OscBoardGloveTest, FacingDirectionIsOneHotAndAnUnknownOneClearsAll)
{
    glove->facingDirectionChanged (2);
    EXPECT_EQ (takeValuesOf (*glove, IDs::Left), (std::vector<float> { 1.0f }));

    // There is no direction 7, so nothing is set to one, but all six inputs are still written with
    // zero. Without that, Left would stay on from the call before.
    glove->facingDirectionChanged (7);
    const auto events = takeEvents (*glove);
    ASSERT_EQ (events.size(), 6u);

    for (auto& [input, value] : events)
        EXPECT_EQ (value, 0.0f) << input.toString();
}

TEST_F (OscBoardGloveTest, BatteryVoltageBecomesALevelOnTheMessageThread)
{
    struct Case
    {
        float volts, level;
    };

    // 4.2 V is full and 3.4 V empty, and a lower voltage stays at zero. The scale is not one
    // straight line between them: that would put 3.75 V at 0.35 / 0.8 = 0.4375, while one half is
    // expected.
    for (auto c : { Case { 4.2f, 1.0f }, Case { 3.4f, 0.0f }, Case { 3.0f, 0.0f }, Case { 3.75f, 0.5f } })
    {
        status.reports.clear();
        // The callback only posts the report, so nothing may have arrived when it returns. It
        // comes when the messages are pumped.
        glove->batteryVoltageReceived (glove->getBoard(), c.volts);
        EXPECT_TRUE (status.valuesOf (IDs::BatteryPercentage).empty()) << "not on the receive thread";
        pumpMessages();

        const auto levels = status.valuesOf (IDs::BatteryPercentage);
        ASSERT_EQ (levels.size(), 1u);
        EXPECT_NEAR ((float) levels[0], c.level, 1e-5f) << c.volts << " V";
    }
}

TEST_F (OscBoardGloveTest, UnansweredPingLeavesTheGloveDisconnected)
{
    // Listens and counts pings but answers none, so the search can end only by its timeout.
    LoopbackOscBoard silent ({ .hostPort = receivePort, .answerPings = false });
    auto& tree = glove->getTree();
    tree.setProperty (IDs::CustomConnectionData, true, nullptr);
    tree.setProperty (IDs::SendPort, silent.getListenPort(), nullptr);
    tree.setProperty (IDs::ReceivePort, receivePort, nullptr);
    status.reports.clear();

    glove->requestConnection();
    // The ping has to be out before time is moved on, so that the timeout that runs down is the
    // one for its reply.
    ASSERT_TRUE (silent.waitForPings (1));
    advance (OscOlla::replyTimeoutMs);

    EXPECT_EQ ((int) glove->getConnectionStateValue().getValue(), (int) OscBoardGlove::disconnected);
    EXPECT_FALSE (glove->isConnecting());
    EXPECT_EQ (status.valuesOf (IDs::ConnectionAttemptFailed).size(), 1u);
}

TEST_F (OscBoardGloveTest, SummariesNameThePulseCountAndSetForwards)
{
    RecordingDeviceUserInterface ui { *engine };
    juce::ValueTree outputTree ("DEVICEFEEDBACKOUTPUT");
    juce::Identifier motor (IDs::VibrationMotor), forwards (IDs::SetForwards), led (IDs::LEDColour);

    // The stored value is one less than the number of pulses: 0 reads as x1 and 2 as x3.
    for (auto [value, text] : { std::pair { 0, "Vibration: x1" }, std::pair { 2, "Vibration: x3" } })
    {
        outputTree.setProperty (IDs::OutputValue, value, nullptr);
        EXPECT_EQ (ui.nameOf (glove->createDeviceFeedbackSummaryComponent (motor, outputTree)), text);
    }

    EXPECT_EQ (ui.nameOf (glove->createDeviceFeedbackSummaryComponent (forwards, outputTree)), "Set Forwards");
    EXPECT_EQ (ui.nameOf (glove->createDeviceFeedbackSummaryComponent (led, outputTree)), "ColourSummary");
    ASSERT_EQ (ui.colourConverters.size(), 1u);
    // The colour summary is handed a function that turns the stored text into a colour; it must
    // read the text the same way as the LED output does.
    EXPECT_EQ (ui.colourConverters[0]("ff336699"), ArgbColour (0xff336699));
}

TEST_F (OscBoardGloveTest, CalibrationCollectsFromTheNextFlexValuesAndIsStored)
{
    // The first toggle only arms the calibration. Collecting begins with the next flex frame, and
    // until then a second toggle changes nothing.
    glove->toggleCalibration();
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::starting);
    glove->toggleCalibration();
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::starting) << "starting stays starting";

    glove->analogueInputsReceived (glove->getBoard(), countingAnalogue());
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::collecting);

    // A toggle while collecting ends the calibration and writes its result to the tree, where it
    // is kept with the project.
    glove->toggleCalibration();
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::finished);
    EXPECT_TRUE (glove->getTree()[IDs::CalibrationParameters].toString().isNotEmpty());
}

TEST_F (OscBoardGloveTest, PostureNamesAndTrainingSetComeFromThePresetAndTheTree)
{
    // The names in the tree count from 1 and the inputs from 0, so the third name belongs to the
    // first posture input plus two.
    glove->getTree().setProperty (IDs::PostureName3, "Claw", nullptr);
    EXPECT_EQ (glove->getInput (OscBoardGlove::firstPostureInput + 2)->getName(), "Claw");

    juce::ValueTree preset (IDs::DEVICE);
    preset.setProperty (IDs::PostureName1, "Fist", nullptr);
    preset.setProperty (IDs::PostureName9, "Rock", nullptr);
    // Only names the preset has are taken over. It has none for the third posture, so "Claw"
    // stays.
    glove->importFromPresetDevice (preset);

    EXPECT_EQ (glove->getInput (OscBoardGlove::firstPostureInput)->getName(), "Fist");
    EXPECT_EQ (glove->getInput (OscBoardGlove::firstPostureInput + 8)->getName(), "Rock");
    EXPECT_EQ (glove->getInput (OscBoardGlove::firstPostureInput + 2)->getName(), "Claw");
}

TEST_F (OscBoardGloveTest, GestureListenersComeAndGoWhileTheBoardsThreadReportsGestures)
{
    struct Counting final : public OscBoardGlove::Listener
    {
        void gestureInputChanged (const juce::Identifier&, float) override { ++calls; }
        // Atomic, as the board's thread counts up while the test thread reads.
        std::atomic<int> calls { 0 };
    };

    Counting staying, coming;
    glove->addListener (&staying);
    std::atomic<bool> stop { false };

    // The board's receive thread, as the inertial board's gyroscope packets would drive it.
    std::thread board (
        [&]
        {
            while (! stop.load())
                glove->gestureDetected (OrientationProcessor::drumHit, 0.9f);
        });

    // Until the thread has reported a good many gestures in the meantime.
    for (int i = 0; i < 2000 || staying.calls.load() < 1000; ++i)
    {
        // The list of listeners changes here while the other thread walks through it. The loop
        // makes at least 2000 rounds and goes on until 1000 gestures have come through, so the two
        // are sure to have run side by side.
        glove->addListener (&coming);
        glove->removeListener (&coming);
    }

    // The thread is joined before the counts are read, so no late call can change them. After that
    // both local listeners are off the glove, which outlives them.
    stop.store (true);
    board.join();
    glove->removeListener (&staying);

    EXPECT_GT (staying.calls.load(), 0);
    // How often this listener was called during its short stays is left to chance, so only a
    // change from here on counts.
    const auto afterRemoval = coming.calls.load();
    glove->gestureDetected (OrientationProcessor::drumHit, 0.9f);
    EXPECT_EQ (coming.calls.load(), afterRemoval) << "a removed listener is called no more";
}
