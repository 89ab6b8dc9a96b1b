/*
 * Supports the boot loader tests with an event recorder, a scratch folder and makers of Intel-HEX
 * text and test data. The host's C-style callback carries no pointer to a recorder, so recorders
 * are found through a table, shared behind a lock, that is keyed by the address of the options
 * they listen to. A recorder therefore has to be built on options that stay in place, and has to
 * live until the run using them has ended. For a run's input, patternBytes fills blocks, hexText
 * cuts them into records through hexRecord, and a temporary folder holds the result as a file.
 */
#include "BootloaderTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace bootloader_test
{
namespace
{
std::mutex recordersLock;
std::map<const BootloaderHostOptions*, HostRecorder*> recorders;
} // namespace

BootloaderHostOptions defaultOptions()
{
    BootloaderHostOptions options;
    initBootloaderHostOptions (&options);
    return options;
}

HostRecorder::HostRecorder (BootloaderHostOptions& o) : options (o)
{
    const std::lock_guard<std::mutex> l (recordersLock);
    recorders[&options] = this;
    options.callback = &HostRecorder::callback;
}

HostRecorder::~HostRecorder()
{
    // Takes the entry out but leaves options.callback set: an event that comes later finds no
    // entry and is dropped.
    const std::lock_guard<std::mutex> l (recordersLock);
    recorders.erase (&options);
}

void HostRecorder::callback (BootloaderHostOptions* options, int event, int flag, void* data)
{
    HostRecorder* recorder = nullptr;

    {
        // The lock covers the lookup alone; the recorder's own lists are filled outside it.
        const std::lock_guard<std::mutex> l (recordersLock);
        const auto found = recorders.find (options);
        recorder = found != recorders.end() ? found->second : nullptr;
    }

    if (recorder == nullptr)
        return;

    recorder->events.push_back ({ event, flag });

    // Event 16 carries text ending in a zero byte. The joined log finds text that spans several
    // events; logTexts keeps the pieces apart.
    if (event == 16 && data != nullptr)
    {
        recorder->log += static_cast<const char*> (data);
        recorder->logTexts.emplace_back (static_cast<const char*> (data));
    }

    // Events 18 and 19 point at a 32-bit count, which is copied here.
    if ((event == 18 || event == 19) && data != nullptr)
        (event == 18 ? recorder->ranges : recorder->progress).push_back (*static_cast<const std::uint32_t*> (data));
}

std::vector<int> HostRecorder::milestones() const
{
    std::vector<int> codes;

    for (auto& e : events)
        if (e.code < 16 || e.code > 19)
            codes.push_back (e.code);

    return codes;
}

int HostRecorder::countLogged (const std::string& text) const
{
    int count = 0;

    // Moves on by one character, not by the length of the text, so overlapping matches count: "aa"
    // is found twice in "aaa".
    for (auto position = log.find (text); position != std::string::npos; position = log.find (text, position + 1))
        ++count;

    return count;
}

TemporaryDirectory::TemporaryDirectory()
{
    auto pattern = (std::filesystem::temp_directory_path() / "korvel-bootloader-XXXXXX").string();

    // mkdtemp writes the name it chose over the X's in pattern. On failure path stays empty, which
    // tells the destructor that there is nothing to delete.
    if (mkdtemp (pattern.data()) != nullptr)
        path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;

    // The overload with an error code keeps a failed deletion from throwing out of the destructor.
    if (! path.empty())
        std::filesystem::remove_all (path, ignored);
}

std::filesystem::path TemporaryDirectory::write (const std::string& name, const std::string& content) const
{
    const auto file = path / name;
    std::ofstream (file, std::ios::binary) << content;
    return file;
}

std::string readFile (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::stringstream s;
    // A file that can't be opened gives an empty string, not an error.
    s << in.rdbuf();
    return s.str();
}

std::string hexRecord (std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data)
{
    std::string line = ":";
    char digits[8];
    unsigned sum = (unsigned) data.size() + (address >> 8) + (address & 0xFF) + type;
    std::snprintf (digits, sizeof (digits), "%02X", (unsigned) data.size());
    line += digits;
    std::snprintf (digits, sizeof (digits), "%04X", (unsigned) address);
    line += digits;
    std::snprintf (digits, sizeof (digits), "%02X", (unsigned) type);
    line += digits;

    for (auto b : data)
    {
        std::snprintf (digits, sizeof (digits), "%02X", (unsigned) b);
        line += digits;
        sum += b;
    }

    // The checksum brings the sum of all the record's bytes to 0 modulo 256. Type 4 at address 0
    // with data 1D 00 sums to 0x23, so DD ends the line ":020000041D00DD". The outer mask turns
    // 0x100 into 00 when the sum is already 0.
    std::snprintf (digits, sizeof (digits), "%02X", (unsigned) ((0x100 - (sum & 0xFF)) & 0xFF));
    return line + digits + "\r\n";
}

std::string hexText (const std::map<std::uint32_t, std::vector<std::uint8_t>>& blocks, std::size_t perLine)
{
    std::string text;
    // No upper half equals -1, so the first data record gets an address record before it even when
    // its upper half is 0.
    long upper = -1;

    for (auto& [start, bytes] : blocks)
    {
        for (std::size_t i = 0; i < bytes.size(); i += perLine)
        {
            const auto address = start + (std::uint32_t) i;

            if ((long) (address >> 16) != upper)
            {
                upper = address >> 16;
                text += hexRecord (4, 0, { (std::uint8_t) (upper >> 8), (std::uint8_t) upper });
            }

            const auto end = std::min (bytes.size(), i + perLine);
            text += hexRecord (0, (std::uint16_t) address,
                               std::vector<std::uint8_t> (bytes.begin() + (long) i, bytes.begin() + (long) end));
        }
    }

    return text + ":00000001FF\r\n";
}

std::vector<std::uint8_t> patternBytes (std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes (count);
    // Unsigned arithmetic wraps, so a seed gives the same bytes on every run. Seed 0 starts at
    // state 1, and its first byte is 8.
    auto state = seed * 2654435761u + 1;

    for (auto& b : bytes)
    {
        state = state * 1103515245u + 12345u;
        // Takes the higher bits because the low bits of such a generator repeat after few steps.
        // The remainder lies in 0 to 254, so a written byte can't pass for erased flash.
        b = (std::uint8_t) ((state >> 16) % 255); // never 0xFF
    }

    return bytes;
}
} // namespace bootloader_test
