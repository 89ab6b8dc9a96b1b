/*
 * Checks that clipboards, scene selection and icons belong to one engine and are not shared across
 * the process. Each test sets up two engines with a user interface each, acts on the first, and
 * then looks at the second for traces. The scenes, chords and melodies are small value trees built
 * here; a tree variable is a handle to shared data, so the tests can read in their own variable
 * what a panel did to it.
 */
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/MusicIDs.h"
#include "music/ChordMachine.h"
#include "support/ComponentImages.h"
#include "support/TemporaryFolder.h"
#include "ui/UserInterface.h"
#include "ui/music/ChordEditingPanel.h"
#include "ui/music/NoteMatrixEditPanel.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"

#include <gtest/gtest.h>

// Two engines in one process, as two projects or two tests side by side: what one's windows keep, the other's
// never see.

namespace
{
/** Two engines, each with its user interface. */
struct TwoEngines
{
    // Both engines are declared before the user interfaces, so each interface is destroyed while
    // its engine still exists.
    KorvelEngine first, second;
    UserInterface firstInterface { first }, secondInterface { second };
};

/** A chord machine's tree whose first chord holds the notes. */
juce::ValueTree chordMachineWith (std::initializer_list<int> notes)
{
    juce::ValueTree machine (IDs::INSTRUMENT);
    auto chord = juce::ValueTree (IDs::CHORD);
    machine.getOrCreateChildWithName (IDs::CHORDLIST, nullptr).appendChild (chord, nullptr);

    // chord is already in the list here, but it refers to the same node, so notes added through it
    // show up in machine.
    for (auto note : notes)
        ChordMachine::addNoteToChord (chord, note);

    return machine;
}

// Gives 0 for a chord that has no note list yet, since a missing child is an invalid tree without
// children.
int notesInFirstChord (const juce::ValueTree& machine)
{
    return machine.getChildWithName (IDs::CHORDLIST).getChild (0).getChildWithName (IDs::NOTELIST).getNumChildren();
}

/** A melody holding the notes. */
juce::ValueTree melodyWith (std::initializer_list<int> notes)
{
    juce::ValueTree melody (IDs::MELODY);
    auto list = melody.getOrCreateChildWithName (IDs::NOTES, nullptr);

    for (auto note : notes)
        list.appendChild (juce::ValueTree (IDs::NOTE, { { IDs::NoteNumber, note }, { IDs::CreationTimeMs, 1 } }),
                          nullptr);

    return melody;
}
} // namespace

TEST (EnginesShareNoWindowState, AChordCopiedInOneEnginesEditorIsNotPastedInTheOthers)
{
    TwoEngines engines;
    auto copiedFrom = chordMachineWith ({ 60, 64 });
    auto pastedInto = chordMachineWith ({});
    ChordEditingPanel copying (engines.first, copiedFrom), pasting (engines.second, pastedInto);

    copying.copyChord();
    // The target chord starts without notes, so a single note in it afterwards would have come
    // from the first engine's clipboard.
    pasting.pasteChord();

    EXPECT_EQ (notesInFirstChord (pastedInto), 0) << "the other engine's clipboard is empty";
}

TEST (EnginesShareNoWindowState, NotesCopiedInOneEnginesEditorAreNotPastedInTheOthers)
{
    TwoEngines engines;
    NoteMatrixEditPanel copying (engines.first), pasting (engines.second);
    auto copiedFrom = melodyWith ({ 60, 67 });
    auto pastedInto = melodyWith ({ 72 });
    copying.setMelody (copiedFrom);
    pasting.setMelody (pastedInto);

    copying.copyNotes();
    pasting.pasteNotes (0);

    // One child shows that nothing was added, and the 72 below that the old note was not replaced
    // by a copied one.
    ASSERT_EQ (pastedInto.getChildWithName (IDs::NOTES).getNumChildren(), 1) << "nothing to paste there";
    EXPECT_EQ ((int) pastedInto.getChildWithName (IDs::NOTES).getChild (0)[IDs::NoteNumber], 72);
}

TEST (EnginesShareNoWindowState, ALassoSelectsInItsOwnEnginesSelectionAndInNoneOnceItsUserInterfaceHasGone)
{
    // Builds a fresh tree on each call, so the two canvases have no scene in common through which
    // a selection could pass.
    const auto sceneWithAProcessor = []
    {
        juce::ValueTree scene (IDs::SCENE);
        juce::ValueTree processors (IDs::SIGNALPROCESSORLIST);
        processors.appendChild (juce::ValueTree (IDs::SIGNALPROCESSOR, { { IDs::UniqueId, 1 }, { IDs::YPosition, 0 } }),
                                nullptr);
        scene.appendChild (processors, nullptr);
        return scene;
    };

    // Drags from corner to corner of a canvas sized first, since the lasso needs an area to cover:
    // (1, 1) to (799, 599) takes in the whole of 800 x 600.
    const auto lassoAll = [] (SceneComponent& canvas)
    {
        canvas.setSize (800, 600);
        canvas.mouseDown (testing_support::mouseEventOn (canvas, { 1.0f, 1.0f }));
        canvas.mouseDrag (testing_support::mouseEventOn (canvas, { 799.0f, 599.0f }));
        canvas.mouseUp (testing_support::mouseEventOn (canvas, { 799.0f, 599.0f }));
    };

    TwoEngines engines;
    SceneComponent firstCanvas (engines.first, sceneWithAProcessor()),
        secondCanvas (engines.second, sceneWithAProcessor());
    lassoAll (firstCanvas);
    EXPECT_EQ (getNumSelectedSceneItems (engines.first), 1);
    EXPECT_EQ (getNumSelectedSceneItems (engines.second), 0) << "the other engine's selection is left alone";

    // An engine whose user interface has gone: its canvas closes late.
    KorvelEngine gone;
    // This engine is never given a user interface, so there is no selection to find for it. The
    // lasso must get through that, and must not fall back on another engine's selection: the first
    // still counts 1.
    SceneComponent lateCanvas (gone, sceneWithAProcessor());
    lassoAll (lateCanvas);
    EXPECT_EQ (getNumSelectedSceneItems (gone), 0);
    EXPECT_EQ (getNumSelectedSceneItems (engines.first), 1);
}

TEST (EnginesShareNoWindowState, AWindowOfAnEngineDrawsWithTheIconsOfItsOwnUserInterface)
{
    // Declared before the engines, so the icon folder is still there for as long as they are.
    testing_support::TemporaryFolder folder;
    testing_support::writeSquareIcon (folder.get(), "square");
    TwoEngines engines; // the second user interface is the latest
    auto& firstIcons = *engines.firstInterface.find<ondo::Icons>();
    firstIcons.addIconFolder (folder.get().getFullPathName());

    // A lookup that went to the latest user interface would search the second one's icons and find
    // nothing.
    const auto drawn = ondo::Icons::find (engines.first, "square", juce::Colours::red);

    ASSERT_NE (drawn, nullptr) << "found in the folder only the first engine's icons know";
    // The pointers are compared, not the pictures: equal pointers mean one cached icon and not a
    // second one loaded alike.
    EXPECT_EQ (drawn, firstIcons.getIcon ("square", juce::Colours::red)) << "from the first engine's cache";
    EXPECT_EQ (ondo::Icons::find (engines.second, "square", juce::Colours::red), nullptr);
}
