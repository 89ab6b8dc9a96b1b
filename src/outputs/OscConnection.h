#pragma once

#include "outputs/OscBundle.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <string>
#include <vector>

/** What an OSC connection is opened with. */
struct OscConnectionSettings
{
    /** 0: UDP; any other value: a serial line. */
    int connectionType = 0;
    juce::IPAddress ipAddress;
    int sendPort = 0;
    int receivePort = 0;
    std::string serialPortName;
    juce::String name;
};

/** A two-way OSC transport (UDP or a serial line) as a glove driver talks to it. */
class OscConnection
{
public:
    enum State
    {
        notConnected = 0,
        connectedOverUdp = 1,
        connectedOverSerial = 2
    };

    /**
        Called with the connection's lock held: a listener must not call open,
        close, addListener or removeListener of the same connection from here.
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The message is empty on success, else says what failed. */
        virtual void connectionStateChanged (int state, const juce::String& message) = 0;

        /** One received message, on the transport's receiving thread. */
        virtual void oscMessageReceived (const OscMessage& message) = 0;
    };

    virtual ~OscConnection() = default;

    virtual bool open (const OscConnectionSettings& settings) = 0;
    virtual void close() = 0;
    virtual void send (const OscBundle& bundle) = 0;
    virtual void send (const OscMessage& message) = 0;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

protected:
    void notifyStateChanged (int state, const juce::String& message);
    void notifyMessageReceived (const OscMessage& message);

private:
    std::mutex mutex;
    std::vector<Listener*> listeners;
};
