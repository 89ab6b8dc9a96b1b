// Replays fuzz inputs without libFuzzer: every file named, or found in the
// folders named, goes once through the fuzz target. With -max_len=N, as
// libFuzzer takes it, an input is cut to its first N bytes, as the fuzzer
// would see it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
std::size_t maxLength = 0; // none

bool replay (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);

    if (!in)
    {
        std::fprintf (stderr, "Cannot read %s\n", file.c_str());
        return false;
    }

    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // A private copy of exactly the input's size, so that reading past it is caught.
    const auto length = maxLength > 0 ? std::min (bytes.size(), maxLength) : bytes.size();
    std::vector<std::uint8_t> input (bytes.begin(), bytes.begin() + (std::ptrdiff_t) length);
    input.shrink_to_fit();
    LLVMFuzzerTestOneInput (input.data(), input.size());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    int replayed = 0;

    for (int i = 1; i < argc; ++i)
    {
        if (const std::string argument (argv[i]); argument.rfind ("-max_len=", 0) == 0)
        {
            maxLength = std::stoul (argument.substr (9));
            continue;
        }

        const std::filesystem::path path (argv[i]);

        if (std::filesystem::is_directory (path))
        {
            for (auto& entry : std::filesystem::recursive_directory_iterator (path))
                if (entry.is_regular_file() && replay (entry.path()))
                    ++replayed;
        }
        else if (!replay (path))
        {
            return 1;
        }
        else
        {
            ++replayed;
        }
    }

    std::fprintf (stderr, "Replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
