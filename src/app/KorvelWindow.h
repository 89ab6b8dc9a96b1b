#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KorvelEngine;
class KorvelComponent;

/**
    The program's main document window: it shows one project's main
    component and passes the command shortcuts on from anywhere inside it.
    Closing it asks the application to quit. Message thread.
*/
class KorvelWindow final : public juce::DocumentWindow
{
public:
    /** Its main components show projects of the engine. */
    KorvelWindow (const juce::String& name, juce::ApplicationCommandManager& commandManager, KorvelEngine& engine);
    ~KorvelWindow() override;

    void closeButtonPressed() override;

    /** Shows a new main component over the project tree, at the smallest size, centred. */
    void setProjectContent (const juce::ValueTree& projectTree);

    /** The main component, or nullptr before a project was given. */
    KorvelComponent* getMainComponent() const;

    /** The smallest size, 1240 × 740 at display scale 1, larger or smaller as the framework's scale shrinks or grows.
     */
    void updateMinimumSize();

    static constexpr int minimumWidth = 1240, minimumHeight = 740;

private:
    juce::ApplicationCommandManager& commandManager;
    KorvelEngine& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvelWindow)
};
