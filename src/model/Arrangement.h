#pragma once

#include "core/PropertyOwner.h"
#include "model/Scene.h"

#include <atomic>
#include <memory>

class DeviceManager;
class Engine;
class SceneInstrument;
class SceneInstrumentKinds;

/**
    An ordered list of scenes of which one is current: the model object of an
    ARRANGEMENT node. It keeps one Scene per SCENE child, turns changes of
    CurrentScene into the activation and deactivation of scenes, hands the
    arrangement's SoloCount to the device thread, and offers the scene-list
    operations: add, copy, remove and move scenes (keeping the targets of
    scene-switch outputs on the same scenes), the start-up scene, clearing all
    solos and the files associated with the arrangement.

    The arrangement manager owns the one object of the program and binds it to
    whichever arrangement is current. None of its edits enters the undo history,
    except a scene copy added with an undo manager.
*/
class Arrangement : public PropertyOwner
{
public:
    /** An arrangement of the engine, which hands its SoloCount to the engine's flags and makes its scenes in
        that engine, with their music tools among the kinds given; the engine and the kinds outlive it. */
    Arrangement (Engine& engine, const SceneInstrumentKinds& instrumentKinds);
    ~Arrangement() override;

    //==============================================================================
    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    //==============================================================================
    /** Appends a new scene, titled name unless it is empty; the first scene becomes current. */
    void addScene (const juce::String& name = {});

    /**
        Appends a copy of a scene, never the start-up scene; makeCurrent switches
        to it later, asynchronously. With an undo manager the insertion is
        undoable: undo removes the copy from its arrangement as removeScene would.
    */
    void addSceneCopy (const juce::ValueTree& scene, bool prefixTitle, bool makeCurrent,
                       juce::UndoManager* um = nullptr);

    /** Removes a scene; scene-switch targets after it move down by one. */
    void removeScene (int index);

    /** removeScene on any arrangement node, bound or not. */
    static void removeSceneFrom (juce::ValueTree arrangementNode, int index);

    /** Moves a scene; scene-switch targets and the current scene follow their scenes, and no scene sends anything. */
    void moveScene (int fromIndex, int toIndex);

    /**
        Asks for the scene to become current. Any thread: it only posts a call
        to the message thread, where the index applies to the arrangement bound
        then, if it has such a scene.
    */
    void setCurrentActiveScene (int index);

    void sendInitialisersOfScene (int index);
    void sendExitMessagesOfScene (int index);

    /** Clears the solo of every mapping output, output device and instrument, and the solo count. */
    void clearAllSolos();

    /** The last scene marked as start-up scene, or -1. */
    int getStartUpSceneIndex() const;

    Scene* getCurrentScene() const noexcept;
    int getCurrentSceneIndex() const noexcept { return currentSceneIndex.load(); }
    int getNumScenes() const noexcept { return scenes.size(); }
    Scene* getScene (int index) const noexcept { return scenes[index]; }

    /** The music tool of any scene of the arrangement that is bound to the node. */
    std::shared_ptr<SceneInstrument> findInstrumentForTree (const juce::ValueTree& instrumentTree) const;

    //==============================================================================
    juce::StringArray getAssociatedFiles() const { return getAssociatedFiles (tree); }
    void addAssociatedFile (const juce::String& path) { addAssociatedFile (tree, path); }
    void removeAssociatedFile (const juce::String& path) { removeAssociatedFile (tree, path); }
    void openAssociatedFiles();

    /*
        The files that belong with an arrangement in performance, kept in its
        node as full paths joined by ";" (no escaping). These work on any
        ARRANGEMENT node, bound or not, and write it without undo.
    */

    /** The stored paths; empty text gives none, empty pieces between separators count. */
    static juce::StringArray getAssociatedFiles (const juce::ValueTree& arrangementNode);

    /** Appends the path, also when it is listed already. */
    static void addAssociatedFile (juce::ValueTree arrangementNode, const juce::String& path);

    /** Removes every entry equal to the path, case-sensitively. */
    static void removeAssociatedFile (juce::ValueTree arrangementNode, const juce::String& path);

    /**
        Replaces one entry, the one at index when it still reads oldPath (else
        the first that does), by newPath. Other entries stay as they are, even
        when they contain oldPath's text.
    */
    static void relocateAssociatedFile (juce::ValueTree arrangementNode, int index, const juce::String& oldPath,
                                        const juce::String& newPath);

    /** Whether a listed path names an existing file or folder. Looks at the file system: not on the message thread. */
    static bool associatedFileExists (const juce::String& path);

    /** The folder whose file worker looks at a listed path (none for a path that is not a full one). */
    static juce::File folderOfAssociatedFile (const juce::String& path);

    /**
        Opens each associated file or folder that exists with the engine's
        opener (the desktop's default application), on the worker of its
        folder (FileWork), so that a disk that does not answer holds up no
        window; paths that do not exist are passed over. A file that is a
        program is not started, and once every file has been tried the user
        is told through the engine's alerts which and why. Message thread.
    */
    static void openAssociatedFiles (const juce::ValueTree& arrangementNode, Engine& engine);

    //==============================================================================
    /** Makes the scene the start-up scene of its arrangement, or no longer one. */
    static void toggleStartUpScene (juce::ValueTree scene);

    /** Makes the first start-up scene current; without one, CurrentScene stays. */
    static void activateStartUpScene (juce::ValueTree arrangementNode);

    /** Renumbers the scene-switch targets below the mapping-output list after the removal of a scene. */
    static void updateSceneSwitchTargets (juce::ValueTree mappingOutputList, int removedIndex);

private:
    void activateCurrentScene();
    void postSoloCount (int count);

    Engine& engine;
    DeviceManager& devices;
    EngineFlags& engineFlags;
    const SceneInstrumentKinds& instrumentKinds;
    juce::OwnedArray<Scene> scenes;
    std::atomic<int> currentSceneIndex { -1 };

    // Made once on the message thread, so that other threads can copy it.
    juce::WeakReference<Arrangement> weakThis;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Arrangement)
    JUCE_DECLARE_NON_COPYABLE (Arrangement)
};
