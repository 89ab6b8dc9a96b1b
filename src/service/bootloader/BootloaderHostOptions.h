#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct BootloaderHostOptions;

namespace bootloader
{
/** What the boot loader told of itself in its hello reply, with what the options add. */
struct BootLoaderProperties
{
    std::uint32_t deviceId = 0;
    int versionMajor = 0, versionMinor = 0, versionPatch = 0;
    bool expectsEncryptedData = false;
    bool expectsMacValues = false;
    int regionIndex = 0;
    std::uint32_t placement = 0, size = 0;
};
} // namespace bootloader

/**
    Receives everything a boot-loader host run has to tell: the event code, a
    flag (1 begun or succeeded, 0 failed) and, for a log text (event 16), the
    text; for the progress range and progress (events 18 and 19), a pointer to
    a std::uint32_t count; for the properties accepted (event 5), a pointer to
    the boot loader's bootloader::BootLoaderProperties.
*/
using BootloaderHostCallback = void (*) (BootloaderHostOptions* options, int event, int flag, void* data);

/** The event codes a run reports through its callback. */
namespace BootloaderEvent
{
enum : int
{
    runBegins = 0,
    hexFileParsed = 1,
    resetPortOpened = 2,
    portOpened = 3,
    resetPerformed = 4,
    propertiesAccepted = 5,
    bootLoaderContacted = 6,
    mainFlashWritten = 7,
    auxFlashWritten = 8,
    eepromWritten = 9,
    configsWritten = 10,
    pageWritten = 11,
    regionRead = 12,
    pageRead = 13,
    eepromRead = 14,
    runEnds = 15,
    logText = 16,
    debugData = 17,
    progressRange = 18,
    progress = 19,
    sendFailed = 20,
    replyTimedOut = 21,
    wrongDevice = 22,
    propertiesUnknown = 23,
    securityMismatch = 24,
    verificationFailed = 27,
    checksumError = 28,
    unsupported = 29,
    passwordRefused = 30,
    protectionTripped = 31,
    badDataLength = 32,
    badMacValue = 33,
    unknownResponse = 34
};
}

/** The port handle of a run that has no port open. */
constexpr int invalidBootloaderPort = -1;

/**
    Everything one run of the boot-loader host is told: which boot loader and
    device, which file, which port and which operation. Set it up with
    initBootloaderHostOptions; the run writes back the fields its description
    names (the communication type it assumed, the reset bit rate, the dropped
    operations, the port and file it opened).
*/
struct BootloaderHostOptions
{
    BootloaderHostCallback callback = nullptr;
    std::uint32_t bootLoaderType = 0; // 0 none, 1 binary protocol, 2 text protocol
    std::string deviceName;
    std::string hexFilePath;
    std::FILE* hexFileStream = nullptr;
    bool verbose = false;

    std::uint32_t commType = 0; // 8 is UART; 0 is taken as 8
    std::string portName;
    int portHandle = invalidBootloaderPort;
    std::uint32_t baudRate = 0;
    bool autoBaud = false;
    bool echoCheck = false;

    bool writeMainFlash = false;
    bool writeAuxFlash = false;
    bool writeEeprom = false;
    bool writeConfigs = false;
    bool readMainFlash = false;
    bool readAuxFlash = false;
    bool readEeprom = false;
    bool identifyOnly = false;

    std::uint8_t helloCommand = 0; // 0 means 0xC1
    bool skipEmptyPages = false;
    std::uint32_t bootLoaderPlacement = 0; // pages counted back from the end of its region; 0 unknown
    std::uint32_t bootLoaderSize = 0;      // pages; 0 unknown
    bool keepApplicationVector = false;
    bool keepResetVector = false;
    bool allowBootLoaderOverlap = false;
    bool addCrc = false;

    std::uint32_t helloTimeoutMs = 0;
    std::uint32_t helloIntervalMs = 0;
    std::uint32_t responseTimeoutMs = 0;
    std::uint32_t portSettleDelayMs = 0;
    std::uint32_t resetDelayMs = 0;
    std::string resetCommand;
    std::uint32_t resetBaudRate = 0; // 0 means baudRate
    bool resetByDtr = false;
    bool resetByRts = false;
    bool raiseDtr = false;
    bool raiseRts = false;
    std::string password;

    /**
        The binary protocol's properties of a boot loader this port's line
        has already said hello to, in an earlier run on the same handle (as
        event 5 told them): the run goes on in that conversation without a
        hello of its own, which a boot loader answers once. Null for a new
        conversation.
    */
    const bootloader::BootLoaderProperties* contactedBootLoader = nullptr;
};

/** Clears every field and then sets the defaults (hello time-out 3000 ms, hello interval 250 ms, ...). */
void initBootloaderHostOptions (BootloaderHostOptions* options);

namespace bootloader
{
constexpr std::uint8_t defaultHelloCommand = 0xC1;

/** Reports an event through the options' callback, when there is one. */
void emitEvent (BootloaderHostOptions& options, int event, int flag, void* data = nullptr);

/** Formats a log text and reports it as event 16. */
void logText (BootloaderHostOptions& options, const char* format, ...) __attribute__ ((format (printf, 2, 3)));

/** Reports a count (progress range or progress) as event 18 or 19. */
void emitCount (BootloaderHostOptions& options, int event, int flag, std::uint32_t count);
} // namespace bootloader
