/*
 * Shows the scene notes in a native desktop window and leaves its own deletion to the owner.
 */
#include "ui/scene/SceneNotesWindow.h"

#include "ui/ApplicationCommands.h"

SceneNotesWindow::SceneNotesWindow (Owner& windowOwner, KorvelEngine& engine, juce::Component* centreOver)
    : juce::DocumentWindow ("Scene Notes", juce::Colours::black, juce::DocumentWindow::allButtons, true),
      owner (windowOwner),
      notes (new SceneNotesComponent (engine))
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    // The window now owns and deletes the notes; the member is only a borrowed pointer.
    setContentOwned (notes, true);
    centreAroundComponent (centreOver, 500, 400);
    ApplicationCommands::passKeysTo (*this);
    setVisible (true);
}

void SceneNotesWindow::closeButtonPressed() { owner.deleteSceneNotesWindow(); }
