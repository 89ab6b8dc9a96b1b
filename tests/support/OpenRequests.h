#pragma once

#include <functional>
#include <vector>

namespace testing_support
{
/**
    The callbacks of the requests a test double keeps open (alerts, file
    choosers, windows) until the test answers them, oldest first.
*/
template <typename... Answer>
class OpenRequests
{
public:
    using Callback = std::function<void (Answer...)>;

    void add (Callback callback) { open.push_back (std::move (callback)); }

    /** Answers the oldest open request. Returns false when none is open. */
    bool answerOldest (Answer... answer)
    {
        if (open.empty())
            return false;

        // Taken out before it runs: answering may open another request.
        auto callback = std::move (open.front());
        open.erase (open.begin());

        if (callback)
            callback (answer...);

        return true;
    }

    int size() const noexcept { return (int) open.size(); }

private:
    std::vector<Callback> open;
};
} // namespace testing_support
