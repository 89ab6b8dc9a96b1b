#pragma once

#include "ui/look/Labels.h"
#include "ui/look/LegacyIconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class Engine;

/**
    A greeting page for new users: four device pictures that each load an
    example preset, links to the maker's manual, tutorials, community and
    phone app pages, a button that closes the page and a tick box "Show this
    window at startup" that shows, unticked, that the page never opens by
    itself.
*/
class WelcomeComponent final : public juce::Component
{
public:
    /** Tells through the engine's alerts what it cannot open. */
    explicit WelcomeComponent (Engine& engine);

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The release of a picture that loaded the example: the window closes now. */
    void mouseUp (const juce::MouseEvent& event) override;

    /** The white text button of the links and of "Start a new project". */
    class WelcomeWindowButton final : public juce::TextButton
    {
    public:
        explicit WelcomeWindowButton (const juce::String& text) : juce::TextButton (text) {}
        void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;
    };

    /** A square in the accent colour, crossed in white while ticked. */
    class TickBox final : public juce::Button
    {
    public:
        TickBox();
        void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;
    };

    /** Finds the example preset among the installed presets and loads it, or says that it is missing. */
    void loadExamplePreset (const juce::String& presetFileName);

    static constexpr const char* examplePresetFileName = "Swell Chords.preset";
    static constexpr int initialSize = 660;

    /** How a link opens its page: the default browser, or a recorder in tests. */
    std::function<void (const juce::URL&)> openWebPage;

    enum Link
    {
        manual,
        tutorials,
        community,
        phoneApp,
        numLinks
    };

    std::array<LegacyIconButton, 4>& getPictureButtons() noexcept { return pictures; }
    std::array<RegularLabel, 4>& getPictureCaptions() noexcept { return captions; }
    WelcomeWindowButton& getLinkButton (Link link) noexcept { return *links[(size_t) link]; }
    WelcomeWindowButton& getStartButton() noexcept { return startButton; }
    TickBox& getTickBox() noexcept { return tickBox; }
    RegularLabel& getTitle() noexcept { return title; }
    RegularLabel& getInstruction() noexcept { return instruction; }
    RegularLabel& getTickBoxCaption() noexcept { return tickBoxCaption; }

private:
    Engine& engine;

    RegularLabel title, greeting, instruction;
    std::array<LegacyIconButton, 4> pictures;
    std::array<RegularLabel, 4> captions;
    std::array<std::unique_ptr<WelcomeWindowButton>, numLinks> links;
    WelcomeWindowButton startButton { "Start a new project" };
    RegularLabel tickBoxCaption;
    TickBox tickBox;
    bool closeWhenLetGo = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeComponent)
};
