/*
 * Checks how text of the form address:port:port becomes a loopback address and a list of ports. A
 * table feeds parse() directly, while the second test reads the text from an environment variable.
 * On both paths a refused setting comes back as an empty optional.
 */
#include "platform/LoopbackTarget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

TEST (LoopbackTarget, TakesOnlyLoopbackAddressesWithTheirPorts)
{
    struct Case
    {
        const char* text;
        // The text must carry exactly this many ports: with 2 expected, both one port and three
        // are refused.
        std::size_t numPorts;
        bool taken;
        std::uint32_t address;
        std::vector<std::uint16_t> ports;
    };

    const Case cases[] = {
        { "127.0.0.1:24936:28537:8000", 3, true, 0x7f000001u, { 24936, 28537, 8000 } },
        { "127.3.2.1:9999:65535", 2, true, 0x7f030201u, { 9999, 65535 } },
        // Anything that could leave the machine is refused.
        { "255.255.255.255:9999:9999", 2, false, 0, {} },
        { "192.168.1.255:24936:28537:8000", 3, false, 0, {} },
        { "0.0.0.0:9999:9999", 2, false, 0, {} },
        { "128.0.0.1:9999:9999", 2, false, 0, {} },
        // Malformed settings.
        { "127.0.0.1:9999", 2, false, 0, {} },
        { "127.0.0.1:9999:9999:1", 2, false, 0, {} },
        { "127.0.0:9999:9999", 2, false, 0, {} },
        { "127.0.0.256:9999:9999", 2, false, 0, {} },
        { "localhost:9999:9999", 2, false, 0, {} },
        { "127.0.0.1:0:9999", 2, false, 0, {} },
        { "127.0.0.1:65536:9999", 2, false, 0, {} },
        { "127.0.0.1:-1:9999", 2, false, 0, {} },
        { "127.0.0.1::9999", 2, false, 0, {} },
    };

    for (const auto& c : cases)
    {
        // Fresh for each case, so a message from an earlier refusal cannot satisfy the check
        // below.
        std::string error;
        const auto target = LoopbackTarget::parse (c.text, c.numPorts, error);
        ASSERT_EQ (target.has_value(), c.taken) << c.text;

        if (target)
        {
            EXPECT_EQ (target->address, c.address) << c.text;
            EXPECT_EQ (target->ports, c.ports) << c.text;
        }
        else
        {
            EXPECT_FALSE (error.empty()) << c.text;
        }
    }
}

TEST (LoopbackTarget, ReadsTheNamedSettingAndIgnoresABroadcastOne)
{
    ::setenv ("KORVEL_TEST_LOOPBACK_TARGET", "127.0.0.9:4000:4001", 1);
    const auto taken = LoopbackTarget::fromEnvironment ("KORVEL_TEST_LOOPBACK_TARGET", 2);
    ASSERT_TRUE (taken.has_value());
    EXPECT_EQ (taken->addressText(), "127.0.0.9");
    EXPECT_EQ (taken->ports, (std::vector<std::uint16_t> { 4000, 4001 }));

    ::setenv ("KORVEL_TEST_LOOPBACK_TARGET", "255.255.255.255:4000:4001", 1);
    EXPECT_FALSE (LoopbackTarget::fromEnvironment ("KORVEL_TEST_LOOPBACK_TARGET", 2).has_value());

    ::unsetenv ("KORVEL_TEST_LOOPBACK_TARGET");
    // An unset variable gives the same empty result as a refused one.
    EXPECT_FALSE (LoopbackTarget::fromEnvironment ("KORVEL_TEST_LOOPBACK_TARGET", 2).has_value());
}
