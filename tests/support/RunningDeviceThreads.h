#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

/**
    How many device threads the system runs in this process, by the name each
    device thread gives itself, as the system lists its threads. A thread
    takes its name just after it starts and the system drops it just after it
    ends: this waits up to five seconds for the count expected, and returns
    the count then.
*/
inline int countRunningDeviceThreads (int expected)
{
    const auto count = []
    {
        int found = 0;

        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        {
            std::ifstream comm (task.path() / "comm");
            std::string name;

            if (std::getline (comm, name) && name == "DeviceManager")
                ++found;
        }

        return found;
    };

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    auto found = count();

    while (found != expected && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        found = count();
    }

    return found;
}
