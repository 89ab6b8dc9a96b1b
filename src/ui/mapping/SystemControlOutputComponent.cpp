/*
 * Edits the action and the file path stored on one ValueTree node. The action chooser's items
 * stand in the order of the offered actions, and that shared order turns a selected index into the
 * stored action and back. Picking an action or binding a node ends in resized(), which besides
 * placing the controls refreshes the file label and shows the file row only for the load-file
 * action. A chosen file arrives through a callback, which writes to the node that was bound when
 * the chooser opened.
 */
#include "ui/mapping/SystemControlOutputComponent.h"

#include "outputs/OutputIDs.h"
#include "ui/FileChoosers.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/OutputEditorChoices.h"

#include <algorithm>

namespace
{
/** The name after the last separator; paths stored by the Windows program use backslashes. */
juce::String fileNameOf (const juce::String& path)
{
    // lastIndexOfChar gives -1 when the character is absent, so a bare name is kept whole: -1 + 1
    // is 0. In D:\a/b.txt the last separators are at 2 and 4, and the text from 5 is b.txt.
    const auto lastSeparator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return path.substring (lastSeparator + 1);
}
} // namespace

SystemControlOutputComponent::SystemControlOutputComponent (Engine& engineToUse) : engine (engineToUse)
{
    actionLabel.setText ("Action", juce::dontSendNotification);
    actionLabel.setTooltip (Tooltips::getTooltip (124));
    addAndMakeVisible (actionLabel);

    const auto& actions = OutputEditorChoices::systemControlActions();

    for (size_t i = 0; i < actions.size(); ++i)
        actionChooser.addItem (OutputEditorChoices::getSystemControlActionName (actions[i]), (int) i + 1);

    actionChooser.setTooltip (Tooltips::getTooltip (124));
    addAndMakeVisible (actionChooser);

    chooseFileButton.onClick = [this] { chooseFile(); };
    addChildComponent (chooseFileButton);
    fileLabel.setText ("[No File]", juce::dontSendNotification);
    addChildComponent (fileLabel);

    actionChooser.onChange = [this]
    {
        if (! node.hasType (IDs::SYSTEMCONTROLOUTPUT))
            return;

        const auto& offered = OutputEditorChoices::systemControlActions();
        const auto index = actionChooser.getSelectedItemIndex();
        // With nothing selected the index is -1, and an empty action is stored.
        const auto action = juce::isPositiveAndBelow (index, (int) offered.size()) ? offered[(size_t) index].toString()
                                                                                   : juce::String();
        node.setProperty (IDs::Action, action, nullptr);
        resized();
    };
}

void SystemControlOutputComponent::setOutputTree (juce::ValueTree newNode)
{
    node = newNode;

    const auto& offered = OutputEditorChoices::systemControlActions();
    const auto action = node[IDs::Action].toString();
    const auto found =
        std::find_if (offered.begin(), offered.end(), [&] (auto& offer) { return offer.toString() == action; });

    // Shown without change messages: showing a node never writes to it. An action that is not
    // offered leaves no choice shown, rather than the choice of the node shown before.
    if (found != offered.end())
        actionChooser.setSelectedItemIndex ((int) std::distance (offered.begin(), found), juce::dontSendNotification);
    else
        actionChooser.setSelectedId (0, juce::dontSendNotification);

    // Called directly because binding a node need not change the bounds, yet the file label and
    // the visibility of its row depend on the node.
    resized();
}

void SystemControlOutputComponent::updateFileLabel()
{
    const auto path = node[IDs::FilePath].toString();
    fileLabel.setText (path.isNotEmpty() ? fileNameOf (path) : juce::String ("[No File]"), juce::dontSendNotification);
    fileLabel.setTooltip (path);
}

void SystemControlOutputComponent::chooseFile()
{
    FileChooserSpec spec;
    spec.title = "Please select a file to open...";
    spec.initialLocation = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    spec.wildcard = "*";

    // The node the user asked for, even when another is bound before the answer comes.
    FileChoosers::of (engine).choose (
        spec,
        [safeThis = juce::Component::SafePointer (this), target = node] (const juce::File& file)
        {
            // An empty File leaves the stored path alone; target is invalid when no node was bound
            // at the time of asking.
            if (file == juce::File() || ! target.isValid())
                return;

            // Captures are const in this lambda, and setProperty is not a const method. The copy
            // refers to the same node, so the path lands there.
            auto writable = target;
            writable.setProperty (IDs::FilePath, file.getFullPathName(), nullptr);

            // The path is stored even if the component has been deleted meanwhile; only the
            // refresh needs it.
            if (safeThis != nullptr)
                safeThis->resized();
        });
}

void SystemControlOutputComponent::resized()
{
    const auto loadsFile = node[IDs::Action].toString() == IDs::LoadFile.toString();
    updateFileLabel();
    chooseFileButton.setVisible (loadsFile);
    fileLabel.setVisible (loadsFile);

    const auto width = getWidth();
    actionLabel.setBounds (0, 10, 100, 20);
    actionChooser.setBounds (110, 10, juce::jmin (width - 110, 150), 20);
    chooseFileButton.setBounds (0, 40, 100, 20);
    fileLabel.setBounds (110, 40, juce::jmin (width - 110, 150), 20);
}
