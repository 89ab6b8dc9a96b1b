#pragma once

#include "core/Engine.h"
#include "core/PropertyOwner.h"
#include "devices/DeviceUsers.h"
#include "model/Arrangement.h"
#include "model/MidiAssignment.h"
#include "model/SceneInstrumentKinds.h"
#include "outputs/ArrangementControl.h"

#include <map>
#include <memory>

/**
    Owner of the project's arrangements: it decides which one is current and
    keeps the program's one Arrangement bound to it, selects arrangements by
    incoming MIDI messages and learns those messages, and answers what the
    devices ask about their use anywhere in the project.

    Message thread only, except setCurrentArrangement, which any thread may call.
    None of its edits enters the undo history.
*/
class ArrangementManager : public PropertyOwner,
                           public DeviceUsers,
                           public ArrangementControl
{
public:
    ~ArrangementManager() override;

    KORVEL_DECLARE_SERVICE (ArrangementManager)

    //==============================================================================
    Arrangement& getArrangement() noexcept { return arrangement; }

    /** The music tools the scenes can make; the program adds them before it binds a project. Message thread. */
    SceneInstrumentKinds& getInstrumentKinds() noexcept { return instrumentKinds; }

    /** Index of the arrangement that is bound, or -1 when it is not one of the children. */
    int getCurrentArrangementIndex() const override;
    int getNumArrangements() const override;

    juce::ValueTree getArrangementManagerTree() override { return tree; }
    juce::ValueTree getCurrentArrangementTree() override { return arrangement.getTree(); }
    void setCurrentActiveScene (int index) override { arrangement.setCurrentActiveScene (index); }
    void sendInitialisersOfScene (int index) override { arrangement.sendInitialisersOfScene (index); }
    void sendExitMessagesOfScene (int index) override { arrangement.sendExitMessagesOfScene (index); }

    /** The current scene's node of the bound arrangement, or an invalid node. */
    juce::ValueTree getCurrentSceneTree() const;

    /**
        Asks for another arrangement to become current, starting at its start-up
        scene. Any thread: it only posts a call to the message thread. Choosing
        the current arrangement again does nothing.
    */
    void setCurrentArrangement (int index);

    /** Binds the arrangement to child index at once, also when it is bound already. */
    void switchToArrangement (int index);

    /** Appends a new arrangement, named unless name is empty, and makes it current. */
    void createArrangement (const juce::String& name);
    void addArrangement (juce::ValueTree arrangementNode);
    void removeArrangement (const juce::ValueTree& arrangementNode);

    /** Moves an arrangement; the current one stays current. */
    void moveArrangement (int fromIndex, int toIndex);

    /** Gives an empty manager node its first arrangement. */
    void createDefaultArrangement();

    //==============================================================================
    /** The next assignable message learns the arrangement's MIDI assignment. */
    void listenForMidiAssignment (const juce::ValueTree& arrangementNode);
    void stopListeningForMidiAssignment();

    /**
        A message that a MIDI input received: it completes a pending learn, or
        else selects the arrangement it is assigned to.
    */
    void assignMidiMessage (const juce::String& deviceName, const juce::MidiMessage& message) override;
    void rebuildMidiAssignments();

    //==============================================================================
    /** The input identifiers and device-feedback outputs of the whole project that refer to the device. */
    int countEntitiesThatUseDevice (int deviceUniqueId) override;

    /** Moves every input identifier and device-feedback output of one device to another. */
    void replaceDeviceUniqueId (int oldId, int newId);

    /** Removes, without undo, each mapping input, music tool and mapping output that refers to the device. */
    void removeAllEntitiesThatUseDevice (int deviceUniqueId) override;

    //==============================================================================
    void refreshFromTree() override;
    void initialiseTree() override { createDefaultArrangement(); }
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

private:
    /** Its arrangement and scenes are made in the engine it keeps. */
    explicit ArrangementManager (Engine& engine);

    /** Sets CurrentArrangement, announcing it when it already holds the index, so the switch always happens. */
    void makeCurrent (int index);

    Engine& engine;
    SceneInstrumentKinds instrumentKinds; // before the arrangement, whose scenes make their tools with it
    Arrangement arrangement;
    juce::ValueTree arrangementAwaitingMidiAssignment;

    // Keyed by arrangement index; a message selects the first match in index order.
    std::map<int, std::shared_ptr<MidiAssignment>> midiAssignments;

    // Made once on the message thread, so that other threads can copy it.
    juce::WeakReference<ArrangementManager> weakThis;
    EngineRegistration asDeviceUsers, asArrangementControl; // what the engine's other layers reach it as

    JUCE_DECLARE_WEAK_REFERENCEABLE (ArrangementManager)
    JUCE_DECLARE_NON_COPYABLE (ArrangementManager)
};
