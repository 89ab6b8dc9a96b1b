#pragma once

#include "SimulatedBootloader.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/**
    A simulated boot loader on the far side of a pseudo-terminal: the host
    opens the terminal by its name as it would a serial port; a thread of this
    object answers what comes through it. The terminal stays usable while the
    host closes and opens it again.
*/
class PseudoTerminalBootloader
{
public:
    explicit PseudoTerminalBootloader (SimulatedBootloaderSettings settings = {});
    ~PseudoTerminalBootloader();

    /** The terminal's device path, such as /dev/pts/3; empty when none could be had. */
    const std::string& getPortName() const noexcept { return portName; }

    /** Runs `use` with the boot loader, while no bytes are being answered. */
    template <typename Function>
    auto withBootloader (Function&& use)
    {
        const std::lock_guard<std::mutex> l (lock);
        return use (bootloader);
    }

    /**
        Runs `use` with the boot loader on the answering thread once no one
        but this object holds the terminal open and what was sent before has
        been read and dropped, as a glove switched off and on hears nothing
        of the conversation before; hasSwitchedOn() tells when that is done.
    */
    void switchOffAndOn (std::function<void (SimulatedBootloader&)> use);
    bool hasSwitchedOn() const noexcept { return switchedOn; }

    /** Called on the answering thread after every batch of bytes answered (for a person watching). */
    void setActivityCallback (std::function<void (const SimulatedBootloader&)> callback);

private:
    void run();
    bool heldByAnother() const;
    void switchWhenLetGo();

    std::mutex lock;
    SimulatedBootloader bootloader;
    std::function<void (const SimulatedBootloader&)> activity;
    int master = -1, heldSlave = -1;
    std::string portName;
    std::function<void (SimulatedBootloader&)> switching; // guarded by the lock
    std::atomic<bool> stopping { false }, switchedOn { false };
    std::thread thread;

    PseudoTerminalBootloader (const PseudoTerminalBootloader&) = delete;
    PseudoTerminalBootloader& operator= (const PseudoTerminalBootloader&) = delete;
};
