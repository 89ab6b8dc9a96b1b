#include "core/Engine.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "second_deadlock_stack=1"; }
#endif

/** For test programs built on the framework's events alone: the test's own thread is the message thread. */
namespace
{
/** Every test with an engine of its own, for what it installs (a ManualClock) to go with it. */
class FreshEnginePerTest final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override { engine = std::make_unique<Engine>(); }
    void OnTestEnd (const ::testing::TestInfo&) override { engine = nullptr; }

private:
    std::unique_ptr<Engine> engine;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshEnginePerTest());
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
