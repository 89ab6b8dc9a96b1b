#pragma once

#include "core/PropertyOwner.h"
#include "core/SpinLockedValue.h"
#include "core/ValueMapper.h"

#include <atomic>

/**
    One input that the user defined for the OSC interface device: which
    messages feed it (by address and argument), how the value is read and
    under which set it is listed. Wraps one OSCINPUT node and keeps copies of
    its properties that the device's threads can read while the message
    thread edits the node.
*/
class OSCInput : public PropertyOwner
{
public:
    explicit OSCInput (const juce::ValueTree& node);

    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;

    // Any thread.
    juce::String getAddressPattern() const { return addressPattern.get(); }
    juce::String getInputName() const { return inputName.get(); }
    juce::Identifier getIdentifier() const { return identifier.get(); }
    int getArgument() const noexcept { return argument.load (std::memory_order_relaxed); }
    int getInputType() const noexcept { return inputType.load (std::memory_order_relaxed); }
    juce::String getInputSet() const { return inputSet.get(); }

    /** QualifierSetItemNames split at commas outside double quotes, untrimmed, empty names dropped. */
    juce::StringArray getQualifierSetItemNames() const { return splitItemNames (itemNames.get()); }

    /** The set a qualifier set forms of its own (its name, or "Unnamed Set [" and the identifier's end), else the
     * input set. */
    juce::String getInputSetName() const;

    /** The name the device lists the input under: its name, or its address when the name is blank. */
    juce::String getListedName() const;

    /** The identifiers of a qualifier set's items; only the device, rebuilding its inputs, fills and reads it. */
    juce::Array<juce::Identifier>& getQualifierSetItemIdentifiers() noexcept { return itemIdentifiers; }

    /** Keeps the value as the latest raw value and maps it from the input range onto 0..1. Any thread, no lock. */
    float mapMovementValue (float value) noexcept;
    float getLatestRawValue() const noexcept { return latestRawValue.load (std::memory_order_relaxed); }
    const ValueMapper& getValueMapper() const noexcept { return mapper; }

    void markForRemoval() noexcept { removalFlag.store (1); }
    bool isMarkedForRemoval() const noexcept { return removalFlag.load() != 0; }

    /** Splits a comma list of names: a comma between double quotes does not split, the quotes stay. */
    static juce::StringArray splitItemNames (const juce::String& text);

    /** "OSC_" and the 32 hexadecimal digits of a new random UUID. */
    static juce::String makeIdentifierText();

private:
    void readRange (const juce::Identifier& property);
    void copyLatestValueInto (const juce::Identifier& property);

    juce::Array<juce::Identifier> itemIdentifiers;
    SpinLockedValue<juce::String> addressPattern, inputName;
    SpinLockedValue<juce::Identifier> identifier;
    std::atomic<int> argument { 0 };
    SpinLockedValue<juce::String> inputSet;
    std::atomic<int> inputType { 3 };
    SpinLockedValue<juce::String> itemNames;
    std::atomic<int> removalFlag { 0 };
    ValueMapper mapper;
    std::atomic<float> latestRawValue { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (OSCInput)
};
