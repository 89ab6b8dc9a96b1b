#pragma once

#include "service/firmware/FirmwareUpdatePause.h"
#include "support/bootloader/BootloaderTestSupport.h"
#include "support/bootloader/SimulatedBootloader.h"
#include "support/sensorlink/SimulatedModule.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/*
    What the firmware update's tests share: a 2025 glove that restarts into
    its boot loader, a pause the test holds or lets pass, and a firmware image
    with the program flash a boot loader should hold after writing it.
*/
namespace firmware_test
{
using Simulator = sensorlink_test::SimulatedModule;
using Bytes = std::vector<std::uint8_t>;

inline Simulator::Options gloveOptions (const std::string& serialNumber = "OG-2025-0042")
{
    Simulator::Options options;
    options.medium = Simulator::Medium::PseudoTerminal;
    options.glove = true;
    options.rateHz = 50;
    options.name = "Ondo Glove Right";
    options.serialNumber = serialNumber;
    return options;
}

/**
    A 2025 glove on a pseudo-terminal, streaming as over USB, that answers
    {"bootloader":null} and then restarts into a simulated PIC32 boot loader
    (a PIC32MZ0512EFE064 by default) on the same terminal, as the real glove
    does on its USB port.
*/
class SimulatedUpdatableGlove
{
public:
    explicit SimulatedUpdatableGlove (Simulator::Options options = gloveOptions(),
                                      SimulatedBootloaderSettings settings = {})
        : bootloader (onRealTimeLine (std::move (settings)))
    {
        options.bootloader = [this] (const std::uint8_t* bytes, std::size_t count)
        {
            const std::lock_guard<std::mutex> l (lock);
            return bootloader.receive (bytes, count);
        };

        glove = std::make_unique<Simulator> (options);
    }

    ~SimulatedUpdatableGlove() { glove.reset(); }

    Simulator& getGlove() noexcept { return *glove; }
    const std::string& getPortName() const noexcept { return glove->getPortName(); }

    /** Runs `use` with the boot loader, while no bytes are being answered. */
    template <typename Function>
    auto withBootloader (Function&& use)
    {
        const std::lock_guard<std::mutex> l (lock);
        return use (bootloader);
    }

private:
    std::mutex lock;
    SimulatedBootloader bootloader;
    std::unique_ptr<Simulator> glove;
};

/** The update's wait for the boot loader, installed while it lives: it records each wait and holds it while closed. */
class HeldPause final : public FirmwareUpdatePause
{
public:
    explicit HeldPause (bool startOpen = true) : isOpen (startOpen) { FirmwareUpdatePause::install (this); }
    ~HeldPause() override
    {
        open();
        FirmwareUpdatePause::install (nullptr);
    }

    void pause (int milliseconds) override
    {
        std::unique_lock<std::mutex> l (lock);
        requested.push_back (milliseconds);
        changed.notify_all();
        changed.wait (l, [this] { return isOpen; });
    }

    void open()
    {
        const std::lock_guard<std::mutex> l (lock);
        isOpen = true;
        changed.notify_all();
    }

    std::vector<int> requests() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return requested;
    }

private:
    mutable std::mutex lock;
    std::condition_variable changed;
    bool isOpen;
    std::vector<int> requested;
};

constexpr std::uint32_t mainStart = 0x1D000000, bootStart = 0x1FC00000, flashPage = 0x4000;

/** A firmware image over pages 0 and 2 of program flash. */
inline const std::map<std::uint32_t, Bytes>& firmwareImage()
{
    static const std::map<std::uint32_t, Bytes> image = {
        { mainStart, bootloader_test::patternBytes (5000, 21) },
        { mainStart + 2 * flashPage + 0x40, bootloader_test::patternBytes (300, 22) },
    };
    return image;
}

/**
    The program flash (512 KiB) of a PIC32MZ0512EFE064 whose boot loader sits
    in the last two of its 32 pages, after writing the image: the image's
    bytes, the jump into the application in the 12 bytes below the boot
    loader, and every other byte erased.
*/
inline Bytes expectedMainFlash (const std::map<std::uint32_t, Bytes>& image = firmwareImage())
{
    Bytes flash (0x80000, 0xFF);

    for (auto& [address, bytes] : image)
        std::copy (bytes.begin(), bytes.end(), flash.begin() + (address - mainStart));

    const Bytes applicationVector = { 0x00, 0x9D, 0x04, 0x3C, 0x08, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00 };
    std::copy (applicationVector.begin(), applicationVector.end(), flash.begin() + (0x78000 - 12));
    return flash;
}
} // namespace firmware_test
