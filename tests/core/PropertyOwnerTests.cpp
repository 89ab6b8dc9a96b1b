/*
 * Binds an owner with three declared properties and one required child type to value trees, and
 * checks how binding makes each tree conform. Missing properties and the child are added,
 * undeclared properties are removed, and values already stored stay as they are. Listeners on the
 * tree record which changes are announced, while counters in the owner record its own callbacks.
 * The later tests cover binding to another tree or to none, the undo history, and writes that
 * store nothing new.
 */
#include "core/EngineFlags.h"
#include "core/PropertyOwner.h"
#include "support/PropertyNames.h"

#include <gtest/gtest.h>

namespace
{
const juce::Identifier node ("NODE"), child ("CHILD"), other ("OTHER");
const juce::Identifier alpha ("Alpha"), beta ("Beta"), gammaId ("Gamma");

// Declarations come before setTree because binding conforms the tree to what has been declared by
// then. The flags are handed over earlier still, so that the excluded listener is left out of the
// changes made by the first binding.
class Owner final : public PropertyOwner
{
public:
    explicit Owner (const juce::ValueTree& t, const EngineFlags* flags = nullptr) : PropertyOwner (node)
    {
        if (flags != nullptr)
            leaveSoloCounterOutOfConforming (*flags);

        declareProperty (alpha, 7);
        declareProperty (beta, "text");
        declareProperty (gammaId, true);
        addRequiredChildType (child);
        setTree (t);
    }

    void initialiseTree() override { ++initialisations; }
    void refreshFromTree() override { ++refreshes; }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++propertyChanges; }

    // Members are initialised before the constructor's body runs, so these already count the hooks
    // called by its setTree: a new owner starts with one initialisation and one refresh.
    int initialisations = 0, refreshes = 0, propertyChanges = 0;
};

struct CountingListener final : public juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override { changed.add (p.toString()); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& c) override { added.add (c.getType().toString()); }
    juce::StringArray changed, added;
};

using testing_support::propertyNames;
} // namespace

TEST (PropertyOwner, MissingPropertiesAreAppendedInDeclarationOrderWithDefaultTypes)
{
    juce::ValueTree t (node);
    t.setProperty (beta, "kept", nullptr);

    // Both listeners watch the same tree. The first shows that the additions are announced, the
    // second that the one named in the flags hears none of them.
    CountingListener listener, excluded;
    t.addListener (&listener);
    t.addListener (&excluded);
    EngineFlags flags;
    flags.listenerExcludedFromConforming = &excluded;

    Owner owner (t, &flags);

    // Beta was there before and keeps its place; Alpha and Gamma follow it in the order of their
    // declaration.
    EXPECT_EQ (propertyNames (t), juce::StringArray ({ "Beta", "Alpha", "Gamma" }));
    EXPECT_EQ (t[beta].toString(), "kept");
    EXPECT_TRUE (t[alpha].isInt());
    EXPECT_EQ ((int) t[alpha], 7);
    EXPECT_TRUE (t[gammaId].isBool());
    EXPECT_EQ (listener.changed, juce::StringArray ({ "Alpha", "Gamma" }));
    EXPECT_TRUE (excluded.changed.isEmpty());
}

TEST (PropertyOwner, StoredValueOfAnotherTypeIsKept)
{
    juce::ValueTree t (node);
    t.setProperty (alpha, "not a number", nullptr);
    Owner owner (t);
    EXPECT_TRUE (t[alpha].isString());
    EXPECT_EQ (t[alpha].toString(), "not a number");
}

TEST (PropertyOwner, UndeclaredPropertiesAreRemovedIncludingAdjacentOnes)
{
    juce::ValueTree t (node);
    t.setProperty (alpha, 1, nullptr);
    t.setProperty ("Foo", 1, nullptr);
    // Foo and Bar stand side by side: a removal that walks forward by index would step over Bar
    // once Foo is gone.
    t.setProperty ("Bar", 2, nullptr);
    t.setProperty (beta, "b", nullptr);
    t.setProperty ("Baz", 3, nullptr);

    CountingListener listener;
    t.addListener (&listener);
    Owner owner (t);

    EXPECT_EQ (propertyNames (t), juce::StringArray ({ "Alpha", "Beta", "Gamma" }));
    EXPECT_TRUE (listener.changed.contains ("Foo"));
    EXPECT_TRUE (listener.changed.contains ("Bar"));
    EXPECT_TRUE (listener.changed.contains ("Baz"));
}

TEST (PropertyOwner, RequiredChildIsCreatedOnlyWhenMissing)
{
    juce::ValueTree bare (node);
    // A child of a type that was not required is left alone and keeps index 0; the required one is
    // appended after it.
    bare.appendChild (juce::ValueTree (other), nullptr);
    CountingListener listener;
    bare.addListener (&listener);
    Owner first (bare);
    EXPECT_EQ (bare.getNumChildren(), 2);
    EXPECT_EQ (bare.getChild (1).getType(), child);
    EXPECT_EQ (listener.added, juce::StringArray ({ "CHILD" }));

    juce::ValueTree withChild (node);
    withChild.appendChild (juce::ValueTree (child), nullptr);
    Owner second (withChild);
    EXPECT_EQ (withChild.getNumChildren(), 1);
}

TEST (PropertyOwner, RebindingStopsCallbacksFromTheFirstNode)
{
    juce::ValueTree first (node), second (node);
    Owner owner (first);
    owner.setTree (second);
    // Counted from here, so that changes made by either binding do not enter the comparison.
    const auto before = owner.propertyChanges;

    first.setProperty (alpha, 99, nullptr);
    EXPECT_EQ (owner.propertyChanges, before);

    second.setProperty (alpha, 99, nullptr);
    EXPECT_EQ (owner.propertyChanges, before + 1);
    // One refresh for each setTree: the constructor's and the rebinding.
    EXPECT_EQ (owner.refreshes, 2);
}

TEST (PropertyOwner, BindingAnInvalidTreeOnlyRunsTheHooks)
{
    Owner owner ({});
    EXPECT_EQ (owner.initialisations, 1);
    EXPECT_EQ (owner.refreshes, 1);
    EXPECT_FALSE (owner.getTree().isValid());
    EXPECT_TRUE (owner.getProperty (alpha).isVoid());
    owner.setPropertyWithoutUndo (alpha, 3); // nothing bound: nothing happens
}

TEST (PropertyOwner, BindingLeavesNoUndoHistory)
{
    juce::UndoManager undo;
    juce::ValueTree t (node);
    t.setProperty ("Foo", 1, &undo);
    undo.beginNewTransaction();
    // Clears the step that stored Foo, so that anything to undo later could come only from the
    // binding or the write.
    undo.clearUndoHistory();

    Owner owner (t);
    owner.setPropertyWithoutUndo (alpha, 42);
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ ((int) t[alpha], 42);
}

TEST (PropertyOwner, SettingAValueTheNodeHoldsAsAFileStoresItChangesNothing)
{
    // As read back from a project file: every value is text.
    auto t = juce::ValueTree::fromXml ("<NODE Alpha=\"4\" Beta=\"IMU-0001\" Gamma=\"1\"><CHILD/></NODE>");
    Owner owner (t);
    // Added after the binding, so it hears only the writes below.
    CountingListener listener;
    t.addListener (&listener);

    owner.setPropertyWithoutUndo (alpha, 4);
    owner.setPropertyWithoutUndo (beta, "IMU-0001");
    owner.setPropertyWithoutUndo (gammaId, true);
    EXPECT_TRUE (listener.changed.isEmpty()) << listener.changed.joinIntoString (", ");
    // The same XML shows that the node would be saved just as it was loaded.
    EXPECT_EQ (t.createXml()->toString(),
               juce::ValueTree::fromXml ("<NODE Alpha=\"4\" Beta=\"IMU-0001\" Gamma=\"1\"><CHILD/></NODE>")
                   .createXml()
                   ->toString());

    // A value that would be stored otherwise is a change, as is a new property.
    owner.setPropertyWithoutUndo (alpha, 5);
    owner.setPropertyWithoutUndo (beta, "IMU-0002");
    // A missing property reads as void, whose text is empty too. Comparing texts alone would take
    // this for no change, yet the property has to be added and announced.
    owner.setPropertyWithoutUndo ("Delta", "");
    EXPECT_EQ (listener.changed, (juce::StringArray { "Alpha", "Beta", "Delta" }));
    EXPECT_EQ ((int) t[alpha], 5);
    t.removeListener (&listener);
}
