#include "service/firmware/BeginPage.h"

#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "service/firmware/UpdatableGlove.h"
#include "ui/WizardComponent.h"

namespace FirmwareScreens
{
BeginPage::~BeginPage()
{
    scanner.reset();
    finder.reset();
}

void BeginPage::handleCommandMessage (int commandId)
{
    if (commandId == WizardComponent::pageLeftCommand)
        leftBefore = true;

    if (commandId != WizardComponent::pageShownCommand)
        return;

    // The update took the port scanner and finder; a failed one comes back here to be tried again. A failure on
    // this page leaves them running: a glove may have restarted into its boot loader since its port was greeted.
    if (scanner == nullptr)
        lookAgain();
    else if (finder != nullptr && leftBefore)
        finder->greetSilentPortsAgain();
}

void BeginPage::lookAgain()
{
    // What was found before may be gone or changed by the update (a glove left in its boot loader): the page starts
    // as a new one, and the update's glove is let go. Its conversation goes too, so that the finder can greet the
    // port again, unless the boot loader still listens in it.
    forgetWhatWasFound();
    bootloaderPorts.clear();
    updateButton.setEnabled (true);
    auto conversation = wizard.getBootloaderConversation();
    wizard.setConnectionConfig (nullptr);
    wizard.setBootloaderConversation (nullptr);
    startLooking (*this, scanner, finder);

    // A boot loader answers one hello only: one the failed pass left listening is offered again in its conversation.
    if (conversation != nullptr && conversation->isListening())
        finder->keep (std::move (conversation));
}
} // namespace FirmwareScreens
