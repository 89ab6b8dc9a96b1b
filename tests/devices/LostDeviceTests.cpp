// Where a glove or a sensor module is taken as lost, whatever its kind: its
// connection watcher, once for each connection; and what the glove forgets
// then, so that its first report when it is back is told whole.

#include "devices/ConnectionWatcher.h"
#include "support/GloveTest.h"
#include "support/SyntheticPostures.h"
#include "support/TestDevice.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
struct Step
{
    enum Kind
    {
        connect,    // the kind connects (its state and the watcher's stamp)
        silence,    // that many milliseconds pass with nothing from the glove
        talk,       // that many milliseconds pass, the glove sending every second
        state,      // the kind reports the state, with no message from the glove
        closeByKind // the kind closes its connection itself (a cable pulled, the user's disconnect)
    };

    Kind kind;
    int value = 0;
};

struct LossCase
{
    friend void PrintTo (const LossCase& c, std::ostream* out) { *out << c.name; }

    const char* name;
    std::vector<Step> steps;
    int losses;
};

const LossCase lossCases[] = {
    { "a wireless glove falls silent", { { Step::connect, 1 }, { Step::silence, 6000 }, { Step::silence, 9000 } }, 1 },
    { "a USB glove falls silent", { { Step::connect, 2 }, { Step::silence, 6000 }, { Step::silence, 9000 } }, 1 },
    { "its kind closes the connection", { { Step::connect, 2 }, { Step::closeByKind }, { Step::silence, 9000 } }, 1 },
    { "it is connected anew", { { Step::connect, 1 }, { Step::state, 3 }, { Step::state, 0 } }, 1 },
    { "it never was connected", { { Step::state, 3 }, { Step::state, 0 }, { Step::silence, 9000 } }, 0 },
    { "it keeps talking", { { Step::connect, 1 }, { Step::talk, 12000 } }, 0 },
    { "back and lost again",
      { { Step::connect, 1 },
        { Step::silence, 6000 },
        { Step::connect, 1 },
        { Step::talk, 5000 },
        { Step::silence, 9000 } },
      2 },
};
} // namespace

/** A glove whose watcher is told its device, as every kind's is, and a listener of one of its inputs. */
class DeviceTakenAsLostTest : public GloveTest,
                              public ::testing::WithParamInterface<LossCase>
{
protected:
    void SetUp() override
    {
        GloveTest::SetUp();
        glove = addGlove();
        watcher = std::make_unique<ConnectionWatcher> (glove->getConnectionStateValue(), manager(), glove.get());
        watcher->onTimeout = [this] { glove->disconnect(); };
        manager().callOnDeviceThread ([this] { glove->addInputListener (Glove::buttonDownInput, &listener); });
        settle();
    }

    void TearDown() override
    {
        manager().callOnDeviceThread ([this] { glove->removeInputListener (Glove::buttonDownInput, &listener); });
        settle();
        watcher = nullptr;
        GloveTest::TearDown();
    }

    void pass (int milliseconds, bool talking)
    {
        for (int ms = 0; ms < milliseconds; ms += 1000)
        {
            advance (1000);

            if (talking)
                watcher->messageReceived();

            settle();
        }
    }

    void take (const Step& step)
    {
        switch (step.kind)
        {
            case Step::connect:
                glove->setConnectionState (step.value);
                watcher->clearConnectionLost();
                watcher->messageReceived();
                break;
            case Step::silence: pass (step.value, false); break;
            case Step::talk: pass (step.value, true); break;
            case Step::state: glove->setConnectionState (step.value); break;
            case Step::closeByKind: glove->disconnect(); break;
        }

        settle();
    }

    std::shared_ptr<TestGlove> glove;
    std::unique_ptr<ConnectionWatcher> watcher;
    RecordingInputListener listener;
};

TEST_P (DeviceTakenAsLostTest, OnceForEachConnectionLostWhateverEndedIt)
{
    for (const auto& step : GetParam().steps)
        take (step);

    EXPECT_EQ (listener.getLostDevices(), std::vector<int> ((size_t) GetParam().losses, glove->getUniqueId()));
}

INSTANTIATE_TEST_SUITE_P (ConnectionWatcher, DeviceTakenAsLostTest, ::testing::ValuesIn (lossCases),
                          [] (const ::testing::TestParamInfo<LossCase>& info)
                          { return testing_support::testNameOf (info.param.name); });

TEST_F (DeviceTakenAsLostTest, TheLossIsHeardAfterWhatTheGloveReportedBeforeIt)
{
    struct InOrder final : DeviceInput::Listener
    {
        void inputValueReceived (int, const juce::Identifier&, const DeviceInputEvent& e) override
        {
            heard.add ("value " + juce::String (e.value));
        }
        void deviceRemoved (int) override {}
        void deviceInputsShouldBeRebuilt() override {}
        void deviceConnectionLost (int) override { heard.add ("lost"); }

        juce::StringArray heard; // device thread, read once it is idle
    } inOrder;

    manager().callOnDeviceThread ([&] { glove->addInputListener (Glove::buttonDownInput, &inOrder); });
    take ({ Step::connect, 2 });

    glove->setButtonState (1);
    glove->sendConnectionLost();
    settle();
    EXPECT_EQ (inOrder.heard.joinIntoString (", "), "value 1, lost");

    manager().callOnDeviceThread ([&] { glove->removeInputListener (Glove::buttonDownInput, &inOrder); });
    settle();
}

//==============================================================================
class LostGloveReportsTest : public GloveTest
{
protected:
    void SetUp() override
    {
        GloveTest::SetUp();
        glove = addGlove();
    }

    /** The glove is taken as lost; what it queued before is handed out first. */
    void lose()
    {
        takeEvents (*glove);
        glove->sendConnectionLost();
        settle();
    }

    std::shared_ptr<TestGlove> glove;
};

TEST_F (LostGloveReportsTest, TheButtonIsToldWholeWhenBackAndOnlyAChangeIsAPressForItsBehaviour)
{
    glove->setPredefinedButtonBehaviour (Glove::setForwardsBehaviour);
    glove->setButtonState (1);
    EXPECT_EQ (takeValuesOf (*glove, IDs::ButtonDown), std::vector<float> { 1.0f });
    settle();
    EXPECT_EQ (glove->countCalls ("setForwards"), 1);

    lose();

    // Still pressed when back: reported again, so that it plays afresh, but the glove is not set forwards again.
    glove->setButtonState (1);
    EXPECT_EQ (takeValuesOf (*glove, IDs::ButtonDown), std::vector<float> { 1.0f });
    settle();
    EXPECT_EQ (glove->countCalls ("setForwards"), 1);

    glove->setButtonState (1);
    EXPECT_TRUE (takeEvents (*glove).empty()) << "only the first report after the return is told unchanged";

    // Released while lost: told as released.
    lose();
    glove->setButtonState (0);
    const auto released = takeEvents (*glove);
    EXPECT_EQ (released, (std::vector<std::pair<juce::Identifier, float>> { { IDs::ButtonUp, 1.0f },
                                                                            { IDs::ButtonDown, 0.0f } }));
}

TEST_F (LostGloveReportsTest, ThePostureAndThePalmTiltAreToldAgainWhenBack)
{
    SyntheticPostures postures (3);
    glove->trainPostures (postures, 5);

    auto frames = [&]
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            auto values = postures.example (1);
            glove->processFlexSensorValues (values);
        }

        glove->updateOrientation (0.5f, 0.125f, 0.5f);
    };

    frames();
    EXPECT_EQ (takeValuesOf (*glove, IDs::Posture2), std::vector<float> { 1.0f });

    frames();
    EXPECT_TRUE (takeValuesOf (*glove, IDs::PalmRight).empty()) << "unchanged, they are not told again";

    lose();
    frames();
    const auto events = takeEvents (*glove);
    auto valuesOf = [&] (const juce::Identifier& input)
    {
        std::vector<float> values;

        for (auto& [id, value] : events)
            if (id == input)
                values.push_back (value);

        return values;
    };

    EXPECT_EQ (valuesOf (IDs::Posture2), std::vector<float> { 1.0f });
    EXPECT_EQ (valuesOf (IDs::PalmRight), std::vector<float> { 1.0f });
}
