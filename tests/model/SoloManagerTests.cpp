/*
 * Checks that the solo count stored in an arrangement's node follows each way a solo can come or
 * go here: toggling, deleting, undoing, pasting, clearing and switching arrangements. Tests edit
 * the tree and read SoloCount straight from it, while the device thread's copy is read after a
 * drain. A mapping output and each device inside it count one apiece; an instrument counts for
 * itself but its outputs do not. The manager adjusts the count by what it hears from the tree, and
 * counts anew on a switch or when the count would drop below zero.
 */
#include "model/SoloManager.h"
#include "outputs/OutputIDs.h"
#include "support/ArrangementManagerTest.h"

#include <gtest/gtest.h>

namespace
{
class SoloManagerTest : public ArrangementManagerTest
{
protected:
    /** Arrangements A and B, each with scenes 1 to 3, the first scene current. */
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        bindProject (
            [] (juce::ValueTree& node)
            {
                node.appendChild (makeArrangementNode ("A", { "A1", "A2", "A3" }), nullptr);
                node.appendChild (makeArrangementNode ("B", { "B1", "B2", "B3" }), nullptr);
            });
    }

    juce::ValueTree arrangementNode (int index) { return managerNode.getChild (index); }
    // A scene of arrangement A, whichever arrangement is current. It is found by position on each
    // call, so after a removal the same index can name another scene.
    juce::ValueTree scene (int index) { return arrangementNode (0).getChild (index); }

    int soloCount (int arrangement = 0) { return (int) arrangementNode (arrangement)[IDs::SoloCount]; }

    /** The count the device thread sees. */
    int engineSoloCount()
    {
        drainDeviceThread();
        return flags().soloCount.load();
    }

    /** A mapping output with a feedback output and a global-mute output. */
    static juce::ValueTree makeMappingOutputNode (bool solo = false)
    {
        // Tests pick the devices by position, with the feedback output as child 0 and the global
        // mute as child 1, so their order must stay. Without solo the property is left out
        // altogether, which reads as false.
        juce::ValueTree output (IDs::MAPPINGOUTPUT);

        if (solo)
            output.setProperty (IDs::Solo, true, nullptr);

        output.appendChild (juce::ValueTree (IDs::DEVICEFEEDBACKOUTPUT, { { IDs::DeviceUniqueId, 99 } }), nullptr);
        output.appendChild (juce::ValueTree (IDs::GLOBALMUTEOUTPUT), nullptr);
        return output;
    }

    // The default argument is evaluated on each call, so no two scenes share a node. An output
    // that is already soloed reaches the manager as an added child, not as a changed property.
    static juce::ValueTree addMappingOutput (juce::ValueTree sceneNode,
                                             juce::ValueTree output = makeMappingOutputNode())
    {
        sceneNode.getOrCreateChildWithName (IDs::MAPPINGOUTPUTLIST, nullptr).appendChild (output, nullptr);
        return output;
    }

    static juce::ValueTree addInstrument (juce::ValueTree sceneNode)
    {
        auto instrument = makeInstrumentNode ("tool");
        instrument.appendChild (juce::ValueTree (IDs::MIDIOUTPUT), nullptr);
        sceneNode.getOrCreateChildWithName (IDs::INSTRUMENTLIST, nullptr).appendChild (instrument, nullptr);
        return instrument;
    }

    // Made without an undo manager, so a toggle is no undo step and an undo in a test reverts just
    // the removal it is about.
    static void setSolo (juce::ValueTree node, bool solo) { node.setProperty (IDs::Solo, solo, nullptr); }
};
} // namespace

TEST_F (SoloManagerTest, SoloedOutputsAndDevicesAnywhereInTheArrangementCount)
{
    auto first = addMappingOutput (scene (0));
    auto second = addMappingOutput (scene (2));
    EXPECT_EQ (soloCount(), 0);

    setSolo (first, true);
    // Scene 2 is not the current one and this is a device inside an output, yet it counts like the
    // soloed output in scene 0.
    setSolo (second.getChild (1), true);
    EXPECT_EQ (soloCount(), 2);
    EXPECT_EQ (engineSoloCount(), 2);

    setSolo (first, true); // no change, no toggle
    EXPECT_EQ (soloCount(), 2);

    setSolo (first, false);
    setSolo (second.getChild (1), false);
    EXPECT_EQ (soloCount(), 0);
    EXPECT_EQ (engineSoloCount(), 0);
}

TEST_F (SoloManagerTest, DeletingASceneTakesItsSolosAndUndoBringsThemBack)
{
    auto output = addMappingOutput (scene (1));
    setSolo (output, true);
    setSolo (output.getChild (0), true);
    setSolo (addMappingOutput (scene (0)), true);
    // Two from scene 1, the output and its first device, and one from scene 0. Removing scene 1
    // therefore leaves 1.
    ASSERT_EQ (soloCount(), 3);

    auto& um = *undo();
    um.beginNewTransaction();
    arrangementNode (0).removeChild (scene (1), &um);
    EXPECT_EQ (soloCount(), 1);

    // The solos were still set inside the removed scene, so putting the same subtree back brings
    // both with it: 1 + 2 = 3.
    um.undo();
    EXPECT_EQ (soloCount(), 3);
    EXPECT_EQ (engineSoloCount(), 3);

    // The arrangement's own removal, without undo, takes them too.
    arrangements().getArrangement().removeScene (1);
    EXPECT_EQ (soloCount(), 1);
}

TEST_F (SoloManagerTest, RemovingASoloedOutputDeviceTakesItsSoloAndUndoBringsItBack)
{
    auto output = addMappingOutput (scene (0));
    auto device = output.getChild (0);
    setSolo (device, true);
    ASSERT_EQ (soloCount(), 1);

    auto& um = *undo();
    um.beginNewTransaction();
    output.removeChild (device, &um);
    EXPECT_EQ (soloCount(), 0);
    EXPECT_EQ (engineSoloCount(), 0);

    um.undo();
    EXPECT_EQ (soloCount(), 1);
    EXPECT_EQ (engineSoloCount(), 1);

    um.redo();
    EXPECT_EQ (soloCount(), 0);

    // A music tool's own soloed output never counted, so its removal takes nothing.
    auto instrument = addInstrument (scene (1));
    // The first of these two counts and the second does not, hence the 1 below.
    setSolo (instrument, true);
    setSolo (instrument.getChild (0), true);
    ASSERT_EQ (soloCount(), 1);
    instrument.removeChild (0, nullptr);
    EXPECT_EQ (soloCount(), 1);
}

TEST_F (SoloManagerTest, PastedSolosCountAndNewOutputsDoNot)
{
    Scene::createMappingOutput (scene (0), undo());
    Scene::createInstrument (scene (0), 1, undo());
    EXPECT_EQ (soloCount(), 0);
    EXPECT_FALSE ((bool) scene (0).getChildWithName (IDs::MAPPINGOUTPUTLIST).getChild (0)[IDs::Solo]);

    auto pasted = makeMappingOutputNode (true);
    // Both solos are set before the output joins the scene, so the manager has to look through the
    // added subtree: one for the output, one for its device.
    pasted.getChild (0).setProperty (IDs::Solo, true, nullptr);
    addMappingOutput (scene (1), pasted);
    EXPECT_EQ (soloCount(), 2);

    // A whole scene added with its solos, as a copy of another.
    arrangements().getArrangement().addSceneCopy (scene (1), true, false);
    EXPECT_EQ (soloCount(), 4);
}

TEST_F (SoloManagerTest, MusicToolsCountButNotTheirChildren)
{
    auto instrument = addInstrument (scene (0));
    setSolo (instrument.getChild (0), true);
    EXPECT_EQ (soloCount(), 0);

    setSolo (instrument, true);
    EXPECT_EQ (soloCount(), 1);

    Scene::removeInstrument (instrument, nullptr);
    EXPECT_EQ (soloCount(), 0);
}

TEST_F (SoloManagerTest, SwitchingArrangementsCountsTheNewOneAfresh)
{
    setSolo (addMappingOutput (scene (0)), true);
    ASSERT_EQ (soloCount (0), 1);

    // Solos of B set while it is not current, and a stale count in its node.
    auto other = arrangementNode (1);
    auto output = addMappingOutput (other.getChild (2));
    setSolo (output.getChild (0), true);
    setSolo (output.getChild (1), true);
    other.setProperty (IDs::SoloCount, 7, nullptr);

    arrangements().setCurrentArrangement (1);
    // Lets whatever the switch left to the message loop finish before the count is read. The 2
    // then comes from B's third scene, and the stale 7 is neither kept nor added to.
    testing_support::pumpMessages();
    EXPECT_EQ (soloCount (1), 2);
    EXPECT_EQ (engineSoloCount(), 2);

    // A is no longer counted: its count keeps the value it had.
    setSolo (scene (0).getChildWithName (IDs::MAPPINGOUTPUTLIST).getChild (0), false);
    EXPECT_EQ (soloCount (0), 1);
}

TEST_F (SoloManagerTest, ACountThatWouldGoNegativeIsRecounted)
{
    auto first = addMappingOutput (scene (0));
    auto second = addMappingOutput (scene (1));
    setSolo (first, true);

    // A toggle the manager never heard of.
    second.setPropertyExcludingListener (engine->find<SoloManager>(), IDs::Solo, true, nullptr);
    // The count is 1 while two solos are set, as the second went unheard. This takes it to 0; the
    // next line would make it -1, which triggers the recount that gives 0.
    setSolo (first, false);
    setSolo (second, false);
    EXPECT_EQ (soloCount(), 0);

    second.setPropertyExcludingListener (engine->find<SoloManager>(), IDs::Solo, true, nullptr);
    setSolo (first, true);
    // The count goes from 0 to 1 although two solos are set. A count that is merely too low is not
    // noticed until a change would take it below zero, as the removal at the end does.
    EXPECT_EQ (soloCount(), 1);
    setSolo (first, false);
    EXPECT_EQ (soloCount(), 0);

    Scene::removeMappingOutput (second, nullptr);
    EXPECT_EQ (soloCount(), 0);
}

TEST_F (SoloManagerTest, ClearingAllSolosLeavesNone)
{
    auto output = addMappingOutput (scene (0), makeMappingOutputNode (true));
    setSolo (output.getChild (1), true);
    setSolo (addInstrument (scene (2)), true);
    // One solo that arrived with the output, one on its second device and one on an instrument in
    // another scene, so clearing has to reach all three kinds of place.
    ASSERT_EQ (soloCount(), 3);

    arrangements().getArrangement().clearAllSolos();
    EXPECT_EQ (soloCount(), 0);
    EXPECT_EQ (engineSoloCount(), 0);

    // Shows that clearing reset the property and not just the count. Were the output still soloed,
    // this would be no change and the count would stay 0.
    setSolo (output, true);
    EXPECT_EQ (soloCount(), 1);
}
