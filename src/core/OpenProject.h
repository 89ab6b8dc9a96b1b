#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The open project as the layers below the model reach it: its KORVEL root
    tree, and reopening it from a changed copy. The model's project is the
    one; while it exists, its engine provides it. Message thread only.
*/
class OpenProject
{
public:
    virtual ~OpenProject() = default;

    virtual juce::ValueTree& getTree() noexcept = 0;

    /** Makes the tree the open project, as opening a file does. */
    virtual void loadProject (juce::ValueTree projectRoot) = 0;

protected:
    OpenProject() = default;
};
