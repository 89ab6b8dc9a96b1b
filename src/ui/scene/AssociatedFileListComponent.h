#pragma once

#include "ui/look/Labels.h"

class Engine;

/**
    The arrangement manager's one-line summary of an arrangement's associated
    files ("intro.txt (+2 others)"), taken when the cell is made; a
    double-click opens the files in their viewer.
*/
class AssociatedFileListComponent : public juce::Component
{
public:
    /** Lists the files of an arrangement of the engine. */
    AssociatedFileListComponent (Engine& engine, juce::ValueTree arrangement);

    /** The summary of a list of stored paths: empty, the first file's name, or that name and how many others. */
    static juce::String summarise (const juce::StringArray& paths);

    juce::Label& getLabel() noexcept { return label; }

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override { label.setBounds (getLocalBounds()); }

private:
    Engine& engine;

    juce::ValueTree arrangement;
    RegularLabel label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssociatedFileListComponent)
};
