// Fuzz target for the line decoder of the sensor connection library: the input
// is one line (a line feed is added at its end), tried against every message
// type's decoder, the escape remover and the command parser; whatever decodes
// must write a CSV row.

#include "command_message.h"
#include "data_messages/data_message.h"
#include "receiver.h"

#include <cstdlib>
#include <vector>

namespace
{
template <typename Record>
void tryType (const std::vector<std::uint8_t>& line)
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> line (data, data + size);
    line.push_back ('\n');

    std::apply ([&] (auto... records) { (tryType<decltype (records)> (line), ...); }, sensorlib::DataMessageRecords {});
    (void) sensorlib::parseCommandMessage (line);

    auto unescaped = line;

    if (const auto n = sensorlib::removeEscapes (unescaped.data(), unescaped.size()))
    {
        if (*n > line.size())
            std::abort();

        (void) sensorlib::decodeDataLine (std::span<const std::uint8_t> (unescaped.data(), *n));
    }

    return 0;
}
