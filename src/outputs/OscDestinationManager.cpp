/*
 * Loads the shared destination list from the application settings and writes the whole list back
 * when a listener callback reports a change. Outputs refer to a destination by its unique id, so
 * renaming one does not break the link. When no settings are provided, the list still works in
 * memory and store() does nothing.
 */
#include "outputs/OscDestinationManager.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "outputs/OutputIDs.h"

OscDestinationManager::OscDestinationManager (Engine& engineToServe) : engine (engineToServe)
{
    if (auto* settings = engine.findProvided<ApplicationSettings>())
        destinations = settings->getXmlValue (IDs::OscDestinationList);

    // A missing or foreign value gives way to an empty list, so there is a real tree to listen to.
    if (! destinations.hasType (IDs::OSCDESTINATIONLIST))
        destinations = juce::ValueTree (IDs::OSCDESTINATIONLIST);

    destinations.addListener (this);
}

OscDestinationManager::~OscDestinationManager() { destinations.removeListener (this); }

juce::ValueTree OscDestinationManager::addNewDestination()
{
    juce::ValueTree destination (IDs::OSCDESTINATION);
    destination.setProperty (IDs::Name, "Destination", nullptr);
    destination.setProperty (IDs::IPAddress, "127.0.0.1", nullptr);
    destination.setProperty (IDs::Port, 9000, nullptr);
    destination.setProperty (IDs::UniqueId, juce::Uuid().toString(), nullptr);
    // The node is filled in before it joins the list, so the listener fires once and the settings
    // are written once, not once per property.
    destinations.appendChild (destination, nullptr);
    return destination;
}

juce::String OscDestinationManager::getDestinationName (const juce::String& uniqueId) const
{
    const auto destination = getDestinationWithUniqueId (uniqueId);
    return destination.isValid() ? destination[IDs::Name].toString() : "Missing OSC Destination";
}

juce::ValueTree OscDestinationManager::getDestinationWithUniqueId (const juce::String& uniqueId) const
{
    for (const auto& destination : destinations)
        if (destination[IDs::UniqueId].toString() == uniqueId)
            return destination;

    return {};
}

void OscDestinationManager::store()
{
    // Found each time: the settings may go before the engine does.
    if (auto* settings = engine.findProvided<ApplicationSettings>())
        settings->setXmlValue (IDs::OscDestinationList, destinations);
}
