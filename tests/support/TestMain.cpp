#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Behave as the application does: the framework installs its X error
    // handlers only for a stand-alone application, and without them a missing
    // window-manager atom on a bare X server ends the process.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    // The test's own thread is the message thread.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
