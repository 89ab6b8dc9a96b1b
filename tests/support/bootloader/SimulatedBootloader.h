#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/** What the simulated boot loader is and how it answers; the defaults play a PIC32MZ0512EFE064 (id 843). */
struct SimulatedBootloaderSettings
{
    enum class Protocol
    {
        binary,
        text
    };

    Protocol protocol = Protocol::binary;

    std::uint16_t deviceId = 843;
    int versionMajor = 1, versionMinor = 2, versionPatch = 3;

    // The controller's flash: program flash and boot flash, page and row sizes in bytes, the write-row data unit.
    std::uint32_t mainStart = 0x1D000000, mainSize = 0x80000;
    std::uint32_t bootStart = 0x1FC00000, bootSize = 0x14000;
    std::uint32_t pageBytes = 16384, rowBytes = 2048, rowUnit = 16;

    bool expectsEncryptedData = false;
    bool expectsMacValues = false;

    // The hello reply: with an extended byte (region, placement and size), or the three bytes alone.
    bool extendedByte = true;
    bool reportsPlacement = true;
    bool firmwareError = false;
    int region = 0;
    std::uint16_t placement = 2, size = 2; // pages back from the region's end, pages

    std::uint8_t helloCommand = 0xC1;
    std::string password; // when set, nothing is erased or written before it came
    bool echo = false;    // the line echoes every byte the host sends

    // Hellos between the hello's answer and the first packet are dropped. On a line in real time a busy machine can
    // hold the answer back past the host's next hello, which a boot loader that answers at once never gets.
    bool dropsHellosBeforeFirstPacket = false;

    std::string textVersion = "2.1";
};

/** The settings as a boot loader on a line in real time (a pseudo-terminal) takes them. */
inline SimulatedBootloaderSettings onRealTimeLine (SimulatedBootloaderSettings settings)
{
    settings.dropsHellosBeforeFirstPacket = true;
    return settings;
}

/**
    A PIC32 serial boot loader in software, byte in, bytes out: the binary
    protocol (auto-baud, hello, erase, write and read rows, password, IV
    counter) over a flash model that erases to 0xFF and programs by clearing
    bits, or the text protocol ("hi", "ok"). Faults are injected for the next
    answers. Not thread-safe: whoever runs it on a line keeps it to one thread.
*/
class SimulatedBootloader
{
public:
    explicit SimulatedBootloader (SimulatedBootloaderSettings settings = {});

    /** Takes bytes from the host and returns what the boot loader sends back. */
    std::vector<std::uint8_t> receive (const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t> receive (const std::vector<std::uint8_t>& bytes)
    {
        return receive (bytes.data(), bytes.size());
    }

    // Faults, each for what comes next.
    /** Status bytes answering the next packets in place of their own ('N', 'V', 'U', ...), the command left undone. */
    void injectStatuses (const std::string& statuses);
    /** A 'D' report with these bytes before the next status byte. */
    void injectDebugReport (const std::vector<std::uint8_t>& bytes);
    /** Zero bytes before the hello reply. */
    void setZeroBytesBeforeHello (int count) { zeroBytesBeforeHello = count; }
    /** The hello reply as given, in place of the one the settings make. */
    void replaceHelloReply (const std::vector<std::uint8_t>& bytes) { helloReplyOverride = bytes; }
    /** The next read-row reply stops after this many bytes, with no status. */
    void cutNextReadReply (std::size_t bytes) { cutReadReply = (long) bytes; }
    /** Answers nothing at all (echo aside) while set. */
    void setSilent (bool shouldBeSilent) { silent = shouldBeSilent; }
    /** Once this many rows have been written, takes nothing more, as a glove whose cable was pulled half way. */
    void stopAfterRows (int rows) { stopAfterWrittenRows = rows; }
    /** Starts afresh, as the glove switched off and on again: waiting for a hello, its flash as it was. */
    void restart();
    /** Text protocol: debug lines sent before every answer. */
    void setDebugLinesBeforeAnswers (const std::vector<std::string>& lines) { debugLines = lines; }
    /** Text protocol: answers sent in place of the next answers (each without its line end). */
    void injectTextAnswers (const std::vector<std::string>& answers);

    // What happened.
    struct Packet
    {
        std::uint32_t address; // as sent: 24 bits
        std::uint8_t command;
        std::uint8_t count;
        std::size_t dataBytes;
        char status;
    };

    const SimulatedBootloaderSettings& getSettings() const noexcept { return settings; }
    const std::vector<std::uint8_t>& getMainFlash() const noexcept { return mainFlash; }
    const std::vector<std::uint8_t>& getBootFlash() const noexcept { return bootFlash; }
    std::vector<std::uint8_t>& getMainFlash() noexcept { return mainFlash; }
    const std::vector<Packet>& getPackets() const noexcept { return packets; }
    const std::vector<std::string>& getTextLines() const noexcept { return textLines; }
    int getHellosAnswered() const noexcept { return hellosAnswered; }
    int getErasedPages() const noexcept { return erasedPages; }
    int getWrittenRows() const noexcept { return writtenRows; }
    std::uint8_t getIvCounter() const noexcept { return ivCounter; }

    /** The hello reply the settings make. */
    std::vector<std::uint8_t> makeHelloReply() const;

private:
    void receiveBinary (std::uint8_t byte, std::vector<std::uint8_t>& out);
    void receiveText (std::uint8_t byte, std::vector<std::uint8_t>& out);
    std::size_t packetDataBytes() const;
    void handlePacket (std::vector<std::uint8_t>& out);
    char perform (std::uint8_t command, std::uint32_t address, const std::uint8_t* data, std::size_t size,
                  std::vector<std::uint8_t>& reply);
    /** The flash buffer and offset of a 24-bit address; nullptr when it lies in neither region. */
    std::vector<std::uint8_t>* locate (std::uint32_t address, std::uint32_t& offset, int& regionIndex);
    bool isBootLoaderPage (int regionIndex, std::uint32_t offset) const;
    void sendLine (const std::string& line, std::vector<std::uint8_t>& out);

    SimulatedBootloaderSettings settings;
    std::vector<std::uint8_t> mainFlash, bootFlash;

    bool helloDone = false, packetSinceHello = false;
    std::vector<std::uint8_t> pending;
    std::deque<char> injectedStatuses;
    std::vector<std::uint8_t> debugReport;
    int zeroBytesBeforeHello = 0;
    std::vector<std::uint8_t> helloReplyOverride;
    long cutReadReply = -1;
    bool silent = false;
    int stopAfterWrittenRows = -1;
    bool passwordAccepted = false;
    std::uint8_t ivCounter = 0;

    std::string textLine;
    std::vector<std::string> debugLines;
    std::deque<std::string> injectedAnswers;
    bool textHelloDone = false;

    std::vector<Packet> packets;
    std::vector<std::string> textLines;
    int hellosAnswered = 0, erasedPages = 0, writtenRows = 0;
};
