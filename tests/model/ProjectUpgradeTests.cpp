/*
 * Checks how old project trees are rewritten to the current form, and what opening a project
 * reports about it. The first tests build small trees with node(), run them through upgraded() and
 * then read the handles they kept, which works because a juce::ValueTree is a reference to shared
 * data and the upgrade edits it in place. New ids come from a counter and alerts go to a script,
 * so expected values are exact. The ProjectOpeningTest cases need an engine and go through
 * Project, where the version comparison and the saved flag are checked.
 */
#include "core/ModelIDs.h"
#include "core/Palette.h"
#include "devices/DeviceIDs.h"
#include "model/MusicIDs.h"
#include "model/Project.h"
#include "model/ProjectUpgrade.h"
#include "outputs/OutputIDs.h"
#include "support/EngineTest.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

namespace
{
/** Hands out 500, 501, ... so that a test knows every new UniqueId in advance. */
struct CountingIds
{
    // upgraded() makes a new counter for each call, so numbering starts again at 500 with every
    // upgrade, even within one test.
    juce::int64 next = 500;
    juce::int64 operator()() { return next++; }
};

// Builds a detached tree, without undo. Children are attached by handle and not cloned, so a test
// can keep a child in a variable, nest it here and read its state after the upgrade. A tree has
// one parent at a time, so a given child should be passed to one node() call only.
juce::ValueTree node (const juce::Identifier& type, std::initializer_list<std::pair<juce::Identifier, juce::var>> props,
                      std::initializer_list<juce::ValueTree> children = {})
{
    juce::ValueTree tree (type);

    for (auto& [name, value] : props)
        tree.setProperty (name, value, nullptr);

    for (auto& child : children)
        tree.appendChild (child, nullptr);

    return tree;
}

// Taking the tree by value copies the handle, not the data: the caller's own tree is upgraded, and
// most callers ignore the returned handle to the same tree.
juce::ValueTree upgraded (juce::ValueTree tree, Alerts& alerts)
{
    CountingIds ids;
    // std::ref keeps every copy of the callable on this one counter. A copied CountingIds would
    // count on its own and could hand out 500 twice.
    ProjectUpgrade::upgradeProjectTree (tree, alerts, std::ref (ids));
    return tree;
}

/** For a tree that raises no alert: one raised all the same goes to the log. */
juce::ValueTree upgraded (juce::ValueTree tree)
{
    LoggedAlerts log;
    return upgraded (std::move (tree), log);
}

// Takes a snapshot of the content as text. A second ValueTree handle would change along with the
// tree, and == on ValueTree compares identity, so neither can show whether an upgrade altered
// anything.
juce::String asXml (const juce::ValueTree& tree) { return tree.toXmlString(); }
} // namespace

TEST (ProjectUpgradeTest, DeviceIndexesBecomeUniqueIdsThatTheReferencesFollow)
{
    ScriptedAlerts alerts;
    // The first three devices have no id and get 10000 plus their index among the siblings: 10000,
    // 10001 and 10002. The fourth has an id already and keeps it.
    auto devices = node (IDs::DEVICEMANGER, {},
                         { node (IDs::DEVICE, { { IDs::DeviceType, "TestDevice" } }),
                           node (IDs::DEVICE, { { IDs::DeviceType, "TestDevice" } }),
                           node (IDs::DEVICE, { { IDs::DeviceType, "TestDevice" } }),
                           node (IDs::DEVICE, { { IDs::DeviceUniqueId, 23456 } }) });
    // Index 2 names the third device, so this reference must end up with the id given to that
    // device, 10002.
    auto identifier = node (IDs::INPUTIDENTIFIER, { { IDs::DeviceIndex, 2 }, { IDs::InputId, "Thumb" } });
    auto identifierWithBoth = node (IDs::INPUTIDENTIFIER, { { IDs::DeviceIndex, 1 }, { IDs::DeviceUniqueId, 30000 } });
    // The index is text here, and must still be read as the number 1. It gives 10001, which
    // replaces the 40000 already present.
    auto feedback = node (IDs::DEVICEFEEDBACKOUTPUT, { { IDs::DeviceIndex, "1" }, { IDs::DeviceUniqueId, 40000 } });
    auto root = node (IDs::KORVEL, {},
                      { devices, node (IDs::INPUTCOMBINATION, {}, { identifier, identifierWithBoth }),
                        node (IDs::MAPPINGOUTPUT, {}, { feedback }) });

    upgraded (root, alerts);

    for (int i = 0; i < 3; ++i)
    {
        // juce::var compares numbers by value across types, so a 64-bit 10000 would be equal as
        // well. That is why the stored type has a check of its own.
        EXPECT_EQ (devices.getChild (i)[IDs::DeviceUniqueId], juce::var (10000 + i));
        EXPECT_TRUE (devices.getChild (i)[IDs::DeviceUniqueId].isInt()); // stored as a 32-bit integer
    }

    EXPECT_EQ ((int) devices.getChild (3)[IDs::DeviceUniqueId], 23456);
    EXPECT_EQ ((int) identifier[IDs::DeviceUniqueId], 10002);
    EXPECT_FALSE (identifier.hasProperty (IDs::DeviceIndex));
    EXPECT_EQ (identifier[IDs::InputId].toString(), "Thumb");
    // With both, the unique id already says which device: nothing changes.
    EXPECT_EQ ((int) identifierWithBoth[IDs::DeviceUniqueId], 30000);
    EXPECT_EQ ((int) identifierWithBoth[IDs::DeviceIndex], 1);
    // A feedback output's index always wins.
    EXPECT_EQ ((int) feedback[IDs::DeviceUniqueId], 10001);
    EXPECT_FALSE (feedback.hasProperty (IDs::DeviceIndex));

    // A device alone has no index among siblings.
    auto orphan = node (IDs::DEVICE, {});
    upgraded (orphan, alerts);
    // This is the same sum as for the others, 10000 plus the index, with -1 as the index that juce
    // returns when a child is not found.
    EXPECT_EQ ((int) orphan[IDs::DeviceUniqueId], 9999);
    // The same alerts object served both upgrades, so this covers the device list and the lone
    // device together.
    EXPECT_TRUE (alerts.shown.empty());
}

TEST (ProjectUpgradeTest, EachUnsupportedGloveIsConvertedWithAnAlertOfItsOwn)
{
    // The two OndoGloveDevice entries are converted, one with an id and one without, while the
    // DuverGloveDevice between them must stay as it is and raise nothing.
    ScriptedAlerts alerts;
    auto devices =
        node (IDs::DEVICEMANGER, {},
              { node (IDs::DEVICE, { { IDs::DeviceType, "OndoGloveDevice" }, { IDs::DeviceUniqueId, 12000 } }),
                node (IDs::DEVICE, { { IDs::DeviceType, "DuverGloveDevice" } }),
                node (IDs::DEVICE, { { IDs::DeviceType, "OndoGloveDevice" } }) });

    upgraded (node (IDs::KORVEL, {}, { devices }), alerts);

    EXPECT_EQ (devices.getChild (0)[IDs::DeviceType].toString(), "OndoGloveV2Device");
    EXPECT_EQ (devices.getChild (1)[IDs::DeviceType].toString(), "DuverGloveDevice");
    EXPECT_EQ (devices.getChild (2)[IDs::DeviceType].toString(), "OndoGloveV2Device");
    // Changing the type must not change an id that the device already had, since references
    // elsewhere in a project name the device by it.
    EXPECT_EQ ((int) devices.getChild (0)[IDs::DeviceUniqueId], 12000);

    // The count is asserted first because the loop below would pass without checking anything if
    // no alert had been shown.
    ASSERT_EQ (alerts.shown.size(), 2u);

    for (auto& shown : alerts.shown)
    {
        EXPECT_EQ (shown.title, "Project Contains Unsupported Glove");
        EXPECT_EQ (shown.message, "This project contains a glove that is not supported in this version of Korvel. It "
                                  "will be converted to the latest glove design for compatability but this will not "
                                  "allow the old glove to connect to it");
        EXPECT_EQ (shown.icon, AlertSpec::Icon::none);
        // This stops the test before buttons[0] is read from a list that might be empty.
        ASSERT_EQ (shown.buttons.size(), 1u);
        EXPECT_EQ (shown.buttons[0].text, "OK");
    }
}

TEST (ProjectUpgradeTest, AnOutputSharingItsIdWithAnInputGetsANewOneThatItsCordsFollow)
{
    // The value does not fit in 32 bits, so ids in this test are read back as juce::int64; a cast
    // to int would cut it short.
    constexpr juce::int64 shared = 1600000000000;
    // The inputs hold the shared id and 7, the outputs 8, the shared id and 7. Two of the three
    // outputs therefore clash with an input, and only 8 may stay.
    auto inputs = node (IDs::MAPPINGINPUTLIST, {},
                        { node (IDs::MAPPINGINPUT, { { IDs::UniqueId, shared } }),
                          node (IDs::MAPPINGINPUT, { { IDs::UniqueId, 7 } }) });
    auto outputs = node (IDs::MAPPINGOUTPUTLIST, {},
                         { node (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, 8 } }),
                           node (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, shared } }),
                           node (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, 7 } }) });
    // An old cord into the shared id, a current one into it, and one out of the input that holds it.
    auto oldCord = node (IDs::CONNECTEDNODE, { { IDs::MappingInputUniqueId, 7 },
                                               { IDs::MappingOutputUniqueId, shared },
                                               { IDs::MappingInputPortNumber, 1 } });
    auto newCord = node (IDs::CONNECTEDNODE, { { IDs::SourceUniqueId, 7 },
                                               { IDs::DestinationUniqueId, shared },
                                               { IDs::SourcePortNumber, 0 },
                                               { IDs::DestinationPortNumber, 2 } });
    // Here the shared id stands on the input side of the cord, so it means the input and must not
    // follow the output's new id.
    auto fromInput =
        node (IDs::CONNECTEDNODE, { { IDs::MappingInputUniqueId, shared }, { IDs::MappingOutputUniqueId, 8 } });
    auto scene =
        node (IDs::SCENE, {}, { inputs, outputs, node (IDs::CONNECTEDNODELIST, {}, { oldCord, newCord, fromInput }) });

    upgraded (
        node (IDs::KORVEL, {}, { node (IDs::ARRANGEMENTMANAGER, {}, { node (IDs::ARRANGEMENT, {}, { scene }) }) }));

    // Ids 500 and 501: the shared one and then 7, which the second input also shares.
    EXPECT_EQ ((juce::int64) outputs.getChild (1)[IDs::UniqueId], 500);
    EXPECT_EQ ((juce::int64) outputs.getChild (2)[IDs::UniqueId], 501);
    EXPECT_EQ ((juce::int64) outputs.getChild (0)[IDs::UniqueId], 8);
    // A clash is settled on the output's side; the input keeps the id.
    EXPECT_EQ ((juce::int64) inputs.getChild (0)[IDs::UniqueId], shared);

    // The renames ran after the scene's rule, so the old names carried the new id over.
    EXPECT_EQ ((juce::int64) oldCord[IDs::DestinationUniqueId], 500);
    // Output 7 became 501, but the source end names input 7, so it stays 7.
    EXPECT_EQ ((juce::int64) oldCord[IDs::SourceUniqueId], 7);
    EXPECT_EQ ((int) oldCord[IDs::SourcePortNumber], 1);
    // The old cord named no output port. The port reads as 0, which is also what a missing
    // property converts to.
    EXPECT_EQ ((int) oldCord[IDs::DestinationPortNumber], 0);
    EXPECT_FALSE (oldCord.hasProperty (IDs::MappingInputUniqueId));
    EXPECT_FALSE (oldCord.hasProperty (IDs::MappingOutputUniqueId));
    EXPECT_FALSE (oldCord.hasProperty (IDs::MappingInputPortNumber));

    EXPECT_EQ ((juce::int64) newCord[IDs::DestinationUniqueId], 500);
    EXPECT_EQ ((int) newCord[IDs::DestinationPortNumber], 2);

    // A cord out of the input still starts at the input.
    EXPECT_EQ ((juce::int64) fromInput[IDs::SourceUniqueId], shared);
    EXPECT_EQ ((juce::int64) fromInput[IDs::DestinationUniqueId], 8);
}

TEST (ProjectUpgradeTest, ColoursAreMappedToThePaletteAndMissingLabelColoursBecomeRed)
{
    const auto offPalette = ArgbColour (0xff2040ff);
    auto mappingInput = node (IDs::MAPPINGINPUT, { { IDs::LabelColour, offPalette.toString() } });
    auto mappingOutput = node (IDs::MAPPINGOUTPUT, { { IDs::LabelColour, "" } });
    auto instrument = node (IDs::INSTRUMENT, {});
    auto scene =
        node (IDs::SCENE, { { IDs::Colour, "ff10c020" } },
              { node (IDs::MAPPINGINPUTLIST, {}, { mappingInput }),
                node (IDs::MAPPINGOUTPUTLIST, {}, { mappingOutput }), node (IDs::INSTRUMENTLIST, {}, { instrument }) });
    auto plainScene = node (IDs::SCENE, { { IDs::Colour, "" } });

    upgraded (node (IDs::ARRANGEMENT, {}, { scene, plainScene }));

    EXPECT_EQ (scene[IDs::Colour].toString(), "ff61ea94") << "the green swatch";
    // The hue is about 231 degrees for 2040ff and about 230 for aab8ff, so the expected swatch is
    // much paler but of nearly the same hue.
    EXPECT_EQ (mappingInput[IDs::LabelColour].toString(), "ffaab8ff") << "the indigo swatch";
    EXPECT_EQ (mappingOutput[IDs::LabelColour].toString(), "ffffa0a0");
    EXPECT_EQ (instrument[IDs::LabelColour].toString(), "ffffa0a0");
    // Ties the literal used above to the palette: if the Red swatch changes, this line fails too
    // and shows why the label colours differ.
    EXPECT_EQ (getPaletteSwatchColour (Red).toString(), "ffffa0a0");
    EXPECT_EQ (plainScene[IDs::Colour].toString(), "");
}

TEST (ProjectUpgradeTest, ANoteMatrixGetsItsNotesAndCombinationAsItsFirstMelody)
{
    auto notes = node (IDs::NOTES, {}, { node ("NOTE", { { "Pitch", 60 } }), node ("NOTE", { { "Pitch", 64 } }) });
    auto combination = node (IDs::INPUTCOMBINATION, {}, { node (IDs::INPUTIDENTIFIER, { { IDs::DeviceIndex, 0 } }) });
    // The unrelated child sits between the two that are moved, to show that it stays behind. It
    // goes from index 1 to 0, and the new melody list follows at index 1.
    auto matrix = node (IDs::INSTRUMENT, { { IDs::Type, "NOTEMATRIX" } }, { notes, node ("OTHER", {}), combination });
    // Notes without an input combination are not enough to form a melody, so this matrix must come
    // through untouched, its note without a creation time included.
    auto withoutCombination =
        node (IDs::INSTRUMENT, { { IDs::Type, "NOTEMATRIX" } }, { node (IDs::NOTES, {}, { node ("NOTE", {}) }) });
    // Has both children that the rule looks for but another type, so the type alone must keep it
    // from being changed.
    auto chordMachine = node (IDs::INSTRUMENT, { { IDs::Type, "CHORDMACHINE" } },
                              { node (IDs::NOTES, {}), node (IDs::INPUTCOMBINATION, {}) });
    const auto untouched = asXml (withoutCombination);
    const auto chordMachineBefore = asXml (chordMachine);

    // The instrument list is the root on purpose. Inside an arrangement and scene, as in the
    // colour test, an instrument without a label colour is given one, and the text comparisons
    // below would then fail.
    upgraded (node (IDs::INSTRUMENTLIST, {}, { matrix, withoutCombination, chordMachine }));

    ASSERT_EQ (matrix.getNumChildren(), 2);
    EXPECT_EQ (matrix.getChild (0).getType().toString(), "OTHER");
    const auto melodies = matrix.getChild (1);
    ASSERT_EQ (melodies.getType(), IDs::MELODYLIST);
    ASSERT_EQ (melodies.getNumChildren(), 1);
    const auto melody = melodies.getChild (0);
    EXPECT_EQ (melody.getType(), IDs::MELODY);
    EXPECT_EQ ((int) melody[IDs::NoteOrder], 3);
    ASSERT_EQ (melody.getNumChildren(), 2);
    // Equality of ValueTrees means the same underlying node, so this proves that the notes were
    // moved and not copied.
    EXPECT_EQ (melody.getChild (0), notes);
    EXPECT_EQ (melody.getChild (1), combination);
    EXPECT_EQ ((int) notes.getChild (0)[IDs::CreationTimeMs], 0);
    // Each note's creation time is its position in the list, 0 and then 1.
    EXPECT_EQ ((int) notes.getChild (1)[IDs::CreationTimeMs], 1);
    EXPECT_EQ ((int) notes.getChild (1)["Pitch"], 64);
    // The moved children were visited under their new parent.
    EXPECT_EQ ((int) combination.getChild (0)[IDs::DeviceUniqueId], 10000);

    EXPECT_EQ (asXml (withoutCombination), untouched);
    EXPECT_EQ (asXml (chordMachine), chordMachineBefore);
}

TEST (ProjectUpgradeTest, AnUpgradedTreeIsInTheCurrentFormAndPassesUnchanged)
{
    ScriptedAlerts alerts;
    // Gathers several old forms in one tree: an unsupported glove without an id, a scene colour
    // off the palette, an input and an output that share id 5, and a cord with the old names. The
    // output becomes 500, so the cord from 5 to 5 ends as source 5 and destination 500.
    auto root = node (
        IDs::KORVEL, { { IDs::version, "1.2.0" } },
        { node (IDs::DEVICEMANGER, {}, { node (IDs::DEVICE, { { IDs::DeviceType, "OndoGloveDevice" } }) }),
          node (
              IDs::ARRANGEMENTMANAGER, {},
              { node (
                  IDs::ARRANGEMENT, {},
                  { node (IDs::SCENE, { { IDs::Colour, "ff123456" } },
                          { node (IDs::MAPPINGINPUTLIST, {}, { node (IDs::MAPPINGINPUT, { { IDs::UniqueId, 5 } }) }),
                            node (IDs::MAPPINGOUTPUTLIST, {}, { node (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, 5 } }) }),
                            node (IDs::CONNECTEDNODELIST, {},
                                  { node (IDs::CONNECTEDNODE, { { IDs::MappingInputUniqueId, 5 },
                                                                { IDs::MappingOutputUniqueId, 5 } }) }) }) }) }) });

    upgraded (root, alerts);
    const auto once = asXml (root);
    ASSERT_EQ (alerts.shown.size(), 1u);

    upgraded (root, alerts);
    EXPECT_EQ (asXml (root), once);
    // The glove has its new type after the first pass, so the second finds nothing to convert and
    // asks nothing.
    EXPECT_EQ (alerts.shown.size(), 1u);
}

namespace
{
class ProjectOpeningTest : public EngineTest
{
protected:
    // Gives the engine the fixture's own alerts by address, so the fixture keeps ownership and
    // tests can inspect what was shown.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<Alerts> (&alerts); }

    TemporaryUserFolders folders;
    ScriptedAlerts alerts;
};
} // namespace

TEST_F (ProjectOpeningTest, AProjectIsNewerOnlyWhenItsVersionIsLaterThanTheProgramsOwn)
{
    struct Case
    {
        const char* version; // nullptr: no version property at all
        bool newer;
    };

    // The program's own version is 2.0.5. Parts compare as numbers from the left, so 10 is later
    // than 2, and 1.99.99 is earlier because its first part decides. A fourth part does not count,
    // as in 2.0.5.9. Digits before other text are used, so 3-beta is later, while v3.0.0 starts
    // with a letter and is not. A number too large for 64-bit milliseconds of care,
    // 99999999999999, must still come out as later and not wrap round.
    for (auto c : { Case { "2.1", true }, Case { "2.0.5", false }, Case { "", false }, Case { nullptr, false },
                    Case { "2.0.4", false }, Case { "2.0.6", true }, Case { "10", true }, Case { "2.0.5.9", false },
                    Case { "v3.0.0", false }, Case { "3-beta", true }, Case { "99999999999999.0.0", true },
                    Case { "1.99.99", false } })
    {
        juce::ValueTree root (IDs::KORVEL);

        if (c.version != nullptr)
            root.setProperty (IDs::version, c.version, nullptr);

        // All the cases run in one loop, so the message names the version that failed.
        EXPECT_EQ (Project::isProjectNewerThanApplication (root), c.newer) << (c.version ? c.version : "(none)");
    }
}

TEST_F (ProjectOpeningTest, AProjectWhoseColoursAloneTheUpgradeMapsOpensUneditedAndItsColoursMapped)
{
    // As the open benchmark writes its projects: mapping inputs and outputs without a label colour, and a scene
    // colour off the palette. The upgrade maps them again at every load, so opening changes nothing to save.
    const auto benchmarkProject = [] (bool withOlderDevice)
    {
        // Relies on the empty project having its arrangement and device managers already:
        // getChildWithName gives an invalid tree for a missing child, and nothing could be
        // appended to that.
        auto root = Project::createEmptyProjectTree();
        auto scene = node (IDs::SCENE, { { IDs::Title, "Large" }, { IDs::Colour, "ff10c020" } },
                           { node (IDs::MAPPINGINPUTLIST, {}, { node (IDs::MAPPINGINPUT, { { IDs::UniqueId, 1 } }) }),
                             node (IDs::MAPPINGOUTPUTLIST, {}, { node (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, 2 } }) }),
                             node (IDs::INSTRUMENTLIST, {}) });
        root.getChildWithName (IDs::ARRANGEMENTMANAGER).appendChild (node (IDs::ARRANGEMENT, {}, { scene }), nullptr);

        if (withOlderDevice)
            root.getChildWithName (IDs::DEVICEMANGER).appendChild (TestDevice::makeNode(), nullptr); // without an id

        return root;
    };

    Project project { *engine };
    // Starting from unsaved means that the true expected below has to come from loadProject and
    // not from the project's initial state.
    project.setSaved (false);
    // Kept in a variable so that the mapped colours can be read through it after loading.
    auto opened = benchmarkProject (false);
    project.loadProject (opened);
    EXPECT_TRUE (project.isSaved());

    const auto scene = opened.getChildWithName (IDs::ARRANGEMENTMANAGER).getChild (0).getChild (0);
    EXPECT_EQ (scene[IDs::Colour].toString(), "ff61ea94") << "the green swatch";
    EXPECT_EQ (scene.getChildWithName (IDs::MAPPINGINPUTLIST).getChild (0)[IDs::LabelColour].toString(), "ffffa0a0");
    EXPECT_EQ (scene.getChildWithName (IDs::MAPPINGOUTPUTLIST).getChild (0)[IDs::LabelColour].toString(), "ffffa0a0");

    // The same colours beside a rewrite that the file must keep: it is to be saved.
    project.loadProject (benchmarkProject (true));
    // The added device had no id, so the upgrade wrote one, and that outweighs the colours that
    // alone would leave the project saved.
    EXPECT_FALSE (project.isSaved());

    // A label colour set afterwards is an edit as before.
    project.loadProject (benchmarkProject (false));
    ASSERT_TRUE (project.isSaved());
    // The edit goes through the project's live tree. The colour has to differ from the ffffa0a0
    // that the upgrade put there, because juce notifies no listener when a property is set to an
    // equal value.
    project.getTree()
        .getChildWithName (IDs::ARRANGEMENTMANAGER)
        .getChild (0)
        .getChild (0)
        .getChildWithName (IDs::MAPPINGINPUTLIST)
        .getChild (0)
        .setProperty (IDs::LabelColour, "ff61ea94", nullptr);
    EXPECT_FALSE (project.isSaved());
}

TEST_F (ProjectOpeningTest, AFreshlyOpenedProjectIsSavedUnlessTheUpgradeChangedIt)
{
    Project project { *engine };
    project.setSaved (false);

    // Saved by this version: nothing to upgrade, nothing to save.
    auto current = Project::createEmptyProjectTree();
    project.loadProject (current);
    EXPECT_TRUE (project.isSaved());

    // An older project that the upgrade rewrote must be saved to keep the rewrite.
    auto older = Project::createEmptyProjectTree();
    older.setProperty (IDs::version, "1.0.0", nullptr);
    older.getChildWithName (IDs::DEVICEMANGER).appendChild (TestDevice::makeNode(), nullptr); // without an id
    project.loadProject (older);
    EXPECT_FALSE (project.isSaved());
    // The only device has index 0, hence 10000. It is visible through the test's own handle
    // because loading works on the tree passed in.
    EXPECT_EQ ((int) older.getChildWithName (IDs::DEVICEMANGER).getChild (0)[IDs::DeviceUniqueId], 10000);
    // Loading also brings the version property up to the program's own, from 1.0.0.
    EXPECT_EQ (older[IDs::version].toString(), "2.0.5");

    // A tree that is no project opens an empty project without a file.
    project.setFile (folders.getRoot().getChildFile ("Notes.korvel"));
    // A file was set just before, so the missing file below shows that this load cleared it.
    project.loadProject (juce::ValueTree ("NOTKORVEL"));
    EXPECT_TRUE (project.getTree().hasType (IDs::KORVEL));
    EXPECT_FALSE (project.hasFile());
    // The count is exact, so a property added to the root of an empty project has to be counted
    // here as well.
    EXPECT_EQ (project.getTree().getNumProperties(), 3);
}
