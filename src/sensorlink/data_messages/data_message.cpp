/*
 * Builds the pieces of CSV rows and answers lookups of CSV file names and headings. Rows are
 * assembled by csvRowOf, which calls the append functions here, while the lookup tables are
 * generated at compile time from DataMessageRecords.
 */
#include "sensorlink/data_messages/data_message.h"

#include <array>
#include <charconv>

namespace sensorlib
{
std::string csvTimestamp (std::uint64_t timestamp) { return std::to_string (timestamp); }

// The comma goes in before the conversion is checked, so a failed conversion leaves an empty cell
// and later columns stay aligned.
void appendCsvFloat (std::string& row, float value)
{
    // to_chars is locale-free: the decimal point is a dot whatever the host program set.
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 6);
    row += ',';

    if (result.ec == std::errc())
        row.append (buffer, result.ptr);
}

void appendCsvText (std::string& row, const char* text, std::uint64_t length)
{
    const auto n = std::min<std::uint64_t> (length, 255);

    for (std::uint64_t i = 0; i < n; ++i)
    {
        // The unsigned cast keeps bytes from 0x80 up from turning negative. Each byte is judged
        // alone, so a two-byte UTF-8 character becomes two spaces.
        const auto c = static_cast<unsigned char> (text[i]);
        row += (c >= 0x20 && c <= 0x7E) ? static_cast<char> (c) : ' ';
    }
}

namespace
{
template <typename Tuple, std::size_t... I>
constexpr auto fileNamesOf (std::index_sequence<I...>)
{
    return std::array<const char*, sizeof...(I)> { MessageTraits<std::tuple_element_t<I, Tuple>>::csvFileName... };
}

template <typename Tuple, std::size_t... I>
constexpr auto headingsOf (std::index_sequence<I...>)
{
    return std::array<const char*, sizeof...(I)> { MessageTraits<std::tuple_element_t<I, Tuple>>::csvHeadings... };
}

// Both tables expand over the same indices, so entry i of each belongs to the same record type.
constexpr auto indices = std::make_index_sequence<std::tuple_size_v<DataMessageRecords>>();
constexpr auto fileNames = fileNamesOf<DataMessageRecords> (indices);
constexpr auto headings = headingsOf<DataMessageRecords> (indices);
} // namespace

std::span<const char* const> csvFileNames() noexcept { return fileNames; }

const char* csvHeadingsFor (std::string_view fileName) noexcept
{
    for (std::size_t i = 0; i < fileNames.size(); ++i)
        if (fileName == fileNames[i])
            return headings[i];

    return nullptr;
}
} // namespace sensorlib
