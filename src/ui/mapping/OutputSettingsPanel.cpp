#include "ui/mapping/OutputSettingsPanel.h"

#include "engine/KorvelEngine.h"
#include "outputs/OutputIDs.h"

OutputSettingsPanel::OutputSettingsPanel (KorvelEngine& engineToUse)
    : InspectorPanelComponent ("Settings"),
      engine (engineToUse)
{
    for (auto* editor :
         std::initializer_list<juce::Component*> { &midiEditor, &oscEditor, &sceneSwitchEditor, &deviceFeedbackEditor,
                                                   &globalMuteEditor, &systemControlEditor, &speechEditor })
        addChildComponent (editor);

    heading.setText ({}, juce::dontSendNotification);
    heading.setJustificationType (juce::Justification::left);
    heading.setFont (juce::Font (14.0f, juce::Font::bold));
    addAndMakeVisible (heading);
}

void OutputSettingsPanel::showOutput (juce::ValueTree output)
{
    const auto type = output.getType();
    juce::String headingText;
    currentEditor = nullptr;

    if (! output.isValid()) {}
    else if (type == IDs::MIDIOUTPUT)
    {
        midiEditor.setOutputTree (output);
        currentEditor = &midiEditor;
        headingText = "MIDI Message";
    }
    else if (type == IDs::OSCOUTPUT)
    {
        oscEditor.setOutputTree (output);
        currentEditor = &oscEditor;
        headingText = "OSC Message";
    }
    else if (type == IDs::SCENESWITCHOUTPUT)
    {
        sceneSwitchEditor.setOutputTree (output);
        currentEditor = &sceneSwitchEditor;
        headingText = "Scene Switch";
    }
    else if (type == IDs::DEVICEFEEDBACKOUTPUT)
    {
        deviceFeedbackEditor.setOutputTree (output);
        currentEditor = &deviceFeedbackEditor;
        headingText = "Feedback";
    }
    else if (type == IDs::SYSTEMCONTROLOUTPUT)
    {
        systemControlEditor.setOutputTree (output);
        currentEditor = &systemControlEditor;
        headingText = "System Control";
    }
    else if (type == IDs::SPEECHOUTPUT)
    {
        speechEditor.setOutputTree (output);
        currentEditor = &speechEditor;
        headingText = "Speech";
    }

    if (currentEditor != nullptr)
        heading.setText (headingText, juce::dontSendNotification);

    const auto title = juce::jmin (23, getHeight());
    layoutContent ({ 0, title, getWidth(), getHeight() - title });
}

void OutputSettingsPanel::layoutContent (juce::Rectangle<int> area)
{
    for (auto* editor :
         std::initializer_list<juce::Component*> { &midiEditor, &oscEditor, &sceneSwitchEditor, &deviceFeedbackEditor,
                                                   &systemControlEditor, &speechEditor, &heading })
        editor->setVisible (false);

    area.removeFromLeft (8);
    area.removeFromTop (15);
    heading.setBounds (area.removeFromTop (16));
    area.removeFromTop (10);

    if (currentEditor != nullptr)
    {
        heading.setVisible (true);
        currentEditor->setVisible (true);
        currentEditor->setBounds (area);
    }
}
