#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SerialDeviceList;

/** One serial port to open, and its handle once open. */
struct SerialPortConfig
{
    static constexpr std::uint32_t readAccess = 0x80000000u, writeAccess = 0x40000000u;

    std::string portName;
    std::uint32_t desiredAccess = readAccess | writeAccess;
    std::uint32_t baudRate = 115200;
    std::uint8_t byteSize = 8;
    /** 0: one stop bit, 2: two (one and a half is not offered by Linux). */
    std::uint8_t stopBits = 0;
    /** 0: none, 1: odd, 2: even, 3: mark, 4: space. */
    std::uint8_t parity = 0;
    /** The open port's file descriptor; -1 until opened. */
    int handle = -1;
};

/**
    Byte-stream access to serial ports. One I/O thread does every open, close,
    read and write; callers queue requests and hear the results through
    SerialPort::Listener. Several ports, each known by its name, may be open
    at once.
*/
class SerialPort
{
public:
    /**
        Called on the I/O thread with the port's lock held: a listener must not
        call open, close, write, addListener or removeListener from here.
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void serialDataRecieved (const std::string& portName, const char* data, std::size_t size) = 0;

        /** A port opened (open true, empty message), failed to open (with the reason) or closed. */
        virtual void serialPortStateChanged (const SerialPortConfig& config, bool open, const std::string& message) = 0;
    };

    static constexpr int defaultOpenTimeoutMs = 100;

    /**
        Opens only the ports the device list names. open waits this long for
        the I/O thread: 100 ms, unless a slow machine or a test needs more.
    */
    explicit SerialPort (SerialDeviceList& devices, int openTimeoutMs = defaultOpenTimeoutMs);
    ~SerialPort();

    /** The names of the serial ports the list has, in its order. */
    static std::vector<std::string> getAvailablePorts (SerialDeviceList& devices);
    static bool isPortAvailable (SerialDeviceList& devices, const std::string& portName);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /**
        Opens a port on the I/O thread and waits up to the open time-out for the
        result, which listeners also hear, once. A port not present is reported at once.
    */
    bool open (const SerialPortConfig& config);

    /** Closes every open port. */
    void close();

    /** Queues a copy of the bytes for the open port of that name. */
    void write (const std::string& portName, const void* data, std::size_t size);

    bool isRunning() const noexcept { return running.load(); }

    /** Changes how long open waits from now on. */
    void setOpenTimeout (int milliseconds) noexcept;

private:
    struct OpenRequest
    {
        SerialPortConfig config;
        std::uint64_t id;
    };

    struct Write
    {
        std::string portName;
        std::vector<char> bytes;
    };

    void run();
    bool readPorts();
    void serviceOpens();
    void serviceCloses();
    void serviceWrites();
    bool openPort (SerialPortConfig& config);
    void notifyState (const SerialPortConfig& config, bool open, const std::string& message);

    SerialDeviceList& deviceList;
    std::atomic<int> openTimeoutMs;
    std::atomic<bool> exitRequested{false}, running{false};

    std::mutex mutex;
    std::condition_variable opensServiced;
    std::vector<SerialPortConfig> openPorts; // changed only by the I/O thread
    std::vector<OpenRequest> pendingOpens;
    std::map<std::uint64_t, bool> openResults;
    std::uint64_t nextRequestId = 1;
    std::vector<std::string> pendingCloses;
    std::vector<Write> pendingWrites;
    std::vector<Write> writesInProgress; // I/O thread only: taken from pendingWrites, written outside the lock
    std::vector<Listener*> listeners;

    char readBuffer[4096];
    std::thread ioThread;

    SerialPort (const SerialPort&) = delete;
    SerialPort& operator= (const SerialPort&) = delete;
};
