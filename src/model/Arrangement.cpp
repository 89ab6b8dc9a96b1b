/*
 * Keeps a list of Scene objects in step with the child nodes of an arrangement's value tree and
 * lets the one named by CurrentScene be active. The tree is the authority: editing methods change
 * nodes and properties, and the listener callbacks then adjust the scenes, currentSceneIndex and
 * the solo count on the device thread. Since scenes are referred to by position, removing or
 * moving one also rewrites the numbers stored in scene-switch outputs. The static methods work on
 * a bare node, without an Arrangement. Associated files are opened by workers whose results are
 * gathered into one alert.
 */
#include "model/Arrangement.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceManager.h"
#include "model/SceneInstrument.h"
#include "model/SoloManager.h"
#include "outputs/OutputIDs.h"
#include "platform/FileOpener.h"
#include "platform/TerminationRequests.h"

#include <iostream>
#include <vector>

namespace
{
/** Calls fn on every scene-switch output below the mapping outputs of an arrangement's scenes. */
template <typename Function>
void forEachSceneSwitchOutput (const juce::ValueTree& mappingOutputList, Function&& fn)
{
    // A scene without the list passes an invalid tree here, which has no children, so nothing is
    // called.
    for (const auto& mappingOutput : mappingOutputList)
        for (auto outputDevice : mappingOutput)
            if (outputDevice.hasType (IDs::SCENESWITCHOUTPUT))
                fn (outputDevice);
}

// Tests first, so that a node without the property is not given one.
void clearSolo (juce::ValueTree node)
{
    if ((bool) node[IDs::Solo])
        node.setProperty (IDs::Solo, false, nullptr);
}

/**
    The insertion of a scene as an undoable action. A plain child insertion
    would be undone without moving CurrentScene, leaving it past the last
    scene when the copy had become current; this one removes the scene as the
    scene list does.
*/
class InsertSceneAction final : public juce::UndoableAction
{
public:
    // Value trees are shared handles: the action keeps the scene's node alive while it is out of
    // the arrangement. The starting index is the present number of scenes, that is, the end of the
    // list.
    InsertSceneAction (juce::ValueTree arrangementNode, juce::ValueTree sceneNode)
        : arrangement (std::move (arrangementNode)),
          scene (std::move (sceneNode)),
          index (arrangement.getNumChildren())
    {
    }

    bool perform() override
    {
        // A node can have only one parent, so a scene that is already somewhere is refused.
        if (scene.getParent().isValid())
            return false;

        // The list may have become shorter since the index was taken; the limit then turns it into
        // an append.
        arrangement.addChild (scene, juce::jmin (index, arrangement.getNumChildren()), nullptr);
        scene.sendPropertyChangeMessage (IDs::NODECREATED);
        return true;
    }

    bool undo() override
    {
        // Looked up anew, as the scene may have been moved since; a redo puts it back at the place
        // it had here.
        index = arrangement.indexOf (scene);

        if (index < 0)
            return false;

        Arrangement::removeSceneFrom (arrangement, index);
        return true;
    }

private:
    juce::ValueTree arrangement, scene;
    int index;
};
} // namespace

Arrangement::Arrangement (Engine& engineToUse, const SceneInstrumentKinds& kinds)
    : PropertyOwner (IDs::ARRANGEMENT),
      engine (engineToUse),
      devices (engineToUse.service<DeviceManager>()),
      engineFlags (engineToUse.getFlags()),
      instrumentKinds (kinds)
{
    declareProperty (IDs::NumScenes, 0);
    declareProperty (IDs::Name, "New Arrangement");
    // Scene positions count from 0; -1 stands for no current scene.
    declareProperty (IDs::CurrentScene, -1);
    declareProperty (IDs::SoloCount, 0);
    declareProperty (IDs::AssociatedProjectFileList, juce::String());
    declareProperty (IDs::AutoLoadAssociatedFiles, false);
    declareProperty (IDs::MidiAssignment, juce::String());

    // For calls posted to the message thread, which may run after this object has gone.
    weakThis = this;
}

Arrangement::~Arrangement()
{
    // Unregistered before the scenes go, so that no tree change reaches an arrangement being taken
    // down.
    tree.removeListener (this);
    scenes.clear();
}

//==============================================================================
void Arrangement::refreshFromTree()
{
    // The solo count goes after the arrangements, so it is there for as long as they are.
    engine.service<SoloManager>().setArrangementTree (tree);

    // An unbound tree reads as 0 here, so losing the binding also resets the device thread's
    // count.
    postSoloCount ((int) tree[IDs::SoloCount]);

    // The scenes of the former binding go without exit messages.
    currentSceneIndex.exchange (-1);
    // With the index at -1, getCurrentScene answers null while the old scenes are being deleted.
    scenes.clear();

    if (! tree.isValid())
        return;

    currentSceneIndex.exchange ((int) tree[IDs::CurrentScene]);

    // The program is ending: the rest of a large arrangement would only be taken down again.
    for (int i = 0; i < tree.getNumChildren() && ! TerminationRequests::isRequested(); ++i)
        scenes.add (new Scene (tree.getChild (i), engine, instrumentKinds))->setActive (i == currentSceneIndex.load());
}

void Arrangement::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // A value tree also reports changes in the nodes below it; only the arrangement's own
    // properties matter here.
    if (changed != tree)
        return;

    if (property == IDs::CurrentScene)
        activateCurrentScene();
    else if (property == IDs::SoloCount)
        postSoloCount ((int) changed[IDs::SoloCount]);
}

void Arrangement::activateCurrentScene()
{
    currentSceneIndex.exchange ((int) tree[IDs::CurrentScene]);
    const auto current = currentSceneIndex.load();

    // The scene left sends its exit messages before the new one its initialisers, whichever comes first in the
    // list: a device left in the state the exit messages set would not be in the one the new scene starts.
    for (int i = 0; i < scenes.size(); ++i)
        if (i != current)
            scenes.getUnchecked (i)->setActive (false);

    // For -1 or a number past the end the array answers null, and no scene is active.
    if (auto* scene = scenes[current])
        scene->setActive (true);
}

void Arrangement::postSoloCount (int count)
{
    // The task captures the engine's flags and the count, not this, so it may still run after the
    // arrangement has gone.
    devices.callOnDeviceThread ([&flags = engineFlags, count] { flags.soloCount.store (count); });
}

// The new Scene goes to its node's position, so that one index serves both lists. It is not
// activated here: that is left to a change of CurrentScene.
void Arrangement::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == tree && child.hasType (IDs::SCENE))
        scenes.insert (parent.indexOf (child), new Scene (child, engine, instrumentKinds));
}

void Arrangement::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)
{
    // The node has already left the tree, but the list of scenes still has the former order, so
    // formerIndex finds the right one.
    if (parent == tree && child.hasType (IDs::SCENE))
        scenes.remove (formerIndex);
}

void Arrangement::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent != tree)
        return;

    // The scenes move with their nodes, active or not: a move sends no initialiser or exit message. The current
    // scene stays the active one; moveScene then gives CurrentScene its new number, which finds it active already.
    auto* current = getCurrentScene();

    // The usual case, a single node moved: the same move on the list restores the match, and the
    // loop below then finds each scene in place.
    if (juce::isPositiveAndBelow (oldIndex, scenes.size()) && juce::isPositiveAndBelow (newIndex, scenes.size()))
        scenes.move (oldIndex, newIndex);

    // Any other order (a sort) is found node by node.
    for (int i = 0; i < scenes.size(); ++i)
    {
        // Positions before i are settled, so the search starts at i. With scenes A B C and nodes C
        // A B, i = 0 finds C at 2 and swaps to C B A; i = 1 finds A at 2 and swaps to C A B.
        int found = i;

        while (found < scenes.size() && scenes.getUnchecked (found)->getTree() != tree.getChild (i))
            ++found;

        // A node without a Scene means that the two lists differ in more than order, so everything
        // is built again.
        if (found == scenes.size())
            return refreshFromTree();

        scenes.swap (i, found);
    }

    // The index follows the scene itself, which was looked up before the moves; the old number
    // might now name another.
    if (current != nullptr)
        currentSceneIndex.exchange (scenes.indexOf (current));
}

//==============================================================================
void Arrangement::addScene (const juce::String& name)
{
    juce::ValueTree scene (IDs::SCENE);

    if (name.isNotEmpty())
        scene.setProperty (IDs::Title, name, nullptr);

    // The listener makes the Scene during this call, so it exists by the time CurrentScene is set
    // below.
    tree.appendChild (scene, nullptr);
    tree.setProperty (IDs::NumScenes, tree.getNumChildren(), nullptr);

    // The first scene of an empty arrangement becomes the current one; later ones leave
    // CurrentScene alone.
    if (tree.getNumChildren() == 1)
    {
        // A stale CurrentScene of 0 would not announce itself, and the scene would stay inactive.
        if ((int) tree[IDs::CurrentScene] == 0)
            tree.sendPropertyChangeMessage (IDs::CurrentScene);
        else
            tree.setProperty (IDs::CurrentScene, 0, nullptr);
    }

    scene.sendPropertyChangeMessage (IDs::NODECREATED);
}

void Arrangement::addSceneCopy (const juce::ValueTree& scene, bool prefixTitle, bool makeCurrent, juce::UndoManager* um)
{
    auto copy = scene.createCopy();
    const auto title = scene[IDs::Title].toString();

    // The copy must not be a second start-up scene beside its original.
    if ((bool) copy[IDs::IsStartUpScene])
        copy.setProperty (IDs::IsStartUpScene, false, nullptr);

    copy.setProperty (IDs::Title, prefixTitle ? "Copy of " + title : title, nullptr);

    if (um != nullptr)
    {
        // The undo manager takes ownership of the action and performs it at once, so the copy is
        // in the tree when its index is read below.
        um->perform (new InsertSceneAction (tree, copy));
    }
    else
    {
        tree.appendChild (copy, nullptr);
        copy.sendPropertyChangeMessage (IDs::NODECREATED);
    }

    // Had the insertion failed, indexOf would give -1, which the posted call ignores.
    if (makeCurrent)
        setCurrentActiveScene (tree.indexOf (copy));
}

void Arrangement::removeScene (int index) { removeSceneFrom (tree, index); }

// Works on the node alone, so that InsertSceneAction can use it for its undo. An index out of
// range changes nothing.
void Arrangement::removeSceneFrom (juce::ValueTree arrangementNode, int index)
{
    if (! juce::isPositiveAndBelow (index, arrangementNode.getNumChildren()))
        return;

    // Done in every scene, the one about to go included, while the numbers still refer to the old
    // order.
    for (const auto& scene : arrangementNode)
        updateSceneSwitchTargets (scene.getChildWithName (IDs::MAPPINGOUTPUTLIST), index);

    arrangementNode.removeChild (index, nullptr);

    const auto current = (int) arrangementNode[IDs::CurrentScene];
    const auto remaining = arrangementNode.getNumChildren();

    // With three scenes and CurrentScene 2, removing any leaves two, 2 == 2, and it becomes 1.
    // Removing the only scene gives 0 == 0 and thus -1. Otherwise the number stays but may name
    // another scene, and since setting an equal value would announce nothing, the change message
    // is sent by hand to activate it.
    if (current == remaining)
        arrangementNode.setProperty (IDs::CurrentScene, current - 1, nullptr);
    else if (remaining == 0)
        arrangementNode.setProperty (IDs::CurrentScene, -1, nullptr);
    else
        arrangementNode.sendPropertyChangeMessage (IDs::CurrentScene);
}

void Arrangement::updateSceneSwitchTargets (juce::ValueTree mappingOutputList, int removedIndex)
{
    forEachSceneSwitchOutput (mappingOutputList,
                              [removedIndex] (juce::ValueTree& output)
                              {
                                  const auto target = (int) output[IDs::SceneToSwitchTo];

                                  // With index 2 removed, a stored 4 becomes 3 and a stored 2
                                  // stays.
                                  if (removedIndex < target && target > 0)
                                      output.setProperty (IDs::SceneToSwitchTo, target - 1, nullptr);
                              });
}

// Rewrites the switch targets first, then moves the node, then lets CurrentScene follow its scene.
// Equal or invalid indices change nothing.
void Arrangement::moveScene (int fromIndex, int toIndex)
{
    const auto count = tree.getNumChildren();

    if (fromIndex == toIndex || ! juce::isPositiveAndBelow (fromIndex, count) ||
        ! juce::isPositiveAndBelow (toIndex, count))
        return;

    // Held as a node, since its number may change with the move. Without a current scene it is
    // invalid, is not found afterwards, and CurrentScene stays as it is.
    const auto currentScene = tree.getChild ((int) tree[IDs::CurrentScene]);

    for (const auto& scene : tree)
    {
        forEachSceneSwitchOutput (scene.getChildWithName (IDs::MAPPINGOUTPUTLIST),
                                  [=] (juce::ValueTree& output)
                                  {
                                      // The stored number counts from 1, target from 0. Moving 1
                                      // to 3 turns a stored 2 into 4, 3 into 2 and 4 into 3, while
                                      // 1 stays. Moving 3 to 1 turns 4 into 2, 2 into 3 and 3 into
                                      // 4.
                                      const auto target = (int) output[IDs::SceneToSwitchTo] - 1;

                                      if (target == fromIndex)
                                          output.setProperty (IDs::SceneToSwitchTo, toIndex + 1, nullptr);
                                      else if (fromIndex < toIndex && fromIndex < target && target <= toIndex)
                                          output.setProperty (IDs::SceneToSwitchTo, target, nullptr);
                                      else if (fromIndex > toIndex && toIndex <= target && target < fromIndex)
                                          output.setProperty (IDs::SceneToSwitchTo, target + 2, nullptr);
                                  });
    }

    // During this call valueTreeChildOrderChanged reorders the scenes and sets currentSceneIndex,
    // so the property set below finds the right scene active.
    tree.moveChild (fromIndex, toIndex, nullptr);

    if (const auto newIndex = tree.indexOf (currentScene); newIndex >= 0)
        tree.setProperty (IDs::CurrentScene, newIndex, nullptr);
}

// Takes effect later, on the message thread, so a caller cannot count on the new scene when this
// returns.
void Arrangement::setCurrentActiveScene (int index)
{
    juce::MessageManager::callAsync (
        [target = weakThis, index]
        {
            auto* arrangement = target.get();

            if (arrangement == nullptr)
                return;

            auto& node = arrangement->tree;

            // Checked when the call runs, not when it is posted, as scenes may have gone in
            // between. Choosing the scene that is already current changes no property and so sends
            // nothing.
            if (juce::isPositiveAndBelow (index, node.getNumChildren()))
                node.setProperty (IDs::CurrentScene, index, nullptr);
        });
}

// The message is only a signal to the scene's listeners: no value is stored in the tree, and
// CurrentScene is not touched.
void Arrangement::sendInitialisersOfScene (int index)
{
    if (juce::isPositiveAndBelow (index, tree.getNumChildren()))
        tree.getChild (index).sendPropertyChangeMessage (IDs::SendInitialisers);
}

void Arrangement::sendExitMessagesOfScene (int index)
{
    if (juce::isPositiveAndBelow (index, tree.getNumChildren()))
        tree.getChild (index).sendPropertyChangeMessage (IDs::SendExitMessages);
}

// Clears the flag on mapping outputs, on the output devices below them and on instruments, in
// every scene, then sets the count to match. The count comes last, so the device thread is told 0
// only after the flags are gone.
void Arrangement::clearAllSolos()
{
    for (const auto& scene : tree)
    {
        for (const auto& mappingOutput : scene.getChildWithName (IDs::MAPPINGOUTPUTLIST))
        {
            clearSolo (mappingOutput);

            for (const auto& outputDevice : mappingOutput)
                clearSolo (outputDevice);
        }

        for (const auto& instrument : scene.getChildWithName (IDs::INSTRUMENTLIST))
            clearSolo (instrument);
    }

    tree.setProperty (IDs::SoloCount, 0, nullptr);
}

//==============================================================================
int Arrangement::getStartUpSceneIndex() const
{
    // Searched from the end: if a tree has several flagged scenes, the last one is reported.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if ((bool) tree.getChild (i)[IDs::IsStartUpScene])
            return i;

    return -1;
}

Scene* Arrangement::getCurrentScene() const noexcept { return scenes[currentSceneIndex.load()]; }

// Looks through every scene, not just the current one. Trees compare equal only when they are the
// same node, so a copy with equal contents is not found.
std::shared_ptr<SceneInstrument> Arrangement::findInstrumentForTree (const juce::ValueTree& instrumentTree) const
{
    for (auto* scene : scenes)
        for (int i = 0; i < scene->getNumInstruments(); ++i)
            if (auto instrument = scene->getInstrument (i);
                instrument != nullptr && instrument->getTree() == instrumentTree)
                return instrument;

    return {};
}

// Toggling the flagged scene leaves none flagged. Toggling another clears its siblings first, so
// that one at most carries the flag afterwards.
void Arrangement::toggleStartUpScene (juce::ValueTree scene)
{
    if ((bool) scene[IDs::IsStartUpScene])
    {
        scene.setProperty (IDs::IsStartUpScene, false, nullptr);
        return;
    }

    for (auto sibling : scene.getParent())
        if ((bool) sibling[IDs::IsStartUpScene])
            sibling.setProperty (IDs::IsStartUpScene, false, nullptr);

    scene.setProperty (IDs::IsStartUpScene, true, nullptr);
}

// Without a flagged scene CurrentScene keeps its value.
void Arrangement::activateStartUpScene (juce::ValueTree arrangementNode)
{
    for (int i = 0; i < arrangementNode.getNumChildren(); ++i)
    {
        if ((bool) arrangementNode.getChild (i)[IDs::IsStartUpScene])
        {
            arrangementNode.setProperty (IDs::CurrentScene, i, nullptr);
            return;
        }
    }
}

//==============================================================================
juce::StringArray Arrangement::getAssociatedFiles (const juce::ValueTree& arrangementNode)
{
    // The list is kept as one string with semicolons between the paths; an empty string gives an
    // empty list.
    return juce::StringArray::fromTokens (arrangementNode[IDs::AssociatedProjectFileList].toString(), ";", "");
}

static void setAssociatedFiles (juce::ValueTree& arrangementNode, const juce::StringArray& files)
{
    arrangementNode.setProperty (IDs::AssociatedProjectFileList, files.joinIntoString (";"), nullptr);
}

void Arrangement::addAssociatedFile (juce::ValueTree arrangementNode, const juce::String& path)
{
    auto files = getAssociatedFiles (arrangementNode);
    // Duplicates are not filtered: a path added twice is listed twice.
    files.add (path);
    setAssociatedFiles (arrangementNode, files);
}

void Arrangement::removeAssociatedFile (juce::ValueTree arrangementNode, const juce::String& path)
{
    auto files = getAssociatedFiles (arrangementNode);
    // Removes every entry equal to the path, with upper and lower case told apart.
    files.removeString (path, false);
    setAssociatedFiles (arrangementNode, files);
}

void Arrangement::relocateAssociatedFile (juce::ValueTree arrangementNode, int index, const juce::String& oldPath,
                                          const juce::String& newPath)
{
    auto files = getAssociatedFiles (arrangementNode);

    // The list may have changed since the caller read it; then the entry is found by its text.
    if (files[index] != oldPath || ! juce::isPositiveAndBelow (index, files.size()))
        index = files.indexOf (oldPath);

    // The entry is no longer listed, so there is nothing to relocate.
    if (index < 0)
        return;

    files.set (index, newPath);
    setAssociatedFiles (arrangementNode, files);
}

bool Arrangement::associatedFileExists (const juce::String& path)
{
    // Reads the disk, so openAssociatedFiles calls it in the worker. A folder counts as existing
    // too.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).exists();
}

juce::File Arrangement::folderOfAssociatedFile (const juce::String& path)
{
    // Works on the text alone, without reading the disk. The empty File for a path that is not
    // absolute is what openAssociatedFiles filters by.
    return juce::File::isAbsolutePath (path) ? juce::File (path).getParentDirectory() : juce::File();
}

void Arrangement::openAssociatedFiles() { openAssociatedFiles (tree, engine); }

void Arrangement::openAssociatedFiles (const juce::ValueTree& arrangementNode, Engine& engine)
{
    /** What the workers found, gathered on the message thread, in the list's order. */
    struct Opening
    {
        std::vector<juce::String> problems;
        int underway = 0;
    };

    // A path that is no full one names no file: it is passed over here, as a missing one is by the worker.
    juce::StringArray paths;

    for (const auto& path : getAssociatedFiles (arrangementNode))
        if (folderOfAssociatedFile (path) != juce::File())
            paths.add (path);

    // Shared by the posted results, the last of which frees it. Only the message thread changes it
    // once the workers run, so it needs no lock.
    auto opening = std::make_shared<Opening>();
    opening->problems.resize ((size_t) paths.size());
    opening->underway = paths.size();

    auto& opener = engine.getPlatform<FileOpener>();
    auto& work = engine.getUnsavedWork().getFileWork();
    const auto post = engine.getMessageThreadPoster();

    // The work captures the engine and the opener by reference but no arrangement, so an
    // arrangement may go while files are still being opened. The index i fixes the place of each
    // result, whatever order the workers finish in.
    for (int i = 0; i < paths.size(); ++i)
        work.run (folderOfAssociatedFile (paths[i]),
                  [path = paths[i], i, &opener, post, opening, &engine]
                  {
                      juce::String problem;

                      // A missing file leaves the problem empty and is passed over in silence;
                      // notFound covers one that vanishes between this test and the opening.
                      if (associatedFileExists (path))
                          if (const auto outcome = opener.openDocument (juce::File (path));
                              ! outcome.wasOpened() && outcome.status != FileOpener::Outcome::notFound)
                              problem = outcome.message;

                      post (
                          [opening, i, problem, &engine]
                          {
                              if (problem.isNotEmpty())
                                  std::cerr << "Korvel: associated file: " << problem << std::endl;

                              opening->problems[(size_t) i] = problem;

                              // Only the last result goes on to the alert. With three files the
                              // count falls to 2, 1 and 0, and the user gets one window instead of
                              // up to three.
                              if (--opening->underway > 0)
                                  return;

                              juce::StringArray problems;

                              // Successful openings left empty entries, which are skipped; if
                              // nothing remains, no alert is shown.
                              for (const auto& each : opening->problems)
                                  if (each.isNotEmpty())
                                      problems.add (each);

                              if (problems.isEmpty())
                                  return;

                              AlertSpec spec { problems.size() == 1 ? "Associated File Not Opened"
                                                                    : "Associated Files Not Opened",
                                               problems.joinIntoString ("\n"),
                                               AlertSpec::Icon::warning,
                                               { { "OK", 1 } } };
                              engine.getAlerts().show (spec, {});
                          });
                  });
}
