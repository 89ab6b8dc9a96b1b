/*
 * Creates the editors once, then shows the one whose kind matches the output's node type.
 * showOutput binds the editor and records it in currentEditor, and layoutContent turns that into
 * visibility and bounds, so a later layout keeps the same choice.
 */
#include "ui/mapping/OutputSettingsPanel.h"

#include "engine/KorvelEngine.h"
#include "ui/mapping/OutputKindViews.h"

OutputSettingsPanel::OutputSettingsPanel (KorvelEngine& engineToUse)
    : InspectorPanelComponent ("Settings"),
      engine (engineToUse)
{
    for (const auto& kind : OutputKindViews::all())
    {
        if (kind.editor.make == nullptr)
            continue;

        // The address of the OutputKindViews entry is kept, so that table must outlive the panel.
        auto& editor = editors.emplace_back (KindEditor { &kind, kind.editor.make (engine) });
        addChildComponent (*editor.component);
    }

    heading.setText ({}, juce::dontSendNotification);
    heading.setJustificationType (juce::Justification::left);
    heading.setFont (juce::Font (14.0f, juce::Font::bold));
    addAndMakeVisible (heading);
}

OutputSettingsPanel::~OutputSettingsPanel() = default;

void OutputSettingsPanel::showOutput (juce::ValueTree output)
{
    // Cleared first, so an output without a matching editor ends with the heading and editors
    // hidden.
    currentEditor = nullptr;

    for (auto& editor : editors)
    {
        if (output.isValid() && output.hasType (editor.kind->type))
        {
            editor.kind->editor.show (*editor.component, output);
            currentEditor = editor.component.get();
            heading.setText (editor.kind->editor.heading, juce::dontSendNotification);
            break;
        }
    }

    const auto title = juce::jmin (23, getHeight());
    layoutContent ({ 0, title, getWidth(), getHeight() - title });
}

void OutputSettingsPanel::layoutContent (juce::Rectangle<int> area)
{
    for (auto& editor : editors)
        editor.component->setVisible (false);

    heading.setVisible (false);

    area.removeFromLeft (8);
    area.removeFromTop (15);
    // Below a strip of 23 the heading starts at 23 + 15 = 38 and the editor at 38 + 16 + 10 = 64.
    // A panel 300 high leaves the editor 236.
    heading.setBounds (area.removeFromTop (16));
    area.removeFromTop (10);

    if (currentEditor != nullptr)
    {
        heading.setVisible (true);
        currentEditor->setVisible (true);
        currentEditor->setBounds (area);
    }
}
