/*
 * A form that gathers a preset's texts and attachments and hands them to the preset's own writer.
 * The constructor takes the name and device list from the preset and leaves the other texts blank.
 * A click on Save checks the required texts, copies the form into the preset and starts the write,
 * whose callback closes the dialog on success. The attachment list can also change the
 * requirements box through its callback.
 */
#include "ui/presets/PresetBuilderComponent.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "ui/DialogWindowManager.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

#include <tuple>

namespace
{
void showBuilderAlert (Alerts& alerts, const juce::String& title, const juce::String& message)
{
    alerts.show ({ title, message, AlertSpec::Icon::none, { { "OK", 0 } } }, {});
}
} // namespace

// The preset must not be null, because its name and devices are read here. The parameter is empty
// once moved from, so the body uses the member.
PresetBuilderComponent::PresetBuilderComponent (Engine& engineToUse, std::shared_ptr<Preset> presetToBuild)
    : engine (engineToUse),
      preset (std::move (presetToBuild))
{
    setSize (600, 600);

    titleLabel.setText ("Create Preset", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (24.0f));

    // The creator, requirements and tags boxes start empty whatever the preset already holds, and
    // save() replaces the stored values with what stands in the boxes.
    const std::pair<juce::Label*, juce::String> texts[] = {
        { &nameLabel, "Preset Name" },
        { &nameBox, preset->getName() },
        { &creatorLabel, "Creator Name" },
        { &creatorBox, {} },
        { &devicesLabel, "Device(s)" },
        { &devicesBox, preset->getDeviceNames().joinIntoString (", ") },
        { &requirementsBox, {} },
        { &requirementsLabel, "Requirements" },
        { &tagsBox, {} },
        { &tagsLabel, "Tags" },
        { &descriptionLabel, "Description" },
        { &attachmentsLabel, "Attachments" },
    };

    addAndMakeVisible (titleLabel);

    for (auto& [label, text] : texts)
    {
        label->setText (text, juce::dontSendNotification);
        addAndMakeVisible (label);
    }

    nameBox.setTooltip (Tooltips::getTooltip (110));
    creatorBox.setTooltip (Tooltips::getTooltip (111));
    // For display only: no click opens an editor, and save() does not read this box back.
    devicesBox.setEditable (false, false, false);

    descriptionEditor.setFont (juce::Font (12.0f));
    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    addAndMakeVisible (descriptionEditor);

    attachmentList.setColour (juce::ListBox::backgroundColourId, getThemedColour (29, 37));
    attachmentList.setColour (juce::ListBox::textColourId, getThemedColour (41, 20));
    attachmentList.setColour (juce::ListBox::outlineColourId, getColourForId (42));
    attachmentList.onAnalogLabConfigAdded = [this] { addAnalogLabRequirement(); };
    addAndMakeVisible (attachmentList);

    saveButton.setButtonText ("Save");
    addAndMakeVisible (saveButton);
    saveButton.addListener (this);
}

PresetBuilderComponent::~PresetBuilderComponent() { saveButton.removeListener (this); }

void PresetBuilderComponent::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        save();
}

// Stops at the first missing text, before the preset is touched: with name and description both
// empty, only the name alert appears.
void PresetBuilderComponent::save()
{
    // Only an empty text is missing: white space counts as content.
    const std::tuple<juce::String, const char*, const char*> required[] = {
        { nameBox.getText(), "No Preset Name Added", "Please add a preset name" },
        { creatorBox.getText(), "No Creator Name Added", "Please enter the name of the preset creator" },
        { descriptionEditor.getText(), "No Description Added", "Please add a description of the preset" },
    };

    for (auto& [text, title, message] : required)
        if (text.isEmpty())
            return showBuilderAlert (engine.getAlerts(), title, message);

    preset->setName (nameBox.getText());
    preset->getTree().setProperty (IDs::Description, descriptionEditor.getText(), nullptr);
    preset->getTree().setProperty (IDs::Creator, creatorBox.getText(), nullptr);

    // The boxes hold the whole lists: saving again after a failure stores each entry once.
    preset->clearTagsAndRequirements();
    preset->setRequirements (requirementsBox.getText());
    preset->setTags (tagsBox.getText());

    // The form may be deleted before the writer calls back. The weak reference then yields null,
    // where a captured this would dangle.
    juce::WeakReference<PresetBuilderComponent> self (this);

    // A save that failed has said why already, in an alert of its own; one cancelled says nothing. Either way the form
    // stays as typed.
    preset->writePresetFile (attachmentList.getAttachmentPaths(), attachmentList.getLaunchTargets(),
                             [self] (bool written)
                             {
                                 if (auto* builder = self.get(); builder != nullptr && written)
                                     closeEnclosingDialog (*builder, 0);
                             });
}

// Both searches are case-sensitive. An empty box becomes "Arturia Analog Lab", "Foo" becomes "Foo,
// Arturia Analog Lab", and in "Foo, Analog Lab" the short name is replaced by the full one.
void PresetBuilderComponent::addAnalogLabRequirement()
{
    auto text = requirementsBox.getText();

    // Tested first because the full name contains the short one: without this exit a second call
    // would produce "Arturia Arturia Analog Lab".
    if (text.contains ("Arturia Analog Lab"))
        return;

    if (text.contains ("Analog Lab"))
        text = text.replace ("Analog Lab", "Arturia Analog Lab");
    else
        text = text + (text.isEmpty() || text.endsWithChar (',') ? "" : ", ") + "Arturia Analog Lab";

    requirementsBox.setText (text, juce::dontSendNotification);
}

void PresetBuilderComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, "Preset Builder", {});
}

// At 600 by 600 the left column is 270 wide from x 16 and the right one 288 wide from x 296, both
// running from y 81 to 536.
void PresetBuilderComponent::resized()
{
    auto area = getLocalBounds();
    area = area.withTrimmedLeft (juce::jmin (16, area.getWidth()));
    area = area.withTrimmedRight (juce::jmin (16, area.getWidth()));
    area = area.withTrimmedTop (juce::jmin (24, area.getHeight()));
    area = area.withTrimmedBottom (juce::jmin (24, area.getHeight()));

    // Capped at the height left, so in a form that is too low the later pieces shrink to nothing.
    const auto take = [] (juce::Rectangle<int>& from, int height)
    { return from.removeFromTop (juce::jmin (height, from.getHeight())); };
    const auto takeBottom = [] (juce::Rectangle<int>& from, int height)
    { return from.removeFromBottom (juce::jmin (height, from.getHeight())); };

    take (area, 23);
    titleLabel.setBounds (take (area, 24));
    take (area, 10);

    saveButton.setBounds (takeBottom (area, 20).withSizeKeepingCentre (juce::jmin (80, area.getWidth()), 20));
    takeBottom (area, 20);

    auto left = area.removeFromLeft (juce::jmin (270, area.getWidth()));
    auto right = area.withTrimmedLeft (juce::jmin (10, area.getWidth()));

    const std::pair<juce::Component*, juce::Component*> rows[] = { { &nameLabel, &nameBox },
                                                                   { &creatorLabel, &creatorBox },
                                                                   { &devicesLabel, &devicesBox },
                                                                   { &requirementsLabel, &requirementsBox },
                                                                   { &tagsLabel, &tagsBox } };

    // Each row uses 20 + 3 + 22 + 10 = 55 pixels, so the five take 275 and the attachments label
    // starts at y 356 in a 600 pixel form.
    for (auto [label, box] : rows)
    {
        label->setBounds (take (left, 20));
        take (left, 3);
        box->setBounds (take (left, 22));
        take (left, 10);
    }

    attachmentsLabel.setBounds (take (left, 20));
    take (left, 3);
    attachmentList.setBounds (left);

    // Needs the bounds set by the loop above: the description label lines up with the name label,
    // and its editor starts level with the name box.
    descriptionLabel.setBounds (nameLabel.getBounds().withX (right.getX()).withWidth (right.getWidth()));
    descriptionEditor.setBounds (right.withTop (nameBox.getY()));
}
