/*
 * Mirrors one OSCINPUT node into members that other threads can read while the message thread
 * edits the node. refreshFromTree copies the whole node, and valueTreePropertyChanged then updates
 * the one copy whose property changed. Incoming values pass through mapMovementValue, which also
 * remembers the raw value, so that copyLatestValueInto can later make it an end of the input
 * range.
 */
#include "devices/other/OSCInput.h"

#include "devices/DeviceInputEvent.h"
#include "devices/other/OscInterfaceIDs.h"

OSCInput::OSCInput (const juce::ValueTree& node) : PropertyOwner (IDs::OSCINPUT)
{
    // Starting ranges; the node's InputMinValue and InputMaxValue replace the input side through
    // readRange.
    mapper.setRanges (0.0f, 1.0f, 0.0f, 1.0f, 0.0f);

    declareProperty (IDs::AddressPattern, "/address");
    declareProperty (IDs::Argument, 0);
    declareProperty (IDs::InputType, 3);
    declareProperty (IDs::InputName, juce::String());
    declareProperty (IDs::InputSet, "OSC Inputs");
    declareProperty (IDs::InputMinValue, 0.0);
    declareProperty (IDs::InputMaxValue, 1.0);
    declareProperty (IDs::QualifierSetItemNames, "Item 1, Item 2, Item 3");
    // Only a node without an identifier takes this one: a node keeps its identifier for life.
    declareProperty (IDs::Identifier, makeIdentifierText());

    setTree (node);
}

juce::String OSCInput::makeIdentifierText() { return "OSC_" + juce::Uuid().toString(); }

void OSCInput::refreshFromTree()
{
    addressPattern.set (tree[IDs::AddressPattern].toString());
    // A node whose identifier was blanked gets a new one: an input needs a name to be found by.
    if (tree.isValid() && tree[IDs::Identifier].toString().isEmpty())
        tree.setProperty (IDs::Identifier, makeIdentifierText(), nullptr);

    // Read after the blank check above, since a juce::Identifier must not be made from empty text.
    // Without a valid node the identifier is null.
    identifier.set (tree.isValid() ? juce::Identifier (tree[IDs::Identifier].toString()) : juce::Identifier());
    argument.store ((int) tree[IDs::Argument]);
    inputName.set (tree[IDs::InputName].toString());
    inputSet.set (tree[IDs::InputSet].toString());
    inputType.store ((int) tree[IDs::InputType]);
    itemNames.set (tree[IDs::QualifierSetItemNames].toString());
    readRange (IDs::InputMinValue);
    readRange (IDs::InputMaxValue);
}

void OSCInput::readRange (const juce::Identifier& property)
{
    const auto value = (float) (double) tree[property];

    if (property == IDs::InputMinValue)
        mapper.setInputMin (value);
    else
        mapper.setInputMax (value);
}

void OSCInput::copyLatestValueInto (const juce::Identifier& property)
{
    // This is the value before mapping, so it can lie outside the present range and widen it.
    // Before any message it is 0.
    const auto latest = (double) getLatestRawValue();

    // Announced only when it changes, so a second press with the same value does not rebuild the inputs.
    if ((double) tree[property] != latest)
        tree.setProperty (property, latest, nullptr);
}

void OSCInput::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    // A ValueTree also reports changes in its child nodes, which must not overwrite this input's
    // copies.
    if (changedTree != tree)
        return;

    // The two SetInput... properties work as triggers: their own value is not read, and the change
    // they make to the minimum or maximum comes back here and reaches the mapper through
    // readRange. The identifier has no branch, as only refreshFromTree reads it.
    if (property == IDs::AddressPattern)
        addressPattern.set (tree[property].toString());
    else if (property == IDs::Argument)
        argument.store ((int) tree[property]);
    else if (property == IDs::InputName)
        inputName.set (tree[property].toString());
    else if (property == IDs::InputSet)
        inputSet.set (tree[property].toString());
    else if (property == IDs::InputType)
        inputType.store ((int) tree[property]);
    else if (property == IDs::QualifierSetItemNames)
        itemNames.set (tree[property].toString());
    else if (property == IDs::InputMinValue || property == IDs::InputMaxValue)
        readRange (property);
    else if (property == IDs::SetInputMinValueToLatestValue)
        copyLatestValueInto (IDs::InputMinValue);
    else if (property == IDs::SetInputMaxValueToLatestValue)
        copyLatestValueInto (IDs::InputMaxValue);
}

juce::String OSCInput::getInputSetName() const
{
    if (getInputType() != (int) DeviceInputType::QualifierSet)
        return getInputSet();

    const auto name = getInputName();

    if (name.isNotEmpty())
        return name;

    return "Unnamed Set [" + getIdentifier().toString().getLastCharacters (6) + "]";
}

juce::String OSCInput::getListedName() const
{
    const auto name = getInputName();
    // Trimmed only for the test: a name of spaces gives way to the address, while a real name is
    // returned with its spaces.
    return name.trim().isEmpty() ? getAddressPattern() : name;
}

float OSCInput::mapMovementValue (float value) noexcept
{
    latestRawValue.store (value, std::memory_order_relaxed);
    return mapper.map (value);
}

// The text a,"b, c",,d gives a, then "b, c" with its quotes, then d; the empty piece between the
// two commas is dropped. After a quote that is never closed, the rest of the text is one name.
juce::StringArray OSCInput::splitItemNames (const juce::String& text)
{
    juce::StringArray names;
    auto start = text.getCharPointer();
    auto p = start;
    bool quoted = false;

    for (;;)
    {
        const auto c = *p;

        // The end of the text shares this branch with the comma, so the last name is added without
        // needing a comma after it, even inside an open quote.
        if (c == 0 || (c == ',' && ! quoted))
        {
            if (p != start)
                names.add (juce::String (start, p));

            if (c == 0)
                break;

            start = p + 1;
        }
        else if (c == '"')
        {
            quoted = ! quoted;
        }

        ++p;
    }

    return names;
}
