#pragma once

#include "outputs/OutputKinds.h"
#include "ui/mapping/MappingOutputInspectorComponent.h"
#include "ui/mapping/OSCOutputComponent.h"
#include "ui/mapping/OutputEditorTest.h"

/** The output editors' fixture with a mapping output inspector on the window, at a size that fits its three panels. */
class OutputInspectorTest : public OutputEditorTest
{
protected:
    void SetUp() override
    {
        OutputEditorTest::SetUp();
        window.setBounds (0, 0, inspectorWidth, inspectorHeight);
    }

    void TearDown() override
    {
        inspector.reset();
        OutputEditorTest::TearDown();
    }

    /** A new inspector on the mapping output, placed and shown as the inspector area does. */
    MappingOutputInspectorComponent& openInspector()
    {
        inspector.reset();
        inspector = std::make_unique<MappingOutputInspectorComponent> (*engine, mappingOutput);
        window.addAndMakeVisible (*inspector);
        inspector->setBounds (0, 0, inspectorWidth, inspectorHeight);
        inspector->inspectorWasShown();
        testing_support::pumpMessages();
        return *inspector;
    }

    OutputListComponent& list() { return inspector->getOutputListPanel().getOutputListComponent(); }
    OutputSettingsPanel& settingsPanel() { return inspector->getSettingsPanel(); }

    /** A press on row k, as a person clicks it; the inspector then shows what the list posted. */
    void clickRow (int k)
    {
        auto* row = list().getRow (k);
        ASSERT_NE (row, nullptr) << "no row " << k;
        row->mouseDown (testing_support::mouseEventOn (*row, { 30.0f, 10.0f }));
        testing_support::pumpMessages();
    }

    bool pressKey (int keyCode, juce::ModifierKeys mods = {})
    {
        const auto used = list().keyPressed (juce::KeyPress (keyCode, mods, 0));
        testing_support::pumpMessages();
        return used;
    }

    /** An OSC output with that address, appended as the list does and filled in by the model. */
    juce::ValueTree addOsc (const juce::String& address)
    {
        auto node = addOutput (IDs::OSCOUTPUT);
        node.setProperty (IDs::AddressPattern, address, nullptr);
        return node;
    }

    /** The output the settings panel shows: the OSC editor's address, or the heading of another kind. */
    juce::String shownInSettings()
    {
        auto& panel = settingsPanel();

        if (panel.getCurrentEditor() == nullptr)
            return "(none)";

        if (auto* osc = panel.getEditor<OSCOutputComponent>(); panel.getCurrentEditor() == osc)
            return osc->getAddressBox().getText();

        return panel.getHeading().getText();
    }

    static constexpr int inspectorWidth = 900, inspectorHeight = 300;
    std::unique_ptr<MappingOutputInspectorComponent> inspector;
};
