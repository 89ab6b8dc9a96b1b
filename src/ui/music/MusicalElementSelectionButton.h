#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The button of one chord (or one melody) in the music tools' inspectors.
    Its owner decides its looks: filled in amber while its toggle state is on
    (the element just played), outlined while it is the selected element, and
    showing its number, dimmed, when it has no text of its own. A click does
    not toggle it.
*/
class MusicalElementSelectionButton : public juce::Button
{
public:
    explicit MusicalElementSelectionButton (int index);

    int getIndex() const noexcept { return index; }

    bool isSelected = false;
    bool hasEmptyText = true;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const int index;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MusicalElementSelectionButton)
};
