/*
 * Exercises commands and pings end to end: a Connection over loopback TCP talks to a
 * SimulatedModule, and the tests compare the responses with the lines the module received. A test
 * sets options first and then calls start(), which builds the module from them and opens a
 * connection to its port. Turning answers off makes retries and timeouts countable. The last test
 * needs no link and parses ping responses directly.
 */
#include "ConnectionProbes.h"
#include "SimulatedModule.h"
#include "Waiting.h"
#include "sensorlink/connection.h"
#include "sensorlink/timing.h"

#include <gtest/gtest.h>

#include <future>

using namespace sensorlib;
using namespace sensorlink_test;

namespace
{
// Kept short because the tests with answers turned off run into it on purpose.
constexpr auto shortWait = std::chrono::milliseconds (40);

class CommandTest : public ::testing::Test
{
protected:
    SimulatedModule::Options options;
    std::unique_ptr<SimulatedModule> module;
    std::unique_ptr<Connection> connection;

    // Call it once options are set, since the module takes them in its constructor. A fatal
    // failure here leaves only this method, not the test that called it.
    void start()
    {
        module = std::make_unique<SimulatedModule> (options);
        connection = std::make_unique<Connection> (TcpConfig { loopback, module->getPort() });
        ASSERT_EQ (connection->open(), SENSORLINK_ResultOk);
    }

    void TearDown() override
    {
        // The connection goes first, while the module it talks to still exists.
        connection.reset();
        module.reset();
    }
};
} // namespace

TEST_F (CommandTest, AnsweredCommandsComeBackInCommandOrder)
{
    start();
    // The result keeps one slot per command, so index i belongs to command i; the two unusable
    // ones leave theirs empty.
    const auto responses =
        connection->sendCommands ({ "{\"rate\": 100}", "not json", " { \"name\" : \"Left\" } ", "{\"a\":1,\"b\":2}" },
                                  0, std::chrono::seconds (5));
    ASSERT_EQ (responses.size(), 4u);
    ASSERT_TRUE (responses[0]);
    EXPECT_EQ (responses[0]->json, "{\"rate\":100}");
    EXPECT_FALSE (responses[1]);
    ASSERT_TRUE (responses[2]);
    EXPECT_EQ (responses[2]->value, "\"Left\"");
    EXPECT_FALSE (responses[3]);
    // With retries 0 each command is written once; unparsable ones never.
    ASSERT_TRUE (module->waitForLines (2));
    EXPECT_EQ (module->receivedLines(), (std::vector<std::string> { "{\"rate\":100}", "{\"name\":\"Left\"}" }));
}

TEST_F (CommandTest, UnansweredCommandsAreWrittenOncePerAttempt)
{
    options.answerCommands = false;
    start();

    // A zero timeout must not skip attempts: with 2 retries each round writes 1 + 2 = 3 lines
    // either way.
    for (auto timeout : { shortWait, std::chrono::milliseconds (0) })
    {
        const auto before = module->receivedLines().size();
        const auto responses = connection->sendCommands ({ "{\"rate\":5}" }, 2, timeout);
        ASSERT_EQ (responses.size(), 1u);
        EXPECT_FALSE (responses[0]);
        ASSERT_TRUE (module->waitForLines (before + 3));
        EXPECT_EQ (module->receivedLines().size(), before + 3);
    }
}

TEST_F (CommandTest, OneResponseAnswersEveryCommandWithItsKey)
{
    options.answerCommands = false;
    start();
    // sendCommands blocks until it is answered, so it runs on another thread while this one plays
    // the module.
    auto pending =
        std::async (std::launch::async,
                    [&] {
                        return connection->sendCommands ({ "{\"k\":1}", "{\"k\":2}" }, 0, std::chrono::seconds (10));
                    });
    ASSERT_TRUE (module->waitForLines (2));
    const std::string reply = "{\"k\":{\"error\":\"busy\"}}\n";
    module->sendRaw (std::vector<std::uint8_t> (reply.begin(), reply.end()));
    const auto responses = pending.get();
    ASSERT_TRUE (responses[0] && responses[1]);
    EXPECT_EQ (responses[0]->error, "busy");
    // Matching goes by key alone, so the differing values 1 and 2 play no part.
    EXPECT_EQ (*responses[0], *responses[1]);
}

TEST_F (CommandTest, NothingToWriteToReturnsAtOnce)
{
    // With no link the result is an empty vector, not one with empty slots, and the 60 seconds are
    // not waited out.
    Connection never (TcpConfig { loopback, 9 });
    EXPECT_TRUE (never.sendCommands ({ "{\"a\":1}" }, 5, std::chrono::seconds (60)).empty());
    EXPECT_FALSE (never.ping());
    bool called = false;
    never.sendCommandsAsync ({ "{\"a\":1}" }, 0, shortWait, [&] (auto) { called = true; });

    Connection replay (FileConfig { "/dev/null" });
    ASSERT_EQ (replay.open(), SENSORLINK_ResultOk);
    EXPECT_TRUE (replay.sendCommands ({ "{\"a\":1}" }, 5, std::chrono::seconds (60)).empty());
    EXPECT_FALSE (called);

    start();
    // The link is open now but neither command is usable: two empty slots come back, again without
    // waiting.
    const auto none = connection->sendCommands ({ "x", "[1]" }, 3, std::chrono::seconds (60));
    EXPECT_EQ (none.size(), 2u);
    EXPECT_FALSE (none[0] || none[1]);
    EXPECT_TRUE (connection->sendCommands ({}, 3, std::chrono::seconds (60)).empty());
}

TEST_F (CommandTest, AsynchronousSendCallsBackOnItsOwnThread)
{
    start();
    std::promise<std::vector<std::optional<CommandMessage>>> result;
    std::thread::id callbackThread;
    connection->sendCommandsAsync ({ "{\"led\":[1,2,3]}" }, 1, std::chrono::seconds (5),
                                   [&] (auto responses)
                                   {
                                       // Written before set_value, so the test, which reads it
                                       // after get(), sees it without a lock.
                                       callbackThread = std::this_thread::get_id();
                                       result.set_value (std::move (responses));
                                   });
    const auto responses = result.get_future().get();
    ASSERT_TRUE (responses.at (0));
    EXPECT_EQ (responses[0]->value, "[1,2,3]");
    EXPECT_NE (callbackThread, std::this_thread::get_id());
}

TEST_F (CommandTest, PingNamesTheModule)
{
    ScopedTiming timing (
        []
        {
            Timing t;
            t.pingAttemptTimeout = shortWait;
            return t;
        }());
    options.interface = "Bluetooth";
    options.longPingNames = true;
    start();
    EXPECT_EQ (connection->ping(), (PingResponse { "Bluetooth", "Sensor Module", "0123-4567" }));
    EXPECT_EQ (module->receivedLines().at (0), "{\"ping\":null}");
}

TEST_F (CommandTest, PingOnASilentLinkGivesUpAfterFiveAttempts)
{
    ScopedTiming timing (
        []
        {
            Timing t;
            t.pingAttemptTimeout = shortWait;
            return t;
        }());
    options.answerPing = false;
    start();
    EXPECT_FALSE (connection->ping());
    ASSERT_TRUE (module->waitForLines (5));
    EXPECT_EQ (module->receivedLines().size(), 5u);
}

TEST (PingResponse, AcceptedForms)
{
    auto parse = [] (std::string_view json)
    {
        // std::get throws on a text that is no command, so the bad texts below are well-formed
        // commands that parsePingResponse itself has to refuse.
        auto message = std::get<CommandMessage> (parseCommandMessage (json));
        return parsePingResponse (message);
    };

    EXPECT_EQ (parse (R"({"ping":{"interface":"USB","name":"N","sn":"S","extra":1}})"),
               (PingResponse { "USB", "N", "S" }));
    EXPECT_EQ (parse (R"({"ping":{"interface":"x","deviceName":"N","serialNumber":"S"}})"),
               (PingResponse { "x", "N", "S" }));
    EXPECT_EQ (parse (R"({"ping":["Serial","N","S"]})"), (PingResponse { "Serial", "N", "S" }));

    // Refused are both spellings of the name at once, a missing or non-string member, a short
    // array, null and another key.
    for (auto bad : { R"({"ping":{"interface":"x","name":"N","deviceName":"N","sn":"S"}})",
                      R"({"ping":{"interface":"x","name":"N"}})", R"({"ping":{"interface":1,"name":"N","sn":"S"}})",
                      R"({"ping":{"interface":"x","name":"N","sn":5}})", R"({"ping":["a","b"]})", R"({"ping":null})",
                      R"({"pong":{"interface":"x","name":"N","sn":"S"}})" })
        EXPECT_FALSE (parse (bad)) << bad;
}
