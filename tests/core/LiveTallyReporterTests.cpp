#include "core/LiveTallyReporter.h"
#include "platform/LiveTally.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
LiveTally refusedForTheTest { "test datagrams were refused" };

/** The report's lines about the test's own tally: others of the program may speak in the same report. */
struct Lines
{
    void write (const std::string& line)
    {
        if (line.find ("test datagrams") != std::string::npos)
            written.push_back (line);
    }

    std::vector<std::string> take() { return std::exchange (written, {}); }

    std::vector<std::string> written;
};
} // namespace

TEST (LiveTallyReporter, TellsWhatALiveThreadCountedAtMostOnceAnIntervalWithTheCountSinceTheLastLine)
{
    ManualClock clock;
    LiveTally::takeReport(); // what earlier tests counted is not this test's
    Lines lines;

    {
        LiveTallyReporter reporter (clock, [&lines] (const std::string& line) { lines.write (line); });

        // Counted on a thread of its own, as a receiving thread does; the message thread tells later.
        std::thread receiving (
            [&]
            {
                for (int i = 0; i < 4030; ++i)
                    refusedForTheTest.add();

                refusedForTheTest.add ("tag 'x'");
            });
        receiving.join();

        clock.advance (LiveTallyReporter::reportIntervalMs - 1);
        EXPECT_TRUE (lines.take().empty()) << "nothing before the interval has passed";

        clock.advance (1);
        EXPECT_EQ (lines.take(), std::vector<std::string> (
                                     { "Korvel: 4031 test datagrams were refused since the last report (the latest: "
                                       "tag 'x')." }));

        clock.advance (LiveTallyReporter::reportIntervalMs);
        EXPECT_TRUE (lines.take().empty()) << "nothing refused since";

        refusedForTheTest.add();
        refusedForTheTest.add();
    }

    // The last of it is told when the reporter goes, as at the program's end.
    const auto last = lines.take();
    ASSERT_EQ (last.size(), 1u);
    EXPECT_TRUE (last[0].rfind ("Korvel: 2 test datagrams were refused since the last report", 0) == 0) << last[0];
}
