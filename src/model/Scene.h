#pragma once

#include "core/EngineFlags.h"
#include "core/PropertyOwner.h"
#include "core/SignalMonitor.h"
#include "model/SceneFlags.h"
#include "model/SceneNode.h"

#include <atomic>
#include <memory>

class DeviceManager;
class Engine;
class SceneInstrument;
class SceneInstrumentKinds;
class MappingInput;
class MappingOutput;
class SignalProcessor;
class UniqueIds;

/**
    One page of mappings: the model object of a SCENE node. It keeps one engine
    object per node of its lists, in list order, creates and retires them as
    the tree changes, turns patch cords into port connections, caches the flags
    that the device thread reads, and sends the initialiser and exit messages
    of its mapping outputs when it is activated and deactivated. When a value
    sent into its cords was cut short on its way (see SceneNode), it says so
    once, until its patch changes.

    Structural edits are made on the tree with the static operations below,
    never on the engine objects. Editors pass the undo controller's undo
    manager inside a named transaction; engine code passes none.
*/
class Scene : public PropertyOwner
{
public:
    /** A scene of the engine: its outputs and music tools read the engine's global mute and solo count,
        its nodes feed the engine's signal monitor and reach its devices, and it makes its music tools among
        the kinds given. The engine and the kinds outlive it. */
    Scene (const juce::ValueTree& sceneTree, Engine& engine, const SceneInstrumentKinds& instrumentKinds);
    ~Scene() override;

    //==============================================================================
    /** Whether this is the active scene of its arrangement. Any thread. */
    bool isActive() const noexcept;
    bool isGlobal() const noexcept;
    bool ignoresGlobalScenes() const noexcept;

    /**
        The flags the scene's nodes read on the device thread. They outlive the
        scene until every node it retired has been released, so that a node
        still reached by the engine meanwhile never reads a destroyed scene;
        a destroyed scene's flags say it is neither active nor global.
    */
    SceneFlags* getFlags() const noexcept;

    /** The engine's global mute and solo count, which the scene's nodes read on the device thread. */
    const EngineFlags& getEngineFlags() const noexcept { return engineFlags; }

    /** What the editors' signal displays show; the scene's nodes write it on the device thread. */
    SignalMonitor& getSignalMonitor() const noexcept { return signalMonitor; }

    /** The engine the scene belongs to, and its device manager; both outlive the scene. */
    Engine& getEngine() const noexcept { return engine; }
    DeviceManager& getDeviceManager() const noexcept { return devices; }

    /**
        Message thread, by the arrangement whenever its current scene changes.
        Becoming active sends the initialisers; becoming inactive tells the
        music tools and sends the exit messages. The same state again does nothing.
    */
    void setActive (bool shouldBeActive);

    /** Posts, in output order, a device-thread task per mapping output that sends its value if it is an initialiser. */
    void sendInitialiserMessages();

    /** As sendInitialiserMessages, for the outputs that are exit messages. */
    void sendExitMessages();

    /**
        What the scene had to cut short of a value's way through its cords, as
        a sentence for the performer; empty when nothing was since its patch
        last changed. A change is announced on the scene's node as DeliveryCut.
        Message thread.
    */
    const juce::String& getDeliveryCutNotice() const noexcept { return deliveryCutNotice; }

    /** The mapping input, mapping output or signal processor with that id, searched in that order. */
    std::shared_ptr<SceneNode> findNode (juce::int64 uniqueId) const;

    /**
        The music tool of the index-th node of the instrument list; nullptr for
        a node whose Type names no kind here, which keeps its place so that the
        indices of the others still match their nodes.
    */
    std::shared_ptr<SceneInstrument> getInstrument (int index) const;
    int getNumInstruments() const noexcept { return instruments.size(); }

    int getNumMappingInputs() const noexcept { return mappingInputs.size(); }
    std::shared_ptr<MappingInput> getMappingInput (int index) const;

    int getNumMappingOutputs() const noexcept { return mappingOutputs.size(); }
    std::shared_ptr<MappingOutput> getMappingOutput (int index) const;

    int getNumSignalProcessors() const noexcept { return signalProcessors.size(); }
    std::shared_ptr<SignalProcessor> getSignalProcessor (int index) const;

    //==============================================================================
    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    //==============================================================================
    // Editing the tree. um may be null: the edit is then made without undo.

    static juce::ValueTree createMappingInput (juce::ValueTree sceneTree, juce::UndoManager* um);
    static juce::ValueTree createMappingOutput (juce::ValueTree sceneTree, juce::UndoManager* um);

    /** A new output and a new input, corded input to output; the cord stays out of the undo history. */
    static void createConnectedInputAndOutput (juce::ValueTree sceneTree, juce::UndoManager* um);

    /** Kind 0 chord machine, 1 note matrix, 2 legacy note matrix; another kind gets a node without Type. */
    static void createInstrument (juce::ValueTree sceneTree, int kind, juce::UndoManager* um);

    static juce::ValueTree createSignalProcessor (juce::ValueTree sceneTree, const juce::String& processorId,
                                                  juce::UndoManager* um);

    /**
        Adds a patch cord unless the same one exists. A cord whose destination
        already leads back to its source would send values round in a loop: it
        is refused, and the result says why.
    */
    static juce::Result addConnection (juce::ValueTree sceneTree, juce::int64 sourceId, juce::int64 destinationId,
                                       int sourcePort, int destinationPort, juce::UndoManager* um);

    /**
        Whether a cord from the source node to the destination node would be
        refused as a loop, without adding it: editors ask while a cord is
        being dragged. The failure carries the sentence to show.
    */
    static juce::Result checkConnection (const juce::ValueTree& sceneTree, juce::int64 sourceId,
                                         juce::int64 destinationId);

    /** Removes every cord from or to the node, each as its own undoable action. */
    static void removeConnectionsOfNode (juce::ValueTree sceneTree, juce::int64 nodeId, juce::UndoManager* um);

    /** Removes the node's cords, then the node, so that undo brings back the node before its cords. */
    static void removeNode (juce::ValueTree nodeTree, juce::UndoManager* um);
    static void removeMappingInput (juce::ValueTree inputTree, juce::UndoManager* um);
    static void removeMappingOutput (juce::ValueTree outputTree, juce::UndoManager* um);
    static void removeInstrument (juce::ValueTree instrumentTree, juce::UndoManager* um);

    /**
        Removes the nodes, wherever each lies, as the four removals above would one by one, in one pass over each
        list: the cords of every input, output and processor among them first, then the nodes, each an undoable
        action of its own, the last of a list first, so that none waits for those after it to move up and undo
        puts each back where it was. Trees in no list of a scene are left alone.
    */
    static void removeNodes (const juce::Array<juce::ValueTree>& nodeTrees, juce::UndoManager* um);

    /** A deep copy that keeps the source's UniqueId. */
    static void addMappingInputCopy (juce::ValueTree sceneTree, const juce::ValueTree& inputTree,
                                     juce::UndoManager* um);
    static void addMappingOutputCopy (juce::ValueTree sceneTree, const juce::ValueTree& outputTree, bool renewId,
                                      juce::UndoManager* um, UniqueIds& ids);

    /** A deep copy placed 40 below the source. */
    static void addSignalProcessorCopy (juce::ValueTree sceneTree, const juce::ValueTree& processorTree,
                                        juce::UndoManager* um);
    static void addInstrumentCopy (juce::ValueTree sceneTree, const juce::ValueTree& instrumentTree,
                                   juce::UndoManager* um);

    /**
        Adds a copy already made (one that lies in no tree), as the four above add the copies they make, without
        copying it again: a node to its list, a processor 40 below where its source was, a cord to the cords. Any
        other tree is left alone.
    */
    static void addMadeCopy (juce::ValueTree sceneTree, juce::ValueTree copy, juce::UndoManager* um);

    /**
        Gives every node of the set a new UniqueId and rewires the cords of the
        set to the new ids (taken from the engine's); a cord end outside the set keeps its id.
    */
    static void renewUniqueIds (juce::Array<juce::ValueTree>& trees, UniqueIds& ids);

private:
    void reportDeliveryCut();
    void patchChanged();
    void retireAllObjects();
    bool isChangeWithinAList (const juce::ValueTree& parent, const juce::ValueTree& child);
    void createInstrumentAt (juce::ValueTree& node, int index);
    void createMappingInputAt (const juce::ValueTree& node, int index);
    void createMappingOutputAt (const juce::ValueTree& node, int index);
    void createSignalProcessorAt (const juce::ValueTree& node, int index);
    void postOutputMessages (bool initialisers);
    void applyCord (const juce::ValueTree& cord, bool connect);

    /** Connects or disconnects the cord's ports between the two nodes, when both are there. */
    static void applyCordBetween (const std::shared_ptr<SceneNode>& source,
                                  const std::shared_ptr<SceneNode>& destination, const juce::ValueTree& cord,
                                  bool connect);
    /** Connects the cords already in the list that name the node, as after an undo. */
    void connectCordsOfNode (juce::int64 uniqueId);

    Engine& engine;
    DeviceManager& devices;
    const SceneInstrumentKinds& instrumentKinds;

    class RetirableFlags;
    std::shared_ptr<RetirableFlags> flags;

    class Index;
    std::unique_ptr<Index> byId;
    int lastIndexAdded = 0; // where the next child added is looked for first
    const EngineFlags& engineFlags;
    SignalMonitor& signalMonitor;

    juce::Array<std::shared_ptr<MappingInput>> mappingInputs;
    juce::Array<std::shared_ptr<MappingOutput>> mappingOutputs;
    juce::Array<std::shared_ptr<SignalProcessor>> signalProcessors;
    juce::Array<std::shared_ptr<SceneInstrument>> instruments;

    juce::String deliveryCutNotice;

    // Set as the scene goes whole (its arrangement left, or the scene removed), read by the messages it posted.
    const std::shared_ptr<std::atomic<bool>> goneWhole = std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_NON_COPYABLE (Scene)
};
