/*
 * Runs the CSV command-line tool as a separate process on capture files written to a temporary
 * folder, then compares its exit status, printed summary and CSV files with exact expected text.
 * Each test builds its own folder and shell command, so the tests share no state. The single
 * quotes and /dev/null assume a POSIX shell.
 */
#include "TemporaryFolder.h"
#include "sensorlink/data_messages/data_message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using sensorlink_test::TemporaryFolder;

namespace
{
// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison. Binary mode keeps line endings exact.
std::string readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST (CsvTool, WritesTheFifteenFilesFromACapture)
{
    // The inner scope closes the stream, flushing the capture to disk before the tool reads it.
    TemporaryFolder folder;
    {
        std::ofstream capture (folder / "capture.bin", std::ios::binary);
        capture << "B,5,50,3.7,1\r\n"
                << "N,6,a\tb\n"
                << "garbage\n"
                << "I,7,1,2,3,4,5,6\n";
        // The timestamp is eight little-endian bytes (8), then the float bytes 00 00 A0 41 form
        // 0x41A00000, which is 20.0, and 0x0A ends the message.
        const unsigned char binaryTemperature[] = { 0xD4, 8, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xA0, 0x41, 0x0A };
        capture.write (reinterpret_cast<const char*> (binaryTemperature), sizeof (binaryTemperature));
        capture << "{\"ping\":null}\n";
    }

    const auto command = std::string (SENSORLINK_CSV_TOOL) + " '" + (folder / "capture.bin").string() + "' '" +
                         (folder / "out").string() + "' > '" + (folder / "summary.txt").string() + "'";
    ASSERT_EQ (std::system (command.c_str()), 0);
    EXPECT_EQ (readFile (folder / "summary.txt"), "4 messages written, 1 lines could not be decoded\n");

    for (const char* name : sensorlib::csvFileNames())
    {
        const auto content = readFile (folder / "out" / name);
        // Searching backwards from position 0 can match only at the start, making this a prefix
        // test.
        ASSERT_EQ (content.rfind (sensorlib::csvHeadingsFor (name), 0), 0u) << name;
    }

    EXPECT_EQ (readFile (folder / "out" / "Battery.csv"),
               "Timestamp (us),Percentage (%),Voltage (V),Charging Status\n5,50.000000,3.700000,1.000000\n");
    EXPECT_EQ (readFile (folder / "out" / "Notification.csv"), "Timestamp (us),String\n6,a b\n");
    EXPECT_EQ (readFile (folder / "out" / "Temperature.csv"), "Timestamp (us),Temperature (degC)\n8,20.000000\n");
    EXPECT_EQ (readFile (folder / "out" / "Inertial.csv"),
               std::string (sensorlib::csvHeadingsFor ("Inertial.csv")) +
                   "7,1.000000,2.000000,3.000000,4.000000,5.000000,6.000000\n");
    // No quaternion was captured, yet the file must still exist with its heading row.
    EXPECT_EQ (readFile (folder / "out" / "Quaternion.csv"), "Timestamp (us),W,X,Y,Z\n");
}

TEST (CsvTool, TextBytesOutsidePrintableAsciiBecomeSpaces)
{
    TemporaryFolder folder;
    {
        // A binary notification whose text holds bytes either side of the printable range, and a line feed
        // that came escaped.
        const unsigned char notification[] = { 0xCE, 9,    0,   0,   0,    0,    0,    0,    0,   'a',  0x7F,
                                               'b',  0x1F, ' ', '~', 0x80, 0xFF, 0xDB, 0xDC, 'c', 0x00, 0x0A };
        std::ofstream capture (folder / "capture.bin", std::ios::binary);
        capture.write (reinterpret_cast<const char*> (notification), sizeof (notification));
    }

    const auto command = std::string (SENSORLINK_CSV_TOOL) + " '" + (folder / "capture.bin").string() + "' '" +
                         (folder / "out").string() + "' > /dev/null";
    ASSERT_EQ (std::system (command.c_str()), 0);
    // The pair 0xDB 0xDC becomes one line feed, so 0x80, 0xFF and that pair give three spaces
    // between "~" and "c", not four.
    EXPECT_EQ (readFile (folder / "out" / "Notification.csv"), "Timestamp (us),String\n9,a b  ~   c \n");
}

TEST (CsvTool, RefusesAMissingCapture)
{
    TemporaryFolder folder;
    const auto command = std::string (SENSORLINK_CSV_TOOL) + " '" + (folder / "none.bin").string() + "' '" +
                         (folder / "out").string() + "' 2> /dev/null";
    EXPECT_NE (std::system (command.c_str()), 0);
}
