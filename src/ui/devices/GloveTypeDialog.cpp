#include "ui/devices/GloveTypeDialog.h"

#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"
#include "ui/devices/GloveTypeSelectionComponent.h"

void GloveTypeDialog::chooseGloveType (std::function<void (juce::String)> onChosen)
{
    if (auto* windows = UserInterfaceServices::serviceOf<DialogWindowManager> (engine))
        windows->openDialogWindow ("Ondo Glove Selector",
                                   new GloveTypeSelectionComponent (engine, std::move (onChosen)));
}
