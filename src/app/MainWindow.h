#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's main window; closing it quits the program. */
class MainWindow final : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name);

    void closeButtonPressed() override;

    /** The smallest size, 1240 × 740 at display scale 1, larger or smaller as the framework's scale shrinks or grows.
     */
    void updateMinimumSize();

    static constexpr int minimumWidth = 1240, minimumHeight = 740;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
