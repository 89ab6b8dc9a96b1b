#include "service/firmware/FirmwareUpdateSequence.h"

#include "devices/sensormodule/SensorModuleConnection.h"
#include "devices/sensormodule/SensorModuleScanning.h"
#include "platform/FileSystemReads.h"
#include "service/bootloader/BootloaderHost.h"
#include "service/bootloader/FlashImage.h"
#include "service/bootloader/HexFile.h"
#include "service/firmware/BootloaderConversation.h"
#include "service/firmware/FirmwareUpdatePause.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// The glove's wrist controller and how its boot loader is reached.
constexpr const char* deviceName = "PIC32MZ0512EFE064";
constexpr std::uint32_t binaryProtocol = 1, uart = 8, baudRate = 115200;

// After the command the glove restarts, and its boot loader needs a moment before it answers on a port.
constexpr int bootloaderModeWaitMs = 5000;

bool contains (const std::string& name, const char* word)
{
    return juce::String::fromUTF8 (name.c_str()).containsIgnoreCase (word);
}

// The host raises one event for several refusals of its own; the log text before it tells which. These stand for
// them beside the host's event codes.
enum HostRefusal : int
{
    expectsEncrypted = 1001,
    expectsUnencrypted,
    expectsSigned,
    overwritesBootLoader
};

/** The refusal the host's log text names, or 0. */
int refusalNamedBy (const juce::String& logText)
{
    const struct
    {
        const char* text;
        int refusal;
    } refusals[] = {
        { "The boot loader expects encrypted data, aborting", expectsEncrypted },
        { "The boot loader expects unencrypted data, aborting", expectsUnencrypted },
        { "The boot loader expects signed data (MAC values), aborting", expectsSigned },
        { "The hex file contains data that would overwrite the boot loader, aborting", overwritesBootLoader },
    };

    for (const auto& r : refusals)
        if (logText.startsWith (r.text))
            return r.refusal;

    return 0;
}

/** What one upload told through the host's events: how far it came, and what stopped it. */
struct UploadAttempt
{
    bool answered = false, contacted = false, writing = false;
    int cause = 0;   // the first event that names a failure
    int refusal = 0; // the host's refusal its last log text named
    std::uint32_t pagesToWrite = 0, pagesWritten = 0;
    bool heardHello = false;
    bootloader::BootLoaderProperties told; // in its hello, once heard
};

/**
    Whether a failed upload left the boot loader waiting for the next packet,
    where another image can be written: a refusal does, of the host or the
    boot loader; a packet lost on the way leaves the line out of step.
*/
bool leavesBootLoaderListening (const UploadAttempt& attempt)
{
    const auto cause = attempt.cause;
    return cause != 0 && cause != BootloaderEvent::sendFailed && cause != BootloaderEvent::replyTimedOut &&
           cause != BootloaderEvent::unknownResponse;
}

/** The options of one upload, with what its events told kept beside them. */
struct AttemptOptions : BootloaderHostOptions
{
    UploadAttempt attempt;
};

void recordEvent (BootloaderHostOptions* options, int event, int flag, void* data)
{
    auto& attempt = static_cast<AttemptOptions&> (*options).attempt;

    // The progress events carry a count; the others carry text or nothing.
    const auto count = [data] { return data != nullptr ? *static_cast<const std::uint32_t*> (data) : 0u; };

    switch (event)
    {
        case BootloaderEvent::logText:
            // A boot loader that names its version has answered, even when its answer does not do for the update.
            if (data != nullptr)
            {
                const juce::String text (static_cast<const char*> (data));

                if (text.startsWith ("Found boot loader version"))
                    attempt.answered = true;

                attempt.refusal = refusalNamedBy (text);
            }
            break;
        case BootloaderEvent::propertiesAccepted:
            if (data != nullptr)
            {
                attempt.told = *static_cast<const bootloader::BootLoaderProperties*> (data);
                attempt.heardHello = true;
            }
            break;
        case BootloaderEvent::bootLoaderContacted: attempt.contacted = flag != 0; break;
        case BootloaderEvent::progressRange:
            if (attempt.contacted)
            {
                attempt.writing = true;
                attempt.pagesToWrite = count();
            }
            break;
        case BootloaderEvent::progress:
            if (attempt.writing)
                attempt.pagesWritten = count();
            break;
        case BootloaderEvent::sendFailed:
        case BootloaderEvent::replyTimedOut:
        case BootloaderEvent::wrongDevice:
        case BootloaderEvent::propertiesUnknown:
        case BootloaderEvent::securityMismatch:
        case BootloaderEvent::verificationFailed:
        case BootloaderEvent::checksumError:
        case BootloaderEvent::unsupported:
        case BootloaderEvent::passwordRefused:
        case BootloaderEvent::protectionTripped:
        case BootloaderEvent::badDataLength:
        case BootloaderEvent::unknownResponse:
            if (attempt.cause == 0)
                attempt.cause =
                    event == BootloaderEvent::securityMismatch && attempt.refusal != 0 ? attempt.refusal : event;
            break;
        default: break;
    }
}

/** Why an upload on a port whose boot loader answered failed, in a performer's words. */
juce::String describeFailure (const std::string& portName, const UploadAttempt& attempt)
{
    const auto port = juce::String::fromUTF8 (portName.c_str());

    if (! attempt.contacted)
        return "the glove's boot loader on " + port + " did not answer as the update needs";

    switch (attempt.cause)
    {
        case BootloaderEvent::wrongDevice: return "the boot loader on " + port + " is not a glove's";
        case BootloaderEvent::propertiesUnknown:
            return "the glove's boot loader on " + port + " does not say where it lies in the glove's memory";
        case BootloaderEvent::securityMismatch:
            return "the glove's boot loader on " + port + " takes only a signed or encrypted image";
        case expectsEncrypted: return "the glove's boot loader on " + port + " takes only an encrypted image";
        case expectsUnencrypted: return "the glove's boot loader on " + port + " takes only an unencrypted image";
        case expectsSigned: return "the glove's boot loader on " + port + " takes only a signed image";
        case overwritesBootLoader:
            return "the image would overwrite the glove's boot loader on " + port + ", so none of it was written";
        case BootloaderEvent::passwordRefused: return "the glove's boot loader on " + port + " asks for a password";
        case BootloaderEvent::protectionTripped:
            return "the image would overwrite the glove's boot loader, which refused it";
        case BootloaderEvent::verificationFailed:
            return "the glove's memory did not keep what was written to it on " + port;
        case BootloaderEvent::checksumError: return "the data sent to the glove on " + port + " kept arriving damaged";
        default: break;
    }

    if (attempt.writing)
        return "the glove stopped answering on " + port + " after " + juce::String (attempt.pagesWritten) + " of " +
               juce::String (attempt.pagesToWrite) + " pages. Open the update again to finish it";

    return "the glove's boot loader on " + port + " refused the image";
}

/** The failure's sentence: why the last upload that reached a boot loader failed, or that none did. */
juce::String failureText (const std::vector<std::string>& tried, const std::string& reachedPort,
                          const UploadAttempt& reached)
{
    if (! reachedPort.empty())
        return "Firmware update failed: " + describeFailure (reachedPort, reached) + ".";

    if (tried.empty())
        return "Firmware update failed: no serial port to reach the glove on.";

    return "Firmware update failed: no glove's boot loader answered on " +
           (tried.size() == 1 ? juce::String::fromUTF8 (tried.front().c_str()) : juce::String ("any serial port")) +
           ".";
}

/** The options of a quiet read of a hex file, with the first complaint the host's reader logged. */
struct ReadOptions : BootloaderHostOptions
{
    juce::String complaint;
};

void recordComplaint (BootloaderHostOptions* options, int event, int, void* data)
{
    auto& read = static_cast<ReadOptions&> (*options);

    if (event == BootloaderEvent::logText && data != nullptr && read.complaint.isEmpty())
    {
        const juce::String text (static_cast<const char*> (data));

        if (text.contains ("aborting") || text.startsWith ("failed to open"))
            read.complaint = text;
    }
}

/** What the host's reader complained of, in words a performer can act on. */
juce::String describeComplaint (const juce::String& complaint)
{
    // "... in line 7: ..." or "... on line 7: ...".
    const auto marker = complaint.contains (" in line ") ? " in line " : " on line ";
    const auto number = complaint.fromFirstOccurrenceOf (marker, false, false).getIntValue();
    const auto line = "line " + juce::String (number);

    if (complaint.startsWith ("Unknown start code"))
    {
        // The host names the line's first character; a line end there is an empty line.
        const auto first = complaint.fromFirstOccurrenceOf (": ", false, false);

        if (number == 1)
            return "it is not an Intel-HEX file";

        return first.isEmpty() || first[0] == '\r' || first[0] == '\n' ? line + " is empty"
                                                                       : line + " does not begin with \":\"";
    }

    if (complaint.startsWith ("Invalid character"))
        return line + " holds a character that is no hexadecimal digit";

    if (complaint.startsWith ("Invalid line length"))
        return line + " is longer or shorter than its byte count says";

    if (complaint.startsWith ("Wrong checksum"))
        return line + " does not match its checksum";

    return "it could not be read";
}

/** One upload of the image, on a port by name or in a conversation begun before; true once written. */
bool upload (AttemptOptions& options, const juce::MemoryBlock& image)
{
    const std::unique_ptr<std::FILE, decltype (&std::fclose)> stream (
        ::fmemopen (const_cast<void*> (image.getData()), image.getSize(), "rb"), &std::fclose);

    if (stream == nullptr)
        return false;

    options.hexFileStream = stream.get();
    options.callback = &recordEvent;
    return runBootloaderHost (&options) == 0;
}

/** Why the bytes are no image the glove can take, as whyNotUsable says it; empty when they are one. */
juce::String whyNotAnImage (const juce::MemoryBlock& bytes)
{
    const auto table = bootloader::buildDeviceTable();
    const auto* device = bootloader::findDevice (table, deviceName);

    if (device == nullptr)
        return "the glove's controller is unknown";

    // An empty block may have no data at all: its stream is over at once all the same.
    char none = 0;
    const std::unique_ptr<std::FILE, decltype (&std::fclose)> stream (
        ::fmemopen (bytes.isEmpty() ? &none : const_cast<void*> (bytes.getData()), bytes.getSize(), "rb"),
        &std::fclose);

    if (stream == nullptr)
        return "there is not enough memory to read it";

    // The host's own reader, quietly: the same bytes fail here exactly where a run would fail on them.
    ReadOptions options;
    static_cast<BootloaderHostOptions&> (options) = FirmwareUpdateSequence::bootloaderOptions ({});
    options.hexFileStream = stream.get();
    options.callback = &recordComplaint;
    bootloader::FlashImage image;

    if (! bootloader::allocateImage (options, image, bootloader::deriveGeometry (*device)))
        return "there is not enough memory to read it";

    if (bootloader::parseHexFile (options, image) != 0)
        return describeComplaint (options.complaint);

    if (image.regions.empty() || image.regions.front().usedPages == 0)
        return "it holds no data for the glove's program memory";

    return {};
}

/** The image the pass writes, read once before anything is touched; empty, and why, when it cannot be flashed. */
juce::MemoryBlock readImage (const juce::String& hexPath, juce::String& whyNot)
{
    whyNot = FirmwareUpdateSequence::whyNoFileAt (hexPath);

    if (whyNot.isNotEmpty())
        return {};

    // Read here, through the checks of outside files: the host's reader would open the path again after the look,
    // and wait on what became a named pipe meanwhile for good.
    auto read = FileSystemReads::readWholeFile (hexPath.toStdString());
    whyNot = read.wasRead() ? whyNotAnImage (read.bytes) : read.refusal;
    return whyNot.isEmpty() ? std::move (read.bytes) : juce::MemoryBlock();
}
} // namespace

BootloaderHostOptions FirmwareUpdateSequence::bootloaderOptions (const std::string& portName)
{
    BootloaderHostOptions options;
    initBootloaderHostOptions (&options);
    options.bootLoaderType = binaryProtocol;
    options.deviceName = deviceName;
    options.commType = uart;
    options.portName = portName;
    options.baudRate = baudRate;
    options.writeMainFlash = true;
    return options;
}

bool FirmwareUpdateSequence::isUsableFirmwareFile (const juce::String& hexPath)
{
    return whyNotUsable (hexPath).isEmpty();
}

juce::String FirmwareUpdateSequence::whyNoFileAt (const juce::String& hexPath)
{
    if (hexPath.isEmpty())
        return "no file was chosen";

    if (! juce::File::isAbsolutePath (hexPath))
        return "there is no file at that path";

    return FileSystemReads::lookAt (hexPath.toStdString()).refusal;
}

juce::String FirmwareUpdateSequence::whyNotUsable (const juce::String& hexPath)
{
    juce::String whyNot;
    readImage (hexPath, whyNot);
    return whyNot;
}

juce::String FirmwareUpdateSequence::describeNotValid (const juce::String& whyNot)
{
    return "Firmware update file was not valid: " + whyNot + ".";
}

std::vector<std::string> FirmwareUpdateSequence::orderPortNames (std::vector<std::string> names)
{
    std::stable_partition (names.begin(), names.end(), [] (const std::string& name) { return contains (name, "usb"); });
    return names;
}

void FirmwareUpdateSequence::run (const std::shared_ptr<sensorlink::ConnectionConfig>& config,
                                  const juce::String& hexPath, Reporter& reporter)
{
    // Read once, before the glove is touched: the wizard deletes its copy of the
    // image when it closes, which may happen while this pass still tries ports.
    // An image that cannot be flashed must not even switch the glove into its boot loader.
    juce::String whyNot;
    const auto image = readImage (hexPath, whyNot);

    if (image.isEmpty())
    {
        reporter.failed (describeNotValid (whyNot));
        return;
    }

    reporter.updateProgress ("Opening Connection", false);

    // Freed at the end of the pass, after the ports have been tried.
    std::unique_ptr<sensorlink::SensorModuleConnection> connection;

    if (config != nullptr)
        connection = std::make_unique<sensorlink::SensorModuleConnection> (*config);

    if (connection == nullptr || connection->open() != 0)
    {
        reporter.failed ("Unable to open connection.");
        return;
    }

    reporter.updateProgress ("Sending Bootloader Command", false);

    // Any answer confirms it, whatever it says: the glove heard the command.
    if (! connection->sendCommand ("{\"bootloader\":null}").has_value())
    {
        reporter.failed ("Unable to confirm bootloader command.");
        return;
    }

    // The port is the boot loader's from now on.
    connection->close();
    reporter.updateProgress ("Waiting For Bootloader Mode", false);
    FirmwareUpdatePause::get().pause (bootloaderModeWaitMs);

    std::vector<std::string> tried;
    std::string reachedPort;
    UploadAttempt reached;
    std::shared_ptr<BootloaderConversation> waiting;

    for (const auto& name : orderPortNames (sensorlink::PortScanner::getPortNames()))
    {
        if (contains (name, "bluetooth"))
            continue;

        reporter.updateProgress ("Attempting Upload on " + juce::String::fromUTF8 (name.c_str()), false);
        tried.push_back (name);
        AttemptOptions options;
        static_cast<BootloaderHostOptions&> (options) = bootloaderOptions ({});

        // The port is opened here, not by the host: a boot loader that refuses the image goes on listening in this
        // conversation, where another try can write another image (it answers no second hello).
        const std::shared_ptr<BootloaderConversation> conversation =
            BootloaderConversation::openPort (name, options.baudRate);

        if (conversation == nullptr)
            continue;

        options.portHandle = conversation->getHandle();

        if (upload (options, image))
        {
            reporter.updateProgress ("Update Complete", true);
            reporter.succeeded();
            return;
        }

        // The glove's own boot loader tells why; ports where none answered say only that.
        if (options.attempt.answered && reachedPort.empty())
        {
            reachedPort = name;
            reached = options.attempt;

            if (options.attempt.heardHello && options.attempt.cause != BootloaderEvent::wrongDevice &&
                leavesBootLoaderListening (options.attempt))
            {
                conversation->heardHello (options.attempt.told);
                waiting = conversation;
            }
        }
    }

    if (waiting != nullptr)
        reporter.leftWaiting (waiting);

    reporter.failed (failureText (tried, reachedPort, reached));
}

void FirmwareUpdateSequence::runInConversation (const std::shared_ptr<BootloaderConversation>& conversation,
                                                const juce::String& hexPath, Reporter& reporter)
{
    juce::String whyNot;
    const auto image = readImage (hexPath, whyNot);

    if (image.isEmpty())
    {
        reporter.failed (describeNotValid (whyNot));
        return;
    }

    if (conversation == nullptr)
    {
        reporter.failed ("Could not read connection info");
        return;
    }

    const auto& name = conversation->getPortName();
    reporter.updateProgress ("Attempting Upload on " + juce::String::fromUTF8 (name.c_str()), false);

    AttemptOptions options;
    static_cast<BootloaderHostOptions&> (options) = bootloaderOptions ({});
    options.portHandle = conversation->getHandle();
    options.contactedBootLoader = &conversation->getProperties();

    if (upload (options, image))
    {
        conversation->stopListening();
        reporter.updateProgress ("Update Complete", true);
        reporter.succeeded();
        return;
    }

    if (! leavesBootLoaderListening (options.attempt))
        conversation->stopListening();

    reporter.failed (failureText ({ name }, name, options.attempt));
}
