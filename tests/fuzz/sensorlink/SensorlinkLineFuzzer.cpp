// Fuzz target for the line decoder of the sensor connection library: the
// input is split at its line feeds, as the receiver frames a stream, and each
// line (with its line feed) is tried against every message type's decoder and
// the command parser, then once more with its escapes removed, as the
// receiver decodes data lines. Whatever decodes must write a CSV row.

#include "sensorlink/command_message.h"
#include "sensorlink/data_messages/data_message.h"
#include "sensorlink/receiver.h"

#include <cstdlib>
#include <vector>

namespace
{
template <typename Record>
void tryType (std::span<const std::uint8_t> line)
{
    auto result = sensorlib::parseDataMessage<Record> (line);

    if (auto* record = std::get_if<Record> (&result))
    {
        const auto row = sensorlib::csvRowOf (*record);

        if (row.empty() || row.back() != '\n')
            std::abort();

        if constexpr (sensorlib::MessageTraits<Record>::isText)
            if (record->text_length > 255 || record->text[255] != 0)
                std::abort();
    }
}

void tryEveryType (std::span<const std::uint8_t> line)
{
    std::apply ([&] (auto... records) { (tryType<decltype (records)> (line), ...); }, sensorlib::DataMessageRecords {});
}

void tryLine (std::vector<std::uint8_t> line)
{
    tryEveryType (line);
    (void) sensorlib::parseCommandMessage (line);

    if (const auto n = sensorlib::removeEscapes (line.data(), line.size()))
    {
        if (*n > line.size() || *n == 0)
            std::abort();

        const std::span<const std::uint8_t> unescaped (line.data(), *n);
        tryEveryType (unescaped);
        (void) sensorlib::decodeDataLine (unescaped);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> line;

    for (std::size_t i = 0; i < size; ++i)
    {
        line.push_back (data[i]);

        if (data[i] == '\n')
        {
            tryLine (line);
            line.clear();
        }
    }

    line.push_back ('\n');
    tryLine (line);
    return 0;
}
