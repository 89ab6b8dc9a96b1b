#pragma once

#include "core/Engine.h"
#include "devices/DiscoveredDeviceManager.h"

#include <mutex>
#include <string>

/**
    The one list of micro:bit boards found, which the micro:bit connection
    window shows, and the boards' listeners. No transport fills the list or
    calls the listeners yet: a transport added behind this class lists the
    boards here (each entry's serial number is the board id that a device
    stores) and calls the listener operations from the boards' data.
    Made by the first micro:bit device, deleted after the device manager.
*/
class MicrobitManager final : public DiscoveredDeviceManager
{
public:
    /** What a board reports. The data operations may run on the transport's thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void managerStateChanged() = 0;
        virtual void boardListChanged() = 0;
        virtual void boardConnectionChanged() = 0;
        virtual void modelReported (const std::string& boardId, int model) = 0;
        virtual void accelerationReceived (const std::string& boardId, int x, int y, int z) = 0;
        virtual void buttonReceived (const std::string& boardId, int button, int state) = 0;
        virtual void digitalPinReceived (const std::string& boardId, int pin, bool value) = 0;
        virtual void headingReceived (const std::string& boardId, int headingDegrees) = 0;
        virtual void temperatureReceived (const std::string& boardId, int temperature) = 0;
    };

    ~MicrobitManager() override;

    KORVEL_DECLARE_SERVICE (MicrobitManager)

    /** Null and already listed ones are ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    int getNumListeners() const;

private:
    explicit MicrobitManager (Engine& engine) : DiscoveredDeviceManager (engine.getClock()) {}

    mutable std::mutex listenerLock;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MicrobitManager)
    JUCE_DECLARE_NON_COPYABLE (MicrobitManager)
};
