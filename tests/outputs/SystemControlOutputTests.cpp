/*
 * Runs system control outputs on a KorvelEngine whose file opener and alerts are replaced by
 * recording ones. sendValueToOutput hands a LoadFile request to the engine's file work and
 * returns; the outcome appears later in opener.launched, or in alerts.shown when a program is
 * refused. A test therefore sends, waits with finishFileWork and only then compares the lists.
 * Outputs follow edits of their node, and the last test checks the same for speech settings, which
 * need no engine.
 */
#include "core/Engine.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "outputs/SpeechOutputDevice.h"
#include "outputs/SystemControlOutputDevice.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/RecordingFileOpener.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
class SystemControlOutput : public ::testing::Test
{
protected:
    // The opener and the alerts are the fixture's: the opens still underway end first.
    void TearDown() override { EXPECT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork())); }

    // The properties are set before construction, so the output starts out with them. The node is
    // the fixture's only one: a second call also changes what an earlier, still living output is
    // bound to.
    std::shared_ptr<SystemControlOutputDevice> makeLoadFile (const juce::String& path)
    {
        node.setProperty (IDs::Action, IDs::LoadFile.toString(), nullptr);
        node.setProperty (IDs::FilePath, path, nullptr);
        return std::make_shared<SystemControlOutputDevice> (node, engine);
    }

    RecordingFileOpener opener;
    // Declared after opener, which the engine points to and which must outlive it, and before
    // flags and alerts, which are built from it.
    KorvelEngine engine { Engine::Options {}, PlatformSeams().set<FileOpener> (&opener) };
    EngineFlags& flags = engine.getFlags();
    juce::ValueTree node { IDs::SYSTEMCONTROLOUTPUT };
    testing_support::TemporaryFolder folder;
    ScriptedAlerts alerts { engine };
};

// Lists the names in stored order, so comparing with a vector checks order and completeness at
// once.
std::vector<juce::Identifier> propertyNames (const juce::ValueTree& node)
{
    std::vector<juce::Identifier> names;

    for (int i = 0; i < node.getNumProperties(); ++i)
        names.push_back (node.getPropertyName (i));

    return names;
}
} // namespace

TEST_F (SystemControlOutput, FreshNodesCarryTheirPropertiesInOrderWithDefaults)
{
    auto systemControl = std::make_shared<SystemControlOutputDevice> (node, engine);
    EXPECT_EQ (propertyNames (node),
               (std::vector<juce::Identifier> { IDs::Mute, IDs::Solo, IDs::Action, IDs::FilePath }));
    // The default is a slide action, so a fresh output opens no file until it is set to LoadFile.
    EXPECT_EQ (node[IDs::Action].toString(), "KeynoteNextSlide");
    EXPECT_EQ (node[IDs::FilePath].toString(), "");

    juce::ValueTree speechNode (IDs::SPEECHOUTPUT);
    auto speech = std::make_shared<SpeechOutputDevice> (speechNode, flags);
    EXPECT_EQ (propertyNames (speechNode), (std::vector<juce::Identifier> { IDs::Mute, IDs::Solo, IDs::Text, IDs::Voice,
                                                                            IDs::Volume, IDs::WordsPerMinute }));
    EXPECT_EQ (speechNode[IDs::Voice].toString(), "Default");
    EXPECT_EQ ((double) speechNode[IDs::Volume], 1.0);
    EXPECT_EQ ((int) speechNode[IDs::WordsPerMinute], 180);
}

TEST_F (SystemControlOutput, LoadFileOpensTheDocumentOffTheSendingThreadOncePerValue)
{
    const auto first = folder.getChildFile ("intro.mp4");
    const auto second = folder.getChildFile ("encore.mp4");
    ASSERT_TRUE (first.replaceWithText ("video") && second.replaceWithText ("video"));
    auto output = makeLoadFile (first.getFullPathName());

    // The value does not matter: zero and negative ones open the file too. Waiting inside the loop
    // keeps the sends apart, since triggers for a file whose open is still pending merge into that
    // open.
    for (auto value : { 1.0f, 0.0f, -1.0f })
    {
        output->sendValueToOutput (value);
        // By the third pass two opens are recorded, so a third made inside the call would bring
        // the size to 3.
        EXPECT_TRUE (opener.launched.size() < 3u); // handed over, not opened on the sending thread
        ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    }

    EXPECT_EQ (opener.launched, (std::vector<juce::File> { first, first, first }));

    // The path in use follows the node; a value already on its way keeps the path it was sent with.
    output->sendValueToOutput (1.0f);
    node.setProperty (IDs::FilePath, second.getFullPathName(), nullptr);
    // No wait separates the two sends. The first took its path when it was sent, so the edit
    // affects only this one; they name different files and both run, giving five launches.
    output->sendValueToOutput (1.0f);
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    ASSERT_EQ (opener.launched.size(), 5u);
    EXPECT_EQ (opener.launched[3], first);
    EXPECT_EQ (opener.launched[4], second);
    EXPECT_TRUE (alerts.shown.empty());
}

TEST_F (SystemControlOutput, NothingIsOpenedForAMissingFileOrAnotherAction)
{
    const auto document = folder.getChildFile ("slides.pdf");
    ASSERT_TRUE (document.replaceWithText ("%PDF"));

    // An empty path, an absent file and a bare name all end without a launch and, as the last
    // check shows, without an alert.
    for (const auto& path : { juce::String(), folder.getChildFile ("absent.pdf").getFullPathName(),
                              juce::String ("slides.pdf") /* not a full path */ })
    {
        auto output = makeLoadFile (path);
        output->sendValueToOutput (1.0f);
        ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
        EXPECT_TRUE (opener.launched.empty()) << path;
    }

    // The slide actions keep their settings and do nothing, also with a document named.
    for (const auto& action : { IDs::KeynoteNextSlide, IDs::KeynotePreviousSlide })
    {
        auto output = makeLoadFile (document.getFullPathName());
        // Edited after construction with no message pump before the send, so the output has to act
        // on the new action at once. If it still used LoadFile, the existing document would be
        // opened.
        node.setProperty (IDs::Action, action.toString(), nullptr);
        output->sendValueToOutput (1.0f);
        ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
        EXPECT_TRUE (opener.launched.empty()) << action.toString();
        EXPECT_EQ (output->getAction(), action);
        EXPECT_EQ (node[IDs::FilePath].toString(), document.getFullPathName());
    }

    EXPECT_TRUE (alerts.shown.empty());
}

TEST_F (SystemControlOutput, AProgramIsRefusedWithOneMessageOnScreenAtATime)
{
    const auto program = folder.getChildFile ("show.sh");
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\n"));
    auto output = makeLoadFile (program.getFullPathName());

    // Three refusals with no answer in between may put up only one alert.
    for (int i = 0; i < 3; ++i)
        output->sendValueToOutput (1.0f);

    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    EXPECT_TRUE (opener.launched.empty());
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "File Not Opened");
    EXPECT_TRUE (alerts.shown[0].message.contains ("\"show.sh\" is a program")) << alerts.shown[0].message;

    // Answering takes the refusal off the screen, which lets the next one show. The list keeps
    // past alerts, hence the count of 2 below.
    ASSERT_TRUE (alerts.answer (1));
    output->sendValueToOutput (1.0f);
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    EXPECT_EQ (alerts.shown.size(), 2u);
    alerts.answer (1);
}

TEST_F (SystemControlOutput, ARefusalOnScreenHoldsBackOnlyItsOwnEnginesNext)
{
    const auto program = folder.getChildFile ("show.sh");
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\n"));
    auto output = makeLoadFile (program.getFullPathName());
    output->sendValueToOutput (1.0f);
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    ASSERT_EQ (alerts.shown.size(), 1u);

    // Another engine's output refused while this engine's refusal is still on screen: it shows its own.
    ScriptedAlerts otherAlerts;
    // The opener is shared but the alerts are not, so each engine's refusals can be told apart.
    // otherAlerts is declared before this engine, which is given a pointer to it and is destroyed
    // first.
    KorvelEngine other { Engine::Options {}, PlatformSeams().set<FileOpener> (&opener),
                         [&otherAlerts] (Engine::Handed& made) { made.provide<Alerts> (&otherAlerts); } };
    juce::ValueTree otherNode (IDs::SYSTEMCONTROLOUTPUT);
    auto otherOutput = std::make_shared<SystemControlOutputDevice> (otherNode, other);
    otherNode.setProperty (IDs::Action, IDs::LoadFile.toString(), nullptr);
    otherNode.setProperty (IDs::FilePath, program.getFullPathName(), nullptr);
    otherOutput->sendValueToOutput (1.0f);
    ASSERT_TRUE (testing_support::finishFileWork (other.getUnsavedWork().getFileWork()));

    EXPECT_EQ (alerts.shown.size(), 1u);
    ASSERT_EQ (otherAlerts.shown.size(), 1u);
    EXPECT_EQ (otherAlerts.shown[0].title, "File Not Opened");

    // The output goes away while its refusal is still up, so answering that must not depend on the
    // output.
    otherOutput = nullptr;
    otherAlerts.answer (1);
    alerts.answer (1);
}

TEST_F (SystemControlOutput, AnOpenWaitsForItsFoldersDiskWhileTheMessageThreadGoesOn)
{
    const auto document = folder.getChildFile ("intro.mp4");
    ASSERT_TRUE (document.replaceWithText ("video"));
    auto output = makeLoadFile (document.getFullPathName());

    // Taken before the send, so that the open queues behind the held folder work.
    testing_support::HeldFolderWork held (folder.get(), engine.getUnsavedWork().getFileWork());
    output->sendValueToOutput (1.0f);

    // The message thread goes on answering while the folder's disk does not; the open waits for the disk.
    ASSERT_TRUE (testing_support::messageThreadAnswers());
    EXPECT_TRUE (opener.launched.empty());

    held.release();
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    EXPECT_EQ (opener.launched, (std::vector<juce::File> { document }));
    EXPECT_TRUE (alerts.shown.empty());
}

TEST_F (SystemControlOutput, ThreeHundredTriggersWhileItsFoldersDiskDoesNotAnswerAreOneOpenOnceItDoes)
{
    const auto document = folder.getChildFile ("intro.mp4");
    ASSERT_TRUE (document.replaceWithText ("video"));
    auto output = makeLoadFile (document.getFullPathName());
    testing_support::HeldFolderWork held (folder.get(), engine.getUnsavedWork().getFileWork());

    for (int i = 0; i < 300; ++i)
    {
        output->sendValueToOutput (1.0f);
        ASSERT_TRUE (testing_support::messageThreadAnswers());
    }

    held.release();
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    // Triggers 2 to 300 find an open of the same file still waiting and add none of their own.
    EXPECT_EQ (opener.launched, (std::vector<juce::File> { document }));

    // Once that open has run, the next trigger opens the file again.
    output->sendValueToOutput (1.0f);
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    EXPECT_EQ (opener.launched, (std::vector<juce::File> { document, document }));
}

TEST_F (SystemControlOutput, ActionNames)
{
    const std::pair<const char*, const char*> cases[] = {
        { "KeynoteNextSlide", "Keynote: Next Slide" },
        { "KeynotePreviousSlide", "Keynote: Previous Slide" },
        { "LoadFile", "Load File" },
        { "Foo", "System Control Name Error" },
        { "", "" },
    };

    // getActionName reads the node alone; no output exists yet. An unknown action gets the error
    // text, while an empty one gives an empty name.
    for (const auto& [action, name] : cases)
    {
        node.setProperty (IDs::Action, action, nullptr);
        EXPECT_EQ (SystemControlOutputDevice::getActionName (node), name) << action;
    }

    // An output bound to an empty Action is no action at all.
    auto output = std::make_shared<SystemControlOutputDevice> (node, engine);
    // The last row left Action empty. The property exists, so construction does not fill in the
    // default KeynoteNextSlide.
    EXPECT_TRUE (output->getAction().isNull());
}

TEST (SpeechOutput, KeepsItsSettingsThroughSavingAndFollowsEdits)
{
    EngineFlags flags;
    juce::ValueTree node (IDs::SPEECHOUTPUT);
    auto speech = std::make_shared<SpeechOutputDevice> (node, flags);
    // Set after construction and read back with no message pump, so the getters must give the
    // node's current values.
    node.setProperty (IDs::Text, "Thank you, good night", nullptr);
    node.setProperty (IDs::Voice, "Alex", nullptr);
    node.setProperty (IDs::Volume, 0.25, nullptr);
    node.setProperty (IDs::WordsPerMinute, 120, nullptr);
    EXPECT_EQ (speech->getText(), "Thank you, good night");
    EXPECT_EQ (speech->getVoice(), "Alex");
    EXPECT_FLOAT_EQ (speech->getVolume(), 0.25f);
    speech->sendValueToOutput (1.0f); // speaks nothing, changes nothing

    // XML stores each property as text, so the numbers come back as strings and are converted when
    // read.
    auto reloaded = juce::ValueTree::fromXml (node.toXmlString());
    auto again = std::make_shared<SpeechOutputDevice> (reloaded, flags);
    // Equality here also shows that binding a second output to a complete node adds nothing to it.
    EXPECT_TRUE (reloaded.isEquivalentTo (node));
    EXPECT_EQ (again->getText(), "Thank you, good night");
    EXPECT_EQ (again->getVoice(), "Alex");
    EXPECT_FLOAT_EQ (again->getVolume(), 0.25f);
    EXPECT_EQ ((int) reloaded[IDs::WordsPerMinute], 120);
}
