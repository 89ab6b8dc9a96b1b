#include "ui/devices/GloveTypeDialog.h"

#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"
#include "ui/devices/GloveTypeSelectionComponent.h"

void GloveTypeDialog::chooseGloveType (std::function<void (juce::String)> onChosen)
{
    // The engine is offered this dialog until the program's holders go, a moment after the windows' services: a
    // question asked then, as the program closes, goes unanswered.
    if (auto* windows = UserInterfaceServices::serviceOf<DialogWindowManager> (engine))
        windows->openDialogWindow ("Ondo Glove Selector",
                                   new GloveTypeSelectionComponent (engine, std::move (onChosen)));
}
