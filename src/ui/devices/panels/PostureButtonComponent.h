#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PostureClassifier;

/**
    One posture of the posture panel: a click records an example of the
    posture from the device's current features, shift-click renames it and the
    right-click menu renames it or forgets its examples. It shows the
    posture's name, how many examples it has and, lit up, whether the device
    recognises it now.
*/
class PostureButtonComponent : public juce::Component,
                               public juce::SettableTooltipClient
{
public:
    PostureButtonComponent (int index, PostureClassifier& classifier);
    ~PostureButtonComponent() override;

    /** Reads the posture's example count from the classifier. */
    void updateExampleCount();
    void setRecognised (bool shouldBeRecognised);

    bool isRecognised() const noexcept { return recognised; }
    bool hasExamples() const noexcept { return withExamples; }
    int getIndex() const noexcept { return index; }

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getCountLabel() noexcept { return countLabel; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** A caption whose colours the button sets: they are put back after a theme change. */
    struct ButtonLabel : public RegularLabel
    {
        std::function<void()> onLookAndFeelChanged;

        void lookAndFeelChanged() override
        {
            RegularLabel::lookAndFeelChanged();

            if (onLookAndFeelChanged)
                onLookAndFeelChanged();
        }
    };

    void applyLabelColours();

    bool withExamples = false;
    bool recognised = false;
    const int index;
    PostureClassifier& classifier;
    ButtonLabel nameLabel, countLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PostureButtonComponent)
};
