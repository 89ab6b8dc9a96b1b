/*
 * Puts a time limit on a blocking command exchange by running it on a detached thread while the
 * caller sleeps on a condition variable. Both sides share one outcome: the worker stores the
 * replies and sets done under its lock, then signals; the caller takes the replies, or returns an
 * empty vector once the limit has passed.
 */
#include "devices/gloves/BoundedCommandExchange.h"

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace sensorlink
{
std::vector<std::optional<CommandMessage>> sendCommandsWithin (std::shared_ptr<SensorModuleConnection> connection,
                                                               std::vector<std::string> commands,
                                                               std::chrono::milliseconds limit,
                                                               std::shared_ptr<const void> keepAlive)
{
    if (connection == nullptr)
        return {};

    struct Outcome
    {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::vector<std::optional<CommandMessage>> replies;
    };

    // Shared by both threads, because a caller that gives up leaves this function while the worker
    // still needs the lock and somewhere to put its replies.
    auto outcome = std::make_shared<Outcome>();

    std::thread (
        [outcome, connection = std::move (connection), commands = std::move (commands),
         keepAlive = std::move (keepAlive)]() mutable
        {
            auto replies = connection->sendCommands (commands);

            // The connection goes before what its callbacks reach.
            connection.reset();

            {
                const std::lock_guard<std::mutex> guard (outcome->lock);
                outcome->replies = std::move (replies);
                outcome->done = true;
            }

            outcome->finished.notify_all();
            keepAlive.reset();
        })
        .detach();

    std::unique_lock<std::mutex> guard (outcome->lock);

    if (! outcome->finished.wait_for (guard, limit, [&] { return outcome->done; }))
    {
        std::cerr << "Korvel: a glove did not answer within " << limit.count() << " ms" << std::endl;
        return {};
    }

    return std::move (outcome->replies);
}
} // namespace sensorlink
