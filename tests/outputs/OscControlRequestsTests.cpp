#include "outputs/OscControlRequests.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

namespace
{
using Kind = OscControlCommand::Kind;
using Change = OscControlRequests::Flag::Change;

OscControlCommand request (Kind kind, int index = 0, int value = 0) { return { kind, index, value }; }

struct FlagsTaken
{
    int scene;
    OscControlRequests::Flag global, exclusive;
};

std::vector<FlagsTaken> takeFlags (OscControlRequests& requests)
{
    std::vector<FlagsTaken> taken;
    requests.takeSceneFlags (
        [&] (int scene, auto global, auto exclusive) {
            taken.push_back ({ scene, global, exclusive });
        });
    return taken;
}
} // namespace

// A flood from the receiving thread, taken once on another: of each kind what was asked last, and nothing allocated.
TEST (OscControlRequests, ManyRequestsOfEachKindLeaveOneTheLatestAndAllocateNothing)
{
    OscControlRequests requests;
    std::size_t allocations = 0;
    int refused = 0;

    std::thread receiving (
        [&]
        {
            const testing_support::ScopedAllocationCounter counter;

            for (int i = 0; i < 100000; ++i)
            {
                refused += requests.add (request (Kind::scene, i % 7)) ? 0 : 1;
                refused += requests.add (request (Kind::arrangement, i % 5)) ? 0 : 1;
                refused += requests.add (request (Kind::globalMute, 0, i)) ? 0 : 1;
                refused += requests.add (request (Kind::sceneAlwaysActive, i % 3, i % 2)) ? 0 : 1;
                refused += requests.add (request (Kind::sendInitialisers)) ? 0 : 1;
            }

            allocations = counter.getNumAllocations();
        });
    receiving.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (refused, 0);

    const auto taken = requests.take();
    EXPECT_EQ (taken.scene.index, std::optional<int> (99999 % 7));
    EXPECT_EQ (taken.scene.steps, 0);
    EXPECT_EQ (taken.arrangement.index, std::optional<int> (99999 % 5));
    EXPECT_EQ (taken.mute, std::optional<int> (99999));
    EXPECT_TRUE (taken.sendInitialisers);
    EXPECT_FALSE (taken.sendExitMessages);

    // Scenes 1, 2 and 3 (0 to 2), each with the flag it was sent last; each was sent a 1 too, which cleared the other.
    const auto flags = takeFlags (requests);
    ASSERT_EQ (flags.size(), 3u);

    for (const auto& f : flags)
    {
        const auto last = (99999 - (99999 - f.scene) % 3) % 2; // the flag of the last request for this scene
        EXPECT_EQ (f.global.change, Change::set) << f.scene;
        EXPECT_EQ (f.global.value, last) << f.scene;
        EXPECT_EQ (f.exclusive.change, Change::cleared) << f.scene;
    }

    // Taken is gone.
    const auto again = requests.take();
    EXPECT_FALSE (again.scene.isAsked());
    EXPECT_FALSE (again.arrangement.isAsked());
    EXPECT_FALSE (again.mute.has_value());
    EXPECT_FALSE (again.sendInitialisers);
    EXPECT_TRUE (takeFlags (requests).empty());
}

// Sequences as a desk sends them, and the scene they end on among four, from the second.
TEST (OscControlRequests, StepsCountFromTheLatestSceneNamedAndGoRound)
{
    const std::vector<std::tuple<std::vector<OscControlCommand>, std::optional<int>>> cases {
        { { request (Kind::scene, 3) }, 3 },
        { { request (Kind::scene, 3), request (Kind::sceneNext) }, 0 },
        { { request (Kind::sceneNext), request (Kind::scene, 0), request (Kind::sceneNext) }, 1 },
        { { request (Kind::sceneNext), request (Kind::sceneNext), request (Kind::sceneNext) }, 0 },
        { { request (Kind::scene, 0), request (Kind::scenePrevious) }, 3 },
        { { request (Kind::scenePrevious), request (Kind::scenePrevious), request (Kind::scenePrevious) }, 2 },
        { { request (Kind::sceneNext), request (Kind::scenePrevious) }, std::nullopt }, // back where it was
        { { request (Kind::scene, 9) }, std::nullopt },                                 // no such scene
        { { request (Kind::scene, 9), request (Kind::sceneNext) }, 2 },                 // from the current one
        { { request (Kind::scene, 2), request (Kind::scene, -1) }, 2 },                 // below the first: nothing
    };

    for (const auto& [sent, expected] : cases)
    {
        OscControlRequests requests;

        for (const auto& r : sent)
            requests.add (r);

        const auto taken = requests.take();
        EXPECT_EQ (OscControlRequests::destination (taken.scene, 1, 4), expected)
            << ::testing::PrintToString (sent.size()) << " requests";
    }

    // A million nexts go round as many times, however far they are kept; no scenes: nowhere.
    OscControlRequests requests;

    for (int i = 0; i < 1000001; ++i)
        requests.add (request (Kind::sceneNext));

    const auto taken = requests.take();
    EXPECT_EQ (OscControlRequests::destination (taken.scene, 0, 4), 1000001 % 4);
    EXPECT_EQ (OscControlRequests::destination (taken.scene, 0, 0), std::nullopt);
}

// Each flag's last value, whichever address set it: the same end as each request carried out in turn.
TEST (OscControlRequests, TheFlagsOfASceneEndAsTheRequestsInTurnWouldLeaveThem)
{
    OscControlRequests requests;
    requests.add (request (Kind::sceneExclusive, 1, 1));    // exclusive, and no longer always active
    requests.add (request (Kind::sceneAlwaysActive, 1, 1)); // always active, and no longer exclusive
    requests.add (request (Kind::sceneAlwaysActive, 1, 0)); // not always active; exclusive stays cleared
    requests.add (request (Kind::sceneExclusive, 5, 0));
    EXPECT_FALSE (requests.add (request (Kind::sceneExclusive, OscControlRequests::numSceneFlagSlots, 1)));

    const auto flags = takeFlags (requests);
    ASSERT_EQ (flags.size(), 2u);
    EXPECT_EQ (flags[0].scene, 1);
    EXPECT_EQ (flags[0].global.change, Change::set);
    EXPECT_EQ (flags[0].global.value, 0);
    EXPECT_EQ (flags[0].exclusive.change, Change::cleared);
    EXPECT_EQ (flags[1].scene, 5);
    EXPECT_EQ (flags[1].global.change, Change::none);
    EXPECT_EQ (flags[1].exclusive.change, Change::set);
    EXPECT_EQ (flags[1].exclusive.value, 0);
}
