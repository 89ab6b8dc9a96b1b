#pragma once

#include "devices/sensormodule/SensorModuleFlatInterface.h"

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/**
    A double of the sensor connection library's flat functions, installed for
    the wrappers while it lives. It records what the wrappers hand over
    (commands with their retries and time-outs, created connections, freed
    arrays), answers commands with what the test scripted, and plays the port
    scanner and the announcement listener from lists the test fills. Calls
    it does not play go to the real library. One at a time.
*/
class FakeSensorLinkLibrary
{
public:
    /** What the double plays; the rest goes to the real library. */
    struct Plays
    {
        bool connections = true;
        bool scanner = true;
        bool announcements = true;
    };

    explicit FakeSensorLinkLibrary (Plays plays);
    FakeSensorLinkLibrary() : FakeSensorLinkLibrary (Plays {}) {}
    ~FakeSensorLinkLibrary();

    /** Played connections complete their opens at once with this result (by default they never complete). */
    void completeOpensWith (SENSORLINK_Result result);

    /** The threads on which played connections were freed, in order. */
    std::vector<std::thread::id> freeingThreads() const;

    struct SentCommand
    {
        std::string text;
        uint32_t retries = 0;
        uint32_t timeoutMs = 0;
    };

    /** What a connection was made with: its kind and the record's text fields and ports. */
    struct MadeConnection
    {
        SENSORLINK_ConnectionType type;
        std::string address; // port name, IP address or path
        uint16_t sendPort = 0, receivePort = 0;
        /** The real-time priority its receive thread was asked to deliver messages at; empty: not asked. */
        std::optional<int> receiveThreadPriority;
    };

    std::vector<SentCommand> sentCommands() const;
    std::vector<MadeConnection> madeConnections() const;
    int numFreedConnections() const;

    /** Hands a quaternion to the callback the wrappers registered with the made connection of that index. */
    void deliverQuaternion (size_t connectionIndex, const SENSORLINK_QuaternionMessage& message);
    int numFreedArrays() const;
    int numPings() const;

    /** The responses to commands, in order; an empty text is "no answer". Commands beyond the list get none. */
    void setResponses (std::vector<std::string> jsonTexts);

    /** What the port scanner lists and what the listener holds. */
    void setScannedDevices (std::vector<SENSORLINK_Device> devices);

    /**
        Lists the devices and reports the list to every live scanner's
        callback, from a thread of its own as the library's scanner does;
        returns once they all have it.
    */
    void scan (std::vector<SENSORLINK_Device> devices);

    /** The machine's serial port names, as the scanner lists them (none at first). */
    void setPortNames (std::vector<std::string> names);
    void setAnnouncements (std::vector<SENSORLINK_NetworkAnnouncementMessage> messages);

    /** Calls the listener's callbacks with an announcement, as its thread would. */
    void announce (const SENSORLINK_NetworkAnnouncementMessage& message);

    int numScannersMade() const;
    int numLiveScanners() const;

    /** Announcement listeners made and not yet freed. */
    int numLiveListeners() const;

    static SENSORLINK_Device usbDevice (const std::string& name, const std::string& serial, const std::string& port);
    static SENSORLINK_Device deviceOfType (int type, const std::string& name, const std::string& serial);
    static SENSORLINK_NetworkAnnouncementMessage announcement (const std::string& name, const std::string& serial,
                                                               const std::string& ip, uint16_t send, uint16_t receive,
                                                               int rssi = -50, int battery = 70);

    struct State;

private:
    void playConnections();
    void playScanner();
    void playAnnouncements();

    sensorlink::FlatInterface table;
    sensorlink::ScopedFlatInterface installed;
};
