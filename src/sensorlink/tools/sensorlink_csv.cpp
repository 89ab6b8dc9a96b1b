// sensorlink-csv: turns a captured byte stream of a sensor module into one CSV
// file per data message type, with the library's own decoder.

#include "sensorlink/receiver.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>

namespace
{
int usage()
{
    std::cerr << "Usage: sensorlink-csv CAPTURE_FILE OUTPUT_FOLDER\n"
                 "Decodes a recorded sensor-module byte stream and writes the fifteen CSV files\n"
                 "(Inertial.csv, Quaternion.csv, ...) into OUTPUT_FOLDER.\n";
    // Wrong usage ends with 2, to be told from a file failure, for which main() returns 1.
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return usage();

    const std::filesystem::path capture (argv[1]);
    const std::filesystem::path folder (argv[2]);
    std::ifstream in (capture, std::ios::binary);

    if (! in)
    {
        std::cerr << "sensorlink-csv: cannot read " << capture << "\n";
        return 1;
    }

    std::error_code error;
    // The error is not looked at here: where the folder could not be made, opening the first file
    // below fails and ends the run.
    std::filesystem::create_directories (folder, error);

    std::map<std::string, std::ofstream> files;

    // The files are opened and given their headings before decoding starts, so a type without
    // messages still leaves a file with headings.
    for (const char* name : sensorlib::csvFileNames())
    {
        auto& file = files[name];
        file.open (folder / name, std::ios::binary | std::ios::trunc);

        if (! file)
        {
            std::cerr << "sensorlink-csv: cannot write " << (folder / name) << "\n";
            return 1;
        }

        file << sensorlib::csvHeadingsFor (name);
    }

    std::uint64_t rows = 0;
    std::uint64_t failedLines = 0;
    std::promise<void> finished;

    {
        sensorlib::Receiver receiver;
        auto& dispatcher = receiver.getDispatcher();
        // Callbacks run on the dispatcher thread one at a time, in order.
        dispatcher.addDataMessageCallback (
            [&] (std::unique_ptr<sensorlib::DataMessage> message)
            {
                // Runs while main() is still feeding bytes. main() leaves the files and both
                // counters alone until finished is set, so they need no lock.
                files[message->csvFileName()] << message->csvRow();
                ++rows;
            });
        dispatcher.addReceiveErrorCallback ([&] (sensorlib::ReceiveError) { ++failedLines; });
        dispatcher.addEndOfFileCallback ([&] { finished.set_value(); });

        std::vector<char> buffer (2048);

        // A short last read sets the stream's fail state, but gcount() still tells what came: 5000
        // bytes arrive as 2048, 2048 and 904.
        while (in.read (buffer.data(), static_cast<std::streamsize> (buffer.size())) || in.gcount() > 0)
            receiver.processBytes (reinterpret_cast<const std::uint8_t*> (buffer.data()),
                                   static_cast<std::uint64_t> (in.gcount()));

        // Goes through the same dispatcher as the messages, so its callback, run in order, comes
        // after the last row.
        dispatcher.send (sensorlib::EndOfFile {});
        finished.get_future().wait();
    }

    for (auto& [name, file] : files)
    {
        file.close();

        // Closing flushes what is still buffered, so a full disk may show only here.
        if (! file)
        {
            std::cerr << "sensorlink-csv: failed writing " << (folder / name) << "\n";
            return 1;
        }
    }

    std::cout << rows << " messages written, " << failedLines << " lines could not be decoded\n";
    return 0;
}
