#include "app/KorvelWindow.h"

#include "app/KorvelComponent.h"
#include "engine/KorvelEngine.h"

namespace
{
int scaledMinimum (int size) { return (int) ((float) size / juce::Desktop::getInstance().getGlobalScaleFactor()); }
} // namespace

KorvelWindow::KorvelWindow (const juce::String& name, juce::ApplicationCommandManager& commandManagerToUse,
                            KorvelEngine& engineToShow)
    : DocumentWindow (name, juce::Colour (153, 153, 153), DocumentWindow::allButtons, false),
      commandManager (commandManagerToUse),
      engine (engineToShow)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    updateMinimumSize();
}

KorvelWindow::~KorvelWindow()
{
    removeKeyListener (commandManager.getKeyMappings());
    clearContentComponent();
}

void KorvelWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void KorvelWindow::setProjectContent (const juce::ValueTree& projectTree)
{
    setContentOwned (new KorvelComponent (engine, projectTree, commandManager, this), true);

    // The window system's window is made only now, with the size limits set before; it is shown once it has its
    // project and its place, rather than empty in a corner while the project loads, where a window manager placed it
    // as it chose and now and then kept it.
    if (! isOnDesktop())
    {
        addToDesktop();

        if (auto* peer = getPeer())
            peer->setConstrainer (getConstrainer());
    }

    centreWithSize (scaledMinimum (minimumWidth), scaledMinimum (minimumHeight));
    setVisible (true);

    removeKeyListener (commandManager.getKeyMappings());
    addKeyListener (commandManager.getKeyMappings());
}

KorvelComponent* KorvelWindow::getMainComponent() const
{
    return dynamic_cast<KorvelComponent*> (getContentComponent());
}

void KorvelWindow::updateMinimumSize()
{
    constexpr int noLimit = (1 << 30) - 1;
    setResizeLimits (scaledMinimum (minimumWidth), scaledMinimum (minimumHeight), noLimit, noLimit);
}
