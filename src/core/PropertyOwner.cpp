/*
 * Keeps a project node in the shape its owner declared. Declarations must come before setTree,
 * which applies them as it binds: missing properties and children are added, undeclared properties
 * dropped, and the derived class then rebuilds its state. Later reads and writes go straight to
 * the node, without undo.
 */
#include "core/PropertyOwner.h"

#include "core/EngineFlags.h"

PropertyOwner::PropertyOwner (juce::Identifier nodeTypeToUse) : nodeType (std::move (nodeTypeToUse)) {}

PropertyOwner::~PropertyOwner() = default;

void PropertyOwner::declareProperty (const juce::Identifier& name, const juce::var& defaultValue)
{
    declaredProperties.set (name, defaultValue);
}

void PropertyOwner::addRequiredChildType (const juce::Identifier& type) { requiredChildTypes.add (type); }

void PropertyOwner::setTree (const juce::ValueTree& newTree)
{
    // Done before the assignment, since a ValueTree with listeners reports being pointed at
    // another node through valueTreeRedirected.
    tree.removeListener (this);
    tree = newTree;

    if (tree.isValid())
    {
        conformTree();

        for (auto& type : requiredChildTypes)
            tree.getOrCreateChildWithName (type, nullptr);
    }

    // An invalid tree gets here too. Changes made by initialiseTree do not call this owner back.
    initialiseTree();
    tree.addListener (this);
    refreshFromTree();
}

void PropertyOwner::conformTree()
{
    auto* excluded = conformingFlags != nullptr ? conformingFlags->listenerExcludedFromConforming.load() : nullptr;

    for (auto& declared : declaredProperties)
        if (! tree.hasProperty (declared.name))
            tree.setPropertyExcludingListener (excluded, declared.name, declared.value, nullptr);

    // The index moves only past a kept property, as a removal shifts the next one down: with a and
    // b declared, {a, x, b} loses x at 1, then finds b at 1.
    for (int i = 0; i < tree.getNumProperties();)
    {
        auto name = tree.getPropertyName (i);

        if (declaredProperties.contains (name))
            ++i;
        else
            tree.removeProperty (name, nullptr);
    }
}

juce::var PropertyOwner::getProperty (const juce::Identifier& name) const
{
    if (! tree.isValid())
        return {};

    return tree.getProperty (name);
}

namespace
{
/**
    Whether the node already holds the value as the project file would store
    it: a value read from a file is text, so setting the same number again
    must not count as a change of the project.
*/
bool holdsAsStored (const juce::ValueTree& node, const juce::Identifier& name, const juce::var& value)
{
    const auto* held = node.getPropertyPointer (name);

    if (held == nullptr)
        return false;

    const auto isPlain = [] (const juce::var& v)
    { return ! (v.isObject() || v.isArray() || v.isBinaryData() || v.isMethod()); };

    // As text, a void value and an empty string would look the same, so the type decides here.
    if (! isPlain (*held) || ! isPlain (value) || held->isVoid() != value.isVoid())
        return held->equalsWithSameType (value);

    // The number 48000 matches the text "48000".
    return held->toString() == value.toString();
}
} // namespace

void PropertyOwner::setPropertyWithoutUndo (const juce::Identifier& name, const juce::var& value)
{
    if (tree.isValid() && ! holdsAsStored (tree, name, value))
        tree.setProperty (name, value, nullptr);
}
