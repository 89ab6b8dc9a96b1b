#pragma once

#include "service/bootloader/BootloaderHostOptions.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bootloader_test
{
/** An options record with its defaults set. */
BootloaderHostOptions defaultOptions();

/** What a run told through its callback: every event with its flag, the log, and the counts of events 18 and 19. */
class HostRecorder
{
public:
    struct Event
    {
        int code;
        int flag;
    };

    /** Sets the options' callback to this recorder (until the recorder goes). */
    explicit HostRecorder (BootloaderHostOptions& options);
    ~HostRecorder();

    std::vector<Event> events;
    std::string log;
    std::vector<std::string> logTexts;
    std::vector<std::uint32_t> ranges, progress;

    /** The event codes, without the log texts (16), debug data (17) and progress (18 and 19). */
    std::vector<int> milestones() const;
    bool logged (const std::string& text) const { return log.find (text) != std::string::npos; }
    int countLogged (const std::string& text) const;

private:
    static void callback (BootloaderHostOptions* options, int event, int flag, void* data);
    BootloaderHostOptions& options;
};

/** A fresh folder under the system's temporary folder, deleted with what it holds. */
class TemporaryDirectory
{
public:
    TemporaryDirectory();
    ~TemporaryDirectory();

    std::filesystem::path file (const std::string& name) const { return path / name; }
    std::filesystem::path write (const std::string& name, const std::string& content) const;

private:
    std::filesystem::path path;
};

std::string readFile (const std::filesystem::path& file);

/** One Intel-HEX record line with CR LF, written from the standard: count, address, type, data, checksum. */
std::string hexRecord (std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data);

/**
    An Intel-HEX text holding these blocks of bytes at their absolute
    addresses: an extended linear address record wherever the upper 16 bits
    change, data records of at most `perLine` bytes, and the end-of-file record.
*/
std::string hexText (const std::map<std::uint32_t, std::vector<std::uint8_t>>& blocks, std::size_t perLine = 16);

/** Bytes that differ from one another and from 0xFF, seeded so that each block is told apart. */
std::vector<std::uint8_t> patternBytes (std::size_t count, std::uint32_t seed);
} // namespace bootloader_test
