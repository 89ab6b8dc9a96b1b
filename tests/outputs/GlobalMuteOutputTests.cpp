/*
 * Checks an output that sets the project's GlobalMute property from the value it is sent: on above
 * zero, off for anything else. The write waits for the message thread and the engine's own flag
 * follows on the device thread, so the tests pump or settle before they read the result. They also
 * check that this output goes on acting while the global mute silences others, both by itself and
 * inside a MappingOutput.
 */
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "model/MappingOutput.h"
#include "model/Project.h"
#include "outputs/GlobalMuteOutputDevice.h"
#include "outputs/SpeechOutputDevice.h"
#include "support/EngineTest.h"
#include "support/FileWorkWaits.h"
#include "support/RecordingFileOpener.h"
#include "support/TemporaryFolder.h"

#include <cmath>

namespace
{
class GlobalMuteOutput : public ProjectEngineTest
{
protected:
    bool globalMute() { return (bool) project->getTree()[IDs::GlobalMute]; }
};
} // namespace

TEST_F (GlobalMuteOutput, ValueAboveZeroMutesAnyOtherUnmutesOnTheMessageThread)
{
    juce::ValueTree node (IDs::GLOBALMUTEOUTPUT);
    auto output = std::make_shared<GlobalMuteOutputDevice> (node, *engine);
    EXPECT_EQ (node.getNumProperties(), 2); // Mute and Solo only

    // NaN compares false with everything, so "above zero" fails and it unmutes, as -1 does; 0.001
    // is enough to mute.
    const std::pair<float, bool> cases[] = {
        { 1.0f, true },   { 0.0f, false },  { 0.001f, true },
        { -1.0f, false }, { 127.0f, true }, { std::nanf (""), false },
    };

    for (const auto& [value, mutes] : cases)
    {
        // Starting from the opposite state means each case has to make a change: for 1.0 the
        // property is first set to false.
        project->getTree().setProperty (IDs::GlobalMute, ! mutes, nullptr);
        output->sendValueToOutput (value);
        EXPECT_EQ (globalMute(), ! mutes) << value; // not yet: the tree is the message thread's
        testing_support::pumpMessages();
        EXPECT_EQ (globalMute(), mutes) << value;
        settle(); // the engine's mirror follows on the device thread
        EXPECT_EQ (flags().globalMute.load(), mutes) << value;
    }
}

TEST_F (GlobalMuteOutput, StillActsWhileTheGlobalMuteSilencesTheOtherOutputs)
{
    juce::ValueTree muteNode (IDs::GLOBALMUTEOUTPUT), speechNode (IDs::SPEECHOUTPUT);
    auto muteOutput = std::make_shared<GlobalMuteOutputDevice> (muteNode, *engine);
    auto other = std::make_shared<SpeechOutputDevice> (speechNode, engine->getFlags());

    muteOutput->sendIfNotSilenced (1.0f, false);
    settle();
    ASSERT_TRUE (flags().globalMute.load());
    EXPECT_TRUE (other->isSilenced (false));
    // If the global mute silenced this output too, the 0.0 sent below could never lift it.
    EXPECT_FALSE (muteOutput->isSilenced (false));

    muteOutput->sendIfNotSilenced (0.0f, false);
    settle();
    EXPECT_FALSE (globalMute());
    EXPECT_FALSE (other->isSilenced (false));

    // Its own Mute still silences it.
    muteNode.setProperty (IDs::Mute, true, nullptr);
    testing_support::pumpMessages();
    // The mute is off at this point and 1.0 would turn it on, so finding it still off shows that
    // the send was held back.
    muteOutput->sendIfNotSilenced (1.0f, false);
    testing_support::pumpMessages();
    EXPECT_FALSE (globalMute());
}

TEST_F (GlobalMuteOutput, InAMappingOutputOnlyItActsWhileTheGlobalMuteIsOn)
{
    testing_support::TemporaryFolder folder;
    RecordingFileOpener opener;
    // Puts the recording opener in place, so that launches can be counted.
    engine->changePlatformSeams().set<FileOpener> (&opener);
    const auto document = folder.getChildFile ("cue.pdf");
    ASSERT_TRUE (document.replaceWithText ("%PDF"));

    juce::ValueTree node (IDs::MAPPINGOUTPUT), loadFile (IDs::SYSTEMCONTROLOUTPUT);
    loadFile.setProperty (IDs::Action, IDs::LoadFile.toString(), nullptr);
    loadFile.setProperty (IDs::FilePath, document.getFullPathName(), nullptr);
    node.appendChild (loadFile, nullptr);
    node.appendChild (juce::ValueTree (IDs::GLOBALMUTEOUTPUT), nullptr);
    auto mappingOutput = std::make_shared<MappingOutput> (node, *engine);

    // Carries one value through every stage, from the device thread to the message thread to the
    // file worker, so that the counts below are final when they are read.
    const auto send = [&] (float value)
    {
        manager().callOnDeviceThread ([mappingOutput, value] { mappingOutput->processValue (value); });
        drainDeviceThread();
        testing_support::pumpMessages();
        EXPECT_TRUE (testing_support::finishFileWork (
            engine->getUnsavedWork().getFileWork())); // the document is opened on its folder's worker
    };

    send (1.0f); // both act: the document opens and the mute goes on
    EXPECT_TRUE (globalMute());
    EXPECT_EQ (opener.launched.size(), 1u);

    send (1.0f); // muted: only the global-mute output still acts
    EXPECT_EQ (opener.launched.size(), 1u);

    // The mute is still on while this value is processed, since the unmute waits for the message
    // thread. The document therefore stays shut, and the count stays at 1.
    send (0.0f);
    EXPECT_FALSE (globalMute());
    EXPECT_EQ (opener.launched.size(), 1u);

    // Now the mute is off before processing starts, so the document opens again, even for a value
    // of zero.
    send (0.0f);
    EXPECT_EQ (opener.launched.size(), 2u);
}
