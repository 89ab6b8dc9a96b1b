#pragma once

#include "service/bootloader/BootloaderHostOptions.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

/**
    A 2025 glove's boot loader found waiting on a serial port, held in
    conversation: its port stays open and its one hello has been answered,
    so that the firmware can be written in the same conversation later.
    Letting go closes the port, which leaves the boot loader waiting for
    packets until the glove is switched off and on again.
*/
class BootloaderConversation
{
public:
    /**
        Opens the port and says hello; null when no glove's boot loader
        answers in time, or when the port cannot be opened (then portBusy,
        when given, is set: another program may hold it for now).
    */
    static std::unique_ptr<BootloaderConversation> begin (const std::string& portName, std::uint32_t helloTimeoutMs,
                                                          bool* portBusy = nullptr);

    /**
        Opens and configures the port for a run of the host that says hello
        itself; null when it cannot be opened (then portBusy, when given, is
        set). Once that run has been
        answered, heardHello makes it a conversation another run can go on.
    */
    static std::unique_ptr<BootloaderConversation> openPort (const std::string& portName, std::uint32_t baudRate,
                                                             bool* portBusy = nullptr);

    /** What the boot loader told in the hello a run on the port had answered. */
    void heardHello (const bootloader::BootLoaderProperties& told) { properties = told; }

    ~BootloaderConversation();

    const std::string& getPortName() const noexcept { return portName; }
    int getHandle() const noexcept { return handle; }

    /** What the boot loader told of itself in its hello reply. */
    const bootloader::BootLoaderProperties& getProperties() const noexcept { return properties; }

    /**
        Whether the boot loader still waits for the next packet of this
        conversation, so that another pass can be written into it: true until
        a pass wrote the image or left the line out of step (a packet unsent,
        unanswered or answered with nonsense). Any thread.
    */
    bool isListening() const noexcept { return listening; }
    void stopListening() noexcept { listening = false; }

private:
    BootloaderConversation (std::string port, int openHandle) : portName (std::move (port)), handle (openHandle) {}

    const std::string portName;
    const int handle;
    bootloader::BootLoaderProperties properties;
    std::atomic<bool> listening { true };

    BootloaderConversation (const BootloaderConversation&) = delete;
    BootloaderConversation& operator= (const BootloaderConversation&) = delete;
};
