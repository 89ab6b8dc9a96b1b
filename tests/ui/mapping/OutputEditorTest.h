#pragma once

#include "core/ApplicationSettings.h"
#include "outputs/OutputIDs.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/look/ThemeColours.h"

/**
    Fixture for the output editors: one scene with a mapping output whose
    output nodes the model has filled with their defaults, settings of the
    test's own (where the OSC destinations live), a window on the
    desktop for the editor (so that refused entries open their callouts), the
    program's look-and-feel, and the project's XML to compare before and after.
*/
class OutputEditorTest : public ArrangementManagerTest
{
protected:
    /** Before the engine's destination list is made: it reads itself from the settings. */
    void handToEngine (Engine::Handed& engineMade) override
    {
        ArrangementManagerTest::handToEngine (engineMade);
        engineMade.provide<ApplicationSettings> (settings.get());
    }

    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        bindArrangements (1, 1);
        mappingOutput = Scene::createMappingOutput (arrangementNode().getChild (0), nullptr);
        settle();

        window.setBounds (0, 0, 500, 300);
        window.addToDesktop (0);
        window.setVisible (true);
        testing_support::runMessageLoopUntil ([this] { return window.getPeer() != nullptr; });
    }

    void TearDown() override
    {
        dismissCallouts();
        window.removeAllChildren();
        window.removeFromDesktop();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        ArrangementManagerTest::TearDown();
        settings.reset();
    }

    /** Appends an empty output node of that type, as the output list does, and lets the model fill it. */
    juce::ValueTree addOutput (const juce::Identifier& type)
    {
        juce::ValueTree node (type);
        mappingOutput.appendChild (node, nullptr);
        settle();
        return node;
    }

    /** Puts the editor into the window at the output editors' place. */
    void show (juce::Component& editor, int width = 450, int height = 130)
    {
        window.addAndMakeVisible (editor);
        editor.setBounds (0, 0, width, height);
    }

    juce::String projectXml() { return project->getTree().toXmlString(); }

    /** The editor as it shows in the inspector: drawn over the window background of the theme. */
    static juce::Image renderOnBackground (juce::Component& editor)
    {
        const auto drawn = testing_support::renderComponent (editor);
        juce::Image image (juce::Image::ARGB, drawn.getWidth(), drawn.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (getThemedColour (25, 32));
        g.drawImageAt (drawn, 0, 0);
        return image;
    }

    /** The message of the one open error callout ("" when none is open); every callout is closed. */
    static juce::String takeCalloutMessage()
    {
        testing_support::pumpMessages();
        const auto boxes = testing_support::findOpenCallOutBoxes();
        juce::String message;

        if (boxes.size() == 1)
        {
            auto* text = testing_support::findChild<juce::Label> (*boxes.getFirst());
            message = text != nullptr ? text->getText() : juce::String ("(no text)");
        }
        else if (boxes.size() > 1)
        {
            message = "(" + juce::String (boxes.size()) + " callouts)";
        }

        dismissCallouts();
        return message;
    }

    static void dismissCallouts()
    {
        for (auto* box : testing_support::findOpenCallOutBoxes())
            box->dismiss();

        testing_support::runMessageLoopUntil ([] { return testing_support::findOpenCallOutBoxes().isEmpty(); }, 2000);
    }

    std::unique_ptr<ApplicationSettings> settings = std::make_unique<ApplicationSettings> (clock);
    KorvelLookAndFeel lookAndFeel;
    juce::ValueTree mappingOutput;
    juce::Component window;
};
