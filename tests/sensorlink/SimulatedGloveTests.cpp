// The simulated glove is the peer of many tests of the program: what it sends must be what a glove sends.

#include "support/sensorlink/SimulatedModule.h"
#include "support/sensorlink/Waiting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace sensorlink_test;

namespace
{
/** The first flex value of each flex line in these datagrams ("S,<time>,<value>,..."), in the order sent. */
void readFlexValues (const char* data, std::size_t size, std::vector<float>& values)
{
    const std::string text (data, size);
    std::size_t start = 0;

    while (start < text.size())
    {
        auto end = text.find ('\n', start);

        if (end == std::string::npos)
            end = text.size();

        const auto line = text.substr (start, end - start);
        start = end + 1;

        if (line.rfind ("S,", 0) != 0)
            continue;

        const auto secondComma = line.find (',', 2);

        // A flex line carries eight values; a button line only "0" or "1".
        if (secondComma == std::string::npos || line.find (',', secondComma + 1) == std::string::npos)
            continue;

        values.push_back (std::strtof (line.c_str() + secondComma + 1, nullptr));
    }
}

TEST (SimulatedGlove, AStreamedLineNeverCarriesOlderFlexValuesThanALineSentAtOnceBeforeIt)
{
    const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE (fd, 0);
    auto address = loopbackAddress (0);
    ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    socklen_t length = sizeof (address);
    ASSERT_EQ (::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length), 0);
    timeval timeout { 0, 100'000 };
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));

    std::vector<float> received;
    std::atomic<bool> sending { true };
    std::thread reader ([&]
    {
        char buffer[4096];

        for (;;)
        {
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

            if (n > 0)
                readFlexValues (buffer, (std::size_t) n, received);
            else if (! sending)
                break;
        }
    });

    {
        SimulatedModule::Options options;
        options.medium = SimulatedModule::Medium::Udp;
        options.hostPort = ntohs (address.sin_port);
        options.glove = true;
        options.rateHz = 2000;
        SimulatedModule glove (options);

        // Each line sent at once bends further than the last (all above the glove's first values), so the
        // values heard may only grow, whatever datagrams the busy loopback drops.
        for (int i = 0; i < 4000; ++i)
        {
            const float value = 1.0f + 0.001f * (float) i;
            glove.sendFlexValuesNow ({ value, value, value, value, value, value, value, value });
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    sending = false;
    reader.join();
    ::close (fd);

    ASSERT_GT (received.size(), 100u);

    for (std::size_t i = 1; i < received.size(); ++i)
        ASSERT_GE (received[i], received[i - 1]) << "line " << i << " of " << received.size() << " went back";
}
} // namespace
