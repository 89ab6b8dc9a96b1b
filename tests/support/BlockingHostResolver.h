#pragma once

#include "platform/HostResolver.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

/**
    A host resolver for tests, standing for a name service that answers only
    when the test says so: every look-up is recorded with the thread that
    asked, and waits until the test answers that name. It answers every
    name still waiting before it goes.
*/
class BlockingHostResolver final : public HostResolver
{
public:
    struct Call
    {
        juce::String host;
        juce::Thread::ThreadID thread;
    };

    ~BlockingHostResolver() override
    {
        std::unique_lock<std::mutex> l (lock);
        answerEverything = true;
        changed.notify_all();
        changed.wait (l, [this] { return waiting == 0; });
    }

    std::optional<std::uint32_t> lookUpIPv4 (const juce::String& host) override
    {
        std::unique_lock<std::mutex> l (lock);
        calls.push_back ({ host, juce::Thread::getCurrentThreadId() });
        ++waiting;
        changed.notify_all();
        changed.wait (l, [&] { return answerEverything || answers.count (host) > 0; });
        --waiting;
        const auto answer = answers.count (host) > 0 ? answers[host] : std::nullopt;
        changed.notify_all();
        return answer;
    }

    /** Answers the name, now and from now on: an address, or nothing for a name that does not exist. */
    void answer (const juce::String& host, std::optional<std::uint32_t> address)
    {
        const std::lock_guard<std::mutex> l (lock);
        answers[host] = address;
        changed.notify_all();
    }

    /** Waits until the name has been asked for; false when that did not happen within the time-out. */
    bool waitUntilAsked (const juce::String& host, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::milliseconds (timeoutMs),
                                 [&]
                                 {
                                     for (auto& c : calls)
                                         if (c.host == host)
                                             return true;
                                     return false;
                                 });
    }

    std::vector<Call> getCalls()
    {
        const std::lock_guard<std::mutex> l (lock);
        return calls;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Call> calls;
    std::map<juce::String, std::optional<std::uint32_t>> answers;
    bool answerEverything = false;
    int waiting = 0;
};
