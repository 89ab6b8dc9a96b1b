/*
 * Describes each output kind in one constant table, so that windows can treat all kinds alike. A
 * caller finds the record by node type, asks its summary function for the text, creates the editor
 * with make and binds it to an output with show. Editors travel as plain juce::Component, and only
 * the functions made by editorOf know their real class.
 */
#include "ui/mapping/OutputKindViews.h"

#include "engine/KorvelEngine.h"
#include "outputs/ArrangementControl.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "outputs/SceneSwitchOutputDevice.h"
#include "outputs/SystemControlOutputDevice.h"
#include "ui/mapping/DeviceFeedbackOutputComponent.h"
#include "ui/mapping/MIDIOutputComponent.h"
#include "ui/mapping/OSCOutputComponent.h"
#include "ui/mapping/SceneSwitchOutputComponent.h"
#include "ui/mapping/SpeechOutputComponent.h"
#include "ui/mapping/SystemControlOutputComponent.h"

#include <type_traits>

namespace
{
/** The editor of a kind: a component of that class, made with the engine when it takes one. */
template <typename EditorComponent>
constexpr OutputKindView::Editor editorOf (const char* heading)
{
    // The lambdas capture nothing, which lets them become plain function pointers in a constexpr
    // table. The cast in show is unchecked, so it must be given an editor that came from make of
    // the same record.
    return { heading,
             [] (KorvelEngine& engine) -> std::unique_ptr<juce::Component>
             {
                 // The branch not taken is never compiled. That matters for OSCOutputComponent,
                 // which has no default constructor and would fail in the other branch.
                 if constexpr (std::is_constructible_v<EditorComponent, KorvelEngine&>)
                     return std::make_unique<EditorComponent> (engine);
                 else
                     return std::make_unique<EditorComponent>();
             },
             [] (juce::Component& editor, juce::ValueTree output)
             { static_cast<EditorComponent&> (editor).setOutputTree (std::move (output)); } };
}

// A missing property reads as a void var and gives an empty string, so an OSC output without an
// address pattern has an empty summary.
juce::String textOf (const juce::ValueTree& output, const juce::Identifier& property)
{
    return output[property].toString();
}

// Fields left out keep the defaults of OutputKindView: offered, no name on the tile, summary on
// the row. Global Mute names no editor, so its make and show are null and must be tested before a
// call. The type is a reference, which lets the table be constexpr although the identifiers
// themselves are made at run time. Designated initialisers must follow the order in which the
// struct declares its fields.
constexpr OutputKindView views[] = {
    { .type = IDs::MIDIOUTPUT,
      .icon = "MIDI",
      .summary = [] (const juce::ValueTree& output, KorvelEngine&)
      { return MidiOutputDevice::getSummaryText (output); },
      .editor = editorOf<MIDIOutputComponent> ("MIDI Message") },
    { .type = IDs::OSCOUTPUT,
      .icon = "OSC",
      .summary = [] (const juce::ValueTree& output, KorvelEngine&) { return textOf (output, IDs::AddressPattern); },
      .nameOnTile = true,
      .editor = editorOf<OSCOutputComponent> ("OSC Message") },
    { .type = IDs::SCENESWITCHOUTPUT,
      .icon = "arrow_circle_right_24px",
      .summary = [] (const juce::ValueTree& output, KorvelEngine& engine)
      { return SceneSwitchOutputDevice::getTargetSceneTitle (output, engine.findProvided<ArrangementControl>()); },
      .editor = editorOf<SceneSwitchOutputComponent> ("Scene Switch") },
    // Where its device makes a view of the output, the tile and the rows show that view instead.
    { .type = IDs::DEVICEFEEDBACKOUTPUT,
      .icon = "device-feedback",
      .summary = [] (const juce::ValueTree&, KorvelEngine&) { return juce::String ("Feedback"); },
      .nameOnTile = true,
      .editor = editorOf<DeviceFeedbackOutputComponent> ("Feedback") },
    { .type = IDs::GLOBALMUTEOUTPUT,
      .icon = "album_24px",
      .summary = [] (const juce::ValueTree&, KorvelEngine&) { return juce::String ("Global Mute"); } },
    { .type = IDs::SYSTEMCONTROLOUTPUT,
      .icon = "build_circle_24px",
      .offered = false,
      .summary = [] (const juce::ValueTree& output, KorvelEngine&)
      { return SystemControlOutputDevice::getActionName (output); },
      .summaryOnRow = false,
      .editor = editorOf<SystemControlOutputComponent> ("System Control") },
    { .type = IDs::SPEECHOUTPUT,
      .icon = "record_voice_over_24px",
      .offered = false,
      .summary = [] (const juce::ValueTree& output, KorvelEngine&) { return textOf (output, IDs::Text); },
      .summaryOnRow = false,
      .editor = editorOf<SpeechOutputComponent> ("Speech") },
};
} // namespace

// The span views static storage, so it stays valid and callers own nothing.
std::span<const OutputKindView> OutputKindViews::all() { return views; }

const OutputKindView* OutputKindViews::find (const juce::Identifier& nodeType)
{
    // Node types are unique in the table, so the first match is the only one.
    for (const auto& view : views)
        if (view.type == nodeType)
            return &view;

    return nullptr;
}
