/*
 * Fills the manager's node with lettered arrangements and runs pending work until none is left.
 */
#include "support/ArrangementSwitchTest.h"

void ArrangementSwitchTest::bindArrangements (const std::vector<int>& sceneCounts)
{
    bindProject (
        [&] (juce::ValueTree& node)
        {
            for (int i = 0; i < (int) sceneCounts.size(); ++i)
            {
                const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + i));
                juce::StringArray titles;

                for (int s = 1; s <= sceneCounts[(size_t) i]; ++s)
                    titles.add (name + juce::String (s));

                node.appendChild (makeArrangementNode (name, titles), nullptr);
            }
        });
}

void ArrangementSwitchTest::settle()
{
    // Device tasks may post messages and messages may queue tasks, so the rounds repeat until a
    // pump returns 0 with no task queued.
    do
        drainDeviceThread();
    while (testing_support::pumpMessages() > 0 || manager().getNumQueuedTasks() > 0);
}
