/*
 * Opens a serial port and greets the boot loader on it with an identify-only run of the host,
 * whose callback copies the reply's properties into the options of that run. The conversation owns
 * the open handle from openPort on, so a greeting that fails closes the port through the
 * destructor.
 */
#include "service/firmware/BootloaderConversation.h"

#include "service/bootloader/BootloaderHost.h"
#include "service/bootloader/BootloaderSerialDriver.h"
#include "service/firmware/FirmwareUpdateSequence.h"

namespace
{
/** The identifying run's options, with what its hello told kept beside them. */
struct IdentifyingOptions : BootloaderHostOptions
{
    bootloader::BootLoaderProperties told;
    bool propertiesTold = false;
};

void keepProperties (BootloaderHostOptions* options, int event, int, void* data)
{
    if (event != BootloaderEvent::propertiesAccepted || data == nullptr)
        return;

    // The cast holds because begin installs this callback only on an IdentifyingOptions.
    auto& identifying = static_cast<IdentifyingOptions&> (*options);
    identifying.told = *static_cast<const bootloader::BootLoaderProperties*> (data);
    identifying.propertiesTold = true;
}
} // namespace

std::unique_ptr<BootloaderConversation> BootloaderConversation::begin (const std::string& portName,
                                                                       std::uint32_t helloTimeoutMs, bool* portBusy)
{
    IdentifyingOptions options;
    // Assigns the base part only, so propertiesTold stays false until the callback sets it.
    static_cast<BootloaderHostOptions&> (options) = FirmwareUpdateSequence::bootloaderOptions ({});
    auto conversation = openPort (portName, options.baudRate, portBusy);

    if (conversation == nullptr)
        return nullptr;

    options.portHandle = conversation->handle;
    options.writeMainFlash = false;
    options.identifyOnly = true;
    options.helloTimeoutMs = helloTimeoutMs;
    options.callback = &keepProperties;

    // The run checks that the boot loader is the glove controller's; it leaves the port open, as it was handed over.
    if (runBootloaderHost (&options) != 0 || ! options.propertiesTold)
        return nullptr;

    conversation->properties = options.told;
    return conversation;
}

std::unique_ptr<BootloaderConversation> BootloaderConversation::openPort (const std::string& portName,
                                                                          std::uint32_t baudRate, bool* portBusy)
{
    auto& driver = BootloaderSerialDriver::get();
    const auto handle = driver.open (portName);

    // Written on success too, as false. A port that opens but cannot be configured is therefore
    // not busy, and the finder counts it as greeted without an answer.
    if (portBusy != nullptr)
        *portBusy = handle < 0;

    if (handle < 0)
        return nullptr;

    // Takes ownership before configuring, so that a failed configure closes the handle again.
    std::unique_ptr<BootloaderConversation> conversation (new BootloaderConversation (portName, handle));
    return driver.configure (handle, baudRate) ? std::move (conversation) : nullptr;
}

BootloaderConversation::~BootloaderConversation() { BootloaderSerialDriver::get().close (handle); }
