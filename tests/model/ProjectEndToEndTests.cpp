#include "devices/DeviceIDs.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/ScheduledMidiSender.h"
#include "support/ArrangementManagerTest.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MidiOutputTest.h"
#include "support/RecordingVirtualMidiDriver.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<std::vector<juce::uint8>>;

/**
    A project file opened as the program opens one: its devices through the
    device manager, its arrangements through the arrangement manager, its MIDI
    outputs sending to the virtual port, whose bytes the test reads.
*/
class ProjectEndToEndTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        testing_support::openSteppedVirtualPort();
    }

    void TearDown() override
    {
        ArrangementManager::deleteInstance();
        retireNow();
        testing_support::closeSteppedMidiOutput();
        ArrangementManagerTest::TearDown();
    }

    void openProjectFile (const juce::String& name)
    {
        const auto file = juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects").getChildFile (name);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr) << file.getFullPathName();

        project->loadProject (juce::ValueTree::fromXml (*xml));
        managerNode = project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER);
        arrangements().setTree (managerNode);
        settle();
    }

    /** Lets time pass, then presses the device's event input; returns the MIDI messages this sent. */
    Bytes press (TestDevice& device, float value)
    {
        for (int i = 0; i < 300; ++i)
        {
            advance (1);
            settle();
        }

        const auto before = driver.getSentBytes().size();
        device.setInputValueFloat (TestDevice::event1, value);
        settle();
        MidiOutputManager::getInstance()->processDueMessages();

        const auto sent = driver.getSentBytes();
        return { sent.begin() + (std::ptrdiff_t) before, sent.end() };
    }

    juce::String boundName() { return arrangements().getArrangement().getTree()[IDs::Name].toString(); }

    juce::String currentSceneTitle() { return ArrangementManager::getCurrentSceneTree()[IDs::Title].toString(); }

    RecordingVirtualMidiDriver driver;
    FakeMidiOutputPorts hardware;
};
} // namespace

TEST_F (ProjectEndToEndTest, ADeviceEventOfALoadedProjectBecomesMidiBytesOfTheCurrentSceneOnly)
{
    openProjectFile ("LiveSet.korvel");

    auto pad = std::dynamic_pointer_cast<TestDevice> (manager().getDeviceWithUniqueId (21569));
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (arrangements().getNumArrangements(), 2);
    EXPECT_EQ (boundName(), "Live Set");
    EXPECT_EQ (currentSceneTitle(), "Intro");

    EXPECT_EQ (press (*pad, 1.0f), Bytes()) << "the opening scene maps nothing";

    arrangements().getArrangement().setCurrentActiveScene (1);
    settle();
    EXPECT_EQ (currentSceneTitle(), "Verse");
    EXPECT_EQ (press (*pad, 1.0f), (Bytes { { 0xb1, 20, 127 } }));
    EXPECT_EQ (press (*pad, 0.5f), (Bytes { { 0xb1, 20, 64 } }));

    arrangements().getArrangement().setCurrentActiveScene (2);
    settle();
    EXPECT_EQ (press (*pad, 1.0f), (Bytes { { 0xb2, 21, 127 } })) << "only the chorus's mapping runs";

    // A program change from the remote input selects the arrangement it is assigned to.
    arrangements().assignMidiMessage ("Remote", juce::MidiMessage::programChange (16, 5));
    settle();
    EXPECT_EQ (boundName(), "Encore");
    EXPECT_EQ (currentSceneTitle(), "Finale");
    EXPECT_EQ (press (*pad, 1.0f), (Bytes { { 0xb3, 22, 127 } }));
}

TEST_F (ProjectEndToEndTest, AnEmptyProjectFileOpensWithNewArrangementAndOneCurrentScene)
{
    openProjectFile ("Empty.korvel");

    ASSERT_EQ (arrangements().getNumArrangements(), 1);
    EXPECT_EQ (boundName(), "New Arrangement");
    EXPECT_EQ (arrangements().getArrangement().getNumScenes(), 1);
    EXPECT_EQ (currentSceneTitle(), "Scene 1");
    EXPECT_TRUE (arrangements().getArrangement().getScene (0)->isActive());
}
