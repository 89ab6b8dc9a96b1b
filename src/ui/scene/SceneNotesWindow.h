#pragma once

#include "ui/scene/SceneNotesComponent.h"

class KorvelEngine;

/**
    The desktop window of the scene notes, 500 × 400, centred over the
    owner's parent. Its close button asks the owner to drop it: the owner
    forgets its pointer first and then deletes the window.
*/
class SceneNotesWindow : public juce::DocumentWindow
{
public:
    /** What owns the one notes window. */
    class Owner
    {
    public:
        virtual ~Owner() = default;

        /** Forgets the window and deletes it. */
        virtual void deleteSceneNotesWindow() = 0;
    };

    /** Builds the window around new notes of the engine's scenes, centred over the component (when there is one). */
    SceneNotesWindow (Owner& owner, KorvelEngine& engine, juce::Component* centreOver);

    SceneNotesComponent& getNotes() noexcept { return *notes; }

    void closeButtonPressed() override;

private:
    Owner& owner;
    SceneNotesComponent* notes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneNotesWindow)
};
