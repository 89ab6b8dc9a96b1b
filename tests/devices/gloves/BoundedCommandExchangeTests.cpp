/*
 * Sends JSON commands to a simulated glove and checks the replies, the time limit and the lifetime
 * of an exchange. Each test opens the connection itself, choosing whether the glove answers. One
 * test runs several callers over one shared connection; the other lets the caller's limit pass
 * long before the library stops retrying.
 */
#include "devices/gloves/BoundedCommandExchange.h"
#include "support/sensorlink/SimulatedModule.h"
#include "support/sensorlink/Waiting.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

/** Exchanges with a simulated glove on a pseudo-terminal through the real library. */
class BoundedCommandExchange : public ::testing::Test
{
protected:
    void open (bool answers = true)
    {
        sensorlink_test::SimulatedModule::Options options;
        options.medium = sensorlink_test::SimulatedModule::Medium::PseudoTerminal;
        options.glove = true;
        options.answerCommands = answers;
        simulator = std::make_unique<sensorlink_test::SimulatedModule> (options);
        connection = std::make_shared<sensorlink::SensorModuleConnection> (
            sensorlink::UsbConnectionConfig (simulator->getPortName()));
        ASSERT_EQ (connection->open(), 0);
    }

    void TearDown() override
    {
        // The connection goes first, while the simulated module still holds the other end of its
        // port.
        connection.reset();
        simulator.reset();
    }

    std::unique_ptr<sensorlink_test::SimulatedModule> simulator;
    std::shared_ptr<sensorlink::SensorModuleConnection> connection;
};

TEST_F (BoundedCommandExchange, RepliesComeBackInCommandOrderFromSeveralCallersAtOnce)
{
    open();
    const char* keys[] = { "firmware_version", "hardware_version", "bootloader_version", "led" };
    // Sized before the threads start, so each caller writes only its own element and no lock is
    // needed.
    std::vector<std::vector<std::optional<sensorlink::CommandMessage>>> replies (std::size (keys));
    std::vector<std::thread> callers;

    for (std::size_t i = 0; i < std::size (keys); ++i)
        callers.emplace_back (
            [&, i]
            {
                const auto command = std::string ("{\"") + keys[i] + "\":null}";
                // The first command differs between callers and the second is the same for all, so
                // a reply handed to the wrong caller or in the wrong order shows in the keys.
                replies[i] = sensorlink::sendCommandsWithin (connection, { command, R"({"heading":0})" }, 5s, nullptr);
            });

    for (auto& caller : callers)
        caller.join();

    for (std::size_t i = 0; i < std::size (keys); ++i)
    {
        ASSERT_EQ (replies[i].size(), 2u) << keys[i];
        ASSERT_TRUE (replies[i][0].has_value()) << keys[i];
        EXPECT_EQ (replies[i][0]->key, keys[i]);
        ASSERT_TRUE (replies[i][1].has_value());
        EXPECT_EQ (replies[i][1]->key, "heading");
    }

    // Without a connection the result has no entries at all, rather than one empty reply per
    // command.
    EXPECT_TRUE (sensorlink::sendCommandsWithin (nullptr, { R"({"led":null})" }, 5s, nullptr).empty());
}

TEST_F (BoundedCommandExchange, AnUnansweredExchangeReturnsEmptyAtTheLimitAndLetsGoOfItsOwnersWhenTheLibraryGivesUp)
{
    open (false);
    auto owner = std::make_shared<int> (1);
    std::weak_ptr<int> watched = owner;

    // The owner is moved in, so the exchange holds the last strong reference and the weak pointer
    // shows when it lets go. The 1 ms limit ends the caller's wait, not the exchange.
    const auto replies =
        sensorlink::sendCommandsWithin (connection, { R"({"shutdown":null})" }, 1ms, std::move (owner));

    EXPECT_TRUE (replies.empty());
    EXPECT_FALSE (watched.expired()) << "the exchange still runs";
    EXPECT_TRUE (sensorlink_test::eventually ([&] { return watched.expired(); })) << "and ends with the retries";
    EXPECT_TRUE (simulator->waitForLines (3)) << "three tries went out";
}
