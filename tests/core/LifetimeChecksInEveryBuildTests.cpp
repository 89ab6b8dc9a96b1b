// Compiled as the program's packaged build compiles the engine: without the
// thread checks. The build keeps this file out of its batches, so that the
// setting stays its own.
#undef KORVEL_THREAD_CHECKS
#define KORVEL_THREAD_CHECKS 0

#include "core/ServiceTable.h"

#include <gtest/gtest.h>

static_assert (KORVEL_THREAD_CHECKS == 0, "this file checks a build without the thread checks");

namespace
{
template <int slot>
class Shelf
{
public:
    KORVEL_DECLARE_SERVICE (Shelf)

private:
    Shelf() = default;
};

using Front = Shelf<0>;
using Back = Shelf<1>;
using ShelfList = ServiceList<Front, Back>;

/** Its back shelf is made last, so goes first, ahead of the front one whose slot says it goes first. */
struct DisorderedShelves
{
    ServiceTable<ShelfList> table;
    OwnedService<ShelfList, Front> front { table };
    OwnedService<ShelfList, Back> back { table };
};
} // namespace

TEST (LifetimeChecks, ServicesGoingOutOfOrderEndTheProgramWhereTheThreadChecksAreLeftOut)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH ({ DisorderedShelves shelves; },
                  "a service went before one of an earlier slot: its owner keeps them out of order.");
}
