#pragma once

#include "core/Engine.h"
#include <juce_data_structures/juce_data_structures.h>

/**
    The named OSC destinations that OSC outputs can send to, shared by the
    whole application and kept in the settings rather than in the project:
    editing one destination redirects every output that uses it. The list is
    written back to the settings in full after every change.
*/
class OscDestinationManager : private juce::ValueTree::Listener
{
public:
    /** Reads the list from the settings the engine was given, and writes it back there. */
    explicit OscDestinationManager (Engine& engineToServe);
    ~OscDestinationManager() override;

    KORVEL_DECLARE_SERVICE (OscDestinationManager)

    /** Appends "Destination" at 127.0.0.1:9000 with a new id, and stores the list. */
    juce::ValueTree addNewDestination();

    /** The name of the destination with that id, or "Missing OSC Destination". */
    juce::String getDestinationName (const juce::String& uniqueId) const;

    /** The destination with that id, or an invalid tree. */
    juce::ValueTree getDestinationWithUniqueId (const juce::String& uniqueId) const;

    /** The OSCDESTINATIONLIST tree, which choosers and tables edit directly. */
    juce::ValueTree destinations;

private:
    Engine& engine; // the one it serves, whose settings keep the list

    void store();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { store(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { store(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { store(); }

    JUCE_DECLARE_NON_COPYABLE (OscDestinationManager)
};
