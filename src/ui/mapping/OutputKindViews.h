#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <span>

class KorvelEngine;

/**
    The windows' record of one kind of output, under the node type of its
    record in OutputKinds: its icon, the line that tells what an output of it
    sends, whether the output-type list offers it, and its settings editor.
    Every kind of OutputKinds has one; a test holds the two lists together.
*/
struct OutputKindView
{
    /** What an output of the kind sends, in one line. */
    using Summary = juce::String (*) (const juce::ValueTree& output, KorvelEngine& engine);

    /** The settings editor of the kind: made once by each settings panel, bound to whichever output it shows. */
    struct Editor
    {
        const char* heading = nullptr;
        std::unique_ptr<juce::Component> (*make) (KorvelEngine& engine) = nullptr;
        void (*show) (juce::Component& editor, juce::ValueTree output) = nullptr;
    };

    const juce::Identifier& type;
    const char* icon = nullptr;

    /** Whether the output-type list offers the kind: projects keep the kinds no longer offered. */
    bool offered = true;

    Summary summary = nullptr;

    /** Whether a one-output tile shows the mapping output's name, when it has one, in place of the summary. */
    bool nameOnTile = false;

    /** Whether an output's overview row shows the summary; when not, the row shows no text. */
    bool summaryOnRow = true;

    /** No maker: outputs of the kind have no settings. */
    Editor editor {};
};

namespace OutputKindViews
{
/** Every kind's record, in the order of OutputKinds. */
std::span<const OutputKindView> all();

/** The record of an output node type, or nullptr for a type that is no output kind. */
const OutputKindView* find (const juce::Identifier& nodeType);
} // namespace OutputKindViews
