/*
 * Edits one OSC input node through fields whose values refer directly to its properties, so no
 * code copies text back and forth. setInputTree points the fields at a node, or at empty values
 * when there is none, shows or hides them all and lays them out. The layout chooses between two of
 * the fields by the input's type, so it also runs when the type box changes. Without a valid node,
 * paintContent writes a notice instead.
 */
#include "ui/devices/OSCInputDetailsPanel.h"

#include "devices/DeviceInputEvent.h"
#include "devices/other/OscInterfaceIDs.h"
#include "ui/look/ThemeColours.h"

OSCInputDetailsPanel::OSCInputDetailsPanel() : InspectorPanelComponent ("Input")
{
    const std::pair<RegularLabel*, const char*> labels[] { { &nameLabel, "Name" },
                                                           { &addressLabel, "Address" },
                                                           { &inputSetLabel, "Input Set" },
                                                           { &argumentLabel, "Argument" },
                                                           { &qualifierNamesLabel,
                                                             "Qualifier Names (comma separated)" },
                                                           { &typeLabel, "Input Type" } };

    for (auto [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        // Added hidden, like the fields below: they appear only when setInputTree gets a valid
        // node.
        addChildComponent (*label);
    }

    for (auto* box : { &nameBox, &addressBox, &inputSetBox, &qualifierNamesBox })
    {
        box->setEditable (true);
        addChildComponent (*box);
    }

    addChildComponent (argumentBox);

    // The item ids are the stored InputType values and start at 1, because a ComboBox uses 0 for
    // no selection.
    for (int type = 1; type <= 4; ++type)
        typeBox.addItem (getInputTypeName (type), type);

    // The type decides whether the input set or the item names are shown, so a new type needs a
    // new layout.
    typeBox.onChange = [this] { layoutContent (getContentArea()); };
    addChildComponent (typeBox);
}

void OSCInputDetailsPanel::setInputTree (const juce::ValueTree& input)
{
    inputTree = input;
    const auto valid = inputTree.isValid();

    // Without an input the fields let go of the last one, so that nothing edits it any more.
    const auto bind = [&] (juce::Value& field, const juce::Identifier& property)
    { field.referTo (valid ? inputTree.getPropertyAsValue (property, nullptr) : juce::Value()); };

    bind (nameBox.getTextValue(), IDs::InputName);
    bind (addressBox.getTextValue(), IDs::AddressPattern);
    bind (inputSetBox.getTextValue(), IDs::InputSet);
    bind (argumentBox.value, IDs::Argument);
    bind (typeBox.getSelectedIdAsValue(), IDs::InputType);
    bind (qualifierNamesBox.getTextValue(), IDs::QualifierSetItemNames);

    // This shows both the input set and the qualifier names for a moment; the layoutContent call
    // below hides the one that does not fit the type, so it must come after.
    for (auto* child : getChildren())
        child->setVisible (valid);

    repaint();
    layoutContent (getContentArea());
}

void OSCInputDetailsPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    if (inputTree.isValid())
        return;

    g.setColour (getThemedColour (ColourIds::black, ColourIds::white));
    g.drawFittedText ("None Selected", contentArea, juce::Justification::centred, 1, 1.0f);
}

void OSCInputDetailsPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    if (! inputTree.isValid())
        return;

    // Leaves a margin of 5 on each side: a content width of 250 gives 240, a width of 11 gives 1,
    // and anything narrower gives 0 rather than a negative width.
    auto area = contentArea.withTrimmedLeft (juce::jmin (5, contentArea.getWidth()));
    area.setWidth (contentArea.getWidth() >= 11 ? contentArea.getWidth() - 10 : 0);

    // Each call cuts its piece off the top, so the order of the calls is the order on screen.
    // Eight rows and three gaps need a height of 172.
    const auto row = [&area] { return area.removeFromTop (20); };
    const auto gap = [&area] { area.removeFromTop (4); };

    nameLabel.setBounds (row());
    nameBox.setBounds (row());
    gap();

    auto labelRow = row();
    // The argument keeps its 60 first. Of a row of 240 the address gets 170, with 10 left between
    // them.
    argumentLabel.setBounds (labelRow.removeFromRight (juce::jmin (labelRow.getWidth(), 60)));
    addressLabel.setBounds (labelRow.withTrimmedRight (juce::jmin (labelRow.getWidth(), 10)));

    const auto boxRow = row();
    // The boxes copy their labels' left edge and width, so the labels must have their bounds by
    // now.
    addressBox.setBounds (addressLabel.getBounds().withY (boxRow.getY()).withHeight (boxRow.getHeight()));
    argumentBox.setBounds (argumentLabel.getBounds().withY (boxRow.getY()).withHeight (boxRow.getHeight()));
    gap();

    // A qualifier set is listed in a set of its own: its item names take the input set's place.
    const auto isSet = (int) inputTree[IDs::InputType] == (int) DeviceInputType::QualifierSet;
    auto& shownLabel = isSet ? qualifierNamesLabel : inputSetLabel;
    auto& shownBox = isSet ? static_cast<juce::Component&> (qualifierNamesBox) : inputSetBox;
    auto& hiddenLabel = isSet ? inputSetLabel : qualifierNamesLabel;
    auto& hiddenBox = isSet ? static_cast<juce::Component&> (inputSetBox) : qualifierNamesBox;

    // Both pairs are set on every layout, since the type may have changed since the last one.
    hiddenLabel.setVisible (false);
    hiddenBox.setVisible (false);
    shownLabel.setVisible (true);
    shownBox.setVisible (true);
    shownLabel.setBounds (row());
    shownBox.setBounds (row());
    gap();

    typeLabel.setBounds (row());
    typeBox.setBounds (row());
}
