#include "ui/presets/PresetBuilderComponent.h"

#include "core/Alerts.h"
#include "model/ProjectFiles.h"
#include "ui/DialogWindowManager.h"

namespace
{
void tellUser (const juce::String& message)
{
    Alerts::get().show ({ "Create Preset", message, AlertSpec::Icon::warning, { { "OK", 1 } } }, {});
}
} // namespace

PresetBuilderComponent::PresetBuilderComponent (std::shared_ptr<Preset> presetToBuild)
    : preset (std::move (presetToBuild))
{
    nameEditor.setText (preset->getName(), false);
    creatorEditor.setText (preset->getCreator(), false);
    descriptionEditor.setMultiLine (true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setText (preset->getDescription(), false);

    for (auto* child : std::initializer_list<juce::Component*> { &nameLabel, &nameEditor, &creatorLabel, &creatorEditor,
                                                                 &descriptionLabel, &descriptionEditor, &saveButton })
        addAndMakeVisible (child);

    saveButton.onClick = [this]
    {
        if (save())
            closeEnclosingDialog (*this, 1);
    };

    setSize (400, 260);
}

void PresetBuilderComponent::resized()
{
    auto area = getLocalBounds().reduced (10);
    saveButton.setBounds (area.removeFromBottom (26).removeFromRight (80));
    area.removeFromBottom (8);

    for (auto [label, editor] : { std::pair { &nameLabel, &nameEditor }, std::pair { &creatorLabel, &creatorEditor } })
    {
        auto row = area.removeFromTop (24);
        label->setBounds (row.removeFromLeft (90));
        editor->setBounds (row);
        area.removeFromTop (8);
    }

    descriptionLabel.setBounds (area.removeFromLeft (90).removeFromTop (24));
    descriptionEditor.setBounds (area);
}

bool PresetBuilderComponent::save()
{
    const auto name = nameEditor.getText().trim();

    if (name.isEmpty())
    {
        tellUser ("Please give the preset a name.");
        return false;
    }

    const auto file =
        Preset::getUserPresetsFolder().getChildFile (juce::File::createLegalFileName (name) + Preset::fileExtension);

    // Never replace a preset the user saved before.
    if (file.exists())
    {
        tellUser ("A preset named \"" + name + "\" exists already. Please choose another name.");
        return false;
    }

    preset->setName (nameEditor.getText());
    preset->setCreator (creatorEditor.getText());
    preset->setDescription (descriptionEditor.getText());
    preset->getTree().setProperty (IDs::DateCreated, juce::Time::getCurrentTime().toString (true, true), nullptr);

    if (! writeValueTreeToXmlFile (preset->getTree(), file, false))
    {
        tellUser ("The preset could not be saved in " + file.getParentDirectory().getFullPathName() + ".");
        return false;
    }

    return true;
}
