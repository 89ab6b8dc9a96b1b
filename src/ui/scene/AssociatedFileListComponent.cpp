/*
 * Condenses an arrangement's associated files into one line of text and opens the full viewer on a
 * double-click. The text is worked out once, in the constructor, and later edits to the files do
 * not change it. The arrangement handle is kept so that the viewer can work on the same node.
 */
#include "ui/scene/AssociatedFileListComponent.h"

#include "model/Arrangement.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/AssociatedFileComponent.h"
#include "ui/scene/AssociatedFilesViewerComponent.h"

AssociatedFileListComponent::AssociatedFileListComponent (Engine& engineToUse, juce::ValueTree arrangementToShow)
    : engine (engineToUse),
      arrangement (std::move (arrangementToShow))
{
    const auto colour = getThemedColour (22, 40);
    label.setColour (juce::Label::textColourId, colour);
    label.setColour (juce::Label::textWhenEditingColourId, colour);
    // Lets clicks through to this component, whose mouseDoubleClick would otherwise not get them.
    label.setInterceptsMouseClicks (false, false);
    label.setText (summarise (Arrangement::getAssociatedFiles (arrangement)), juce::dontSendNotification);
    addAndMakeVisible (label);
}

juce::String AssociatedFileListComponent::summarise (const juce::StringArray& paths)
{
    // Without this test an empty list would read " (+-1 others)". Two paths give "intro.txt (+1
    // other)".
    if (paths.isEmpty())
        return {};

    const auto first = AssociatedFileComponent::fileNameOf (paths[0]);

    if (paths.size() == 1)
        return first;

    const auto others = paths.size() - 1;
    return first + " (+" + juce::String (others) + (others == 1 ? " other)" : " others)");
}

void AssociatedFileListComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow (
        "Associated Files", new AssociatedFilesViewerComponent (engine, arrangement));
}
