#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/look/Labels.h"

#include <memory>
#include <vector>

class KorvelEngine;
struct OutputKindView;

/**
    The "Settings" panel of the mapping output inspector: under a heading,
    the editor of the output the inspector last chose. It holds one editor
    per kind of output that has settings (OutputKindViews), made once and
    bound to whichever output is shown; the others stay hidden. A Global
    Mute output has no settings.
*/
class OutputSettingsPanel : public InspectorPanelComponent
{
public:
    /** The editors of outputs of a scene of the engine. */
    explicit OutputSettingsPanel (KorvelEngine& engine);
    ~OutputSettingsPanel() override;

    /** Shows the output's editor under its heading; an empty tree or a Global Mute output leaves the panel empty. */
    void showOutput (juce::ValueTree output);

    int getPreferredWidth() override { return 360; }
    void layoutContent (juce::Rectangle<int> contentArea) override;
    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}

    // What tests look at.
    juce::Component* getCurrentEditor() const noexcept { return currentEditor; }
    PanelLabel& getHeading() noexcept { return heading; }

    /** The panel's editor of that class. */
    template <typename Editor>
    Editor* getEditor() const
    {
        for (const auto& editor : editors)
            if (auto* found = dynamic_cast<Editor*> (editor.component.get()))
                return found;

        return nullptr;
    }

private:
    struct KindEditor
    {
        const OutputKindView* kind;
        std::unique_ptr<juce::Component> component;
    };

    KorvelEngine& engine;

    juce::Component* currentEditor = nullptr;
    std::vector<KindEditor> editors;
    PanelLabel heading;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputSettingsPanel)
};
