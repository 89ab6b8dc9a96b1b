#pragma once

#include <juce_data_structures/juce_data_structures.h>

struct EngineFlags;

/**
    Base of every model object that stands for one node of the project tree.

    A derived class declares the properties (with defaults) and child types its
    node must carry; binding brings the node into that shape, listens to it and
    rebuilds the object's state from it. The tree stays the only authoritative
    state; binding never leaves undo history.
*/
class PropertyOwner : public juce::ValueTree::Listener
{
public:
    explicit PropertyOwner (juce::Identifier nodeTypeToUse);
    ~PropertyOwner() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    /** Rebuilds the object's state from the bound tree; must cope with an invalid tree. */
    virtual void refreshFromTree() = 0;

    /** Runs after the tree has been conformed and before the owner listens to it. */
    virtual void initialiseTree() {}

    void declareProperty (const juce::Identifier& name, const juce::var& defaultValue);
    void addRequiredChildType (const juce::Identifier& type);

    /** Binds the owner to a node: conforms it, creates required children, listens and refreshes. */
    void setTree (const juce::ValueTree& newTree);

    juce::ValueTree& getTree() noexcept { return tree; }
    const juce::ValueTree& getTree() const noexcept { return tree; }

    const juce::Identifier& getNodeType() const noexcept { return nodeType; }
    const juce::NamedValueSet& getDeclaredProperties() const noexcept { return declaredProperties; }
    const juce::Array<juce::Identifier>& getRequiredChildTypes() const noexcept { return requiredChildTypes; }

    juce::var getProperty (const juce::Identifier& name) const;

    /**
        Sets the property without undo, unless the node holds it already as the
        project file stores it (a number read back from a file is text): what a
        device learns again as it connects is then no change of the project.
    */
    void setPropertyWithoutUndo (const juce::Identifier& name, const juce::var& value);

protected:
    /** Conforming then leaves the engine's solo counter out of its messages: a default is no toggle. */
    void leaveSoloCounterOutOfConforming (const EngineFlags& flags) noexcept { conformingFlags = &flags; }

    juce::Identifier nodeType;
    juce::ValueTree tree;
    juce::NamedValueSet declaredProperties;
    juce::Array<juce::Identifier> requiredChildTypes;

private:
    void conformTree();

    const EngineFlags* conformingFlags = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PropertyOwner)
};
