#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The program's one way to open a project tree, as the layers below the
    application reach it: besides loading the tree as the project, it gives
    the main window the new tree and its title. The program provides it to its
    engine; an engine without a program (a test's) has only its OpenProject.
    Message thread only.
*/
class ProjectOpener
{
public:
    virtual ~ProjectOpener() = default;

    /**
        Opens a changed copy of the open project in its place. It keeps the
        project's file, which still holds the project as it was, so it counts
        as unsaved.
    */
    virtual void openEditedProject (const juce::ValueTree& projectRoot) = 0;

protected:
    ProjectOpener() = default;
};
