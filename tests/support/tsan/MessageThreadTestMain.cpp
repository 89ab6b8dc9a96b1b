#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "second_deadlock_stack=1"; }
#endif

/** For test programs built on the framework's events alone: the test's own thread is the message thread. */
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
