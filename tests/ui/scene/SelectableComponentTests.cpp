/*
 * Checks how a mouse press on a scene item changes the selection, which is reached through the
 * engine and not held by a tile. Four tiles lie on one canvas; tests hand a constructed press to
 * selectFromMouseEvent and read the selection back as letters. Because the selection outlasts a
 * single press, it is emptied before each modifier case and when the fixture goes. The last test
 * leaves the mouse out and calls the selection functions directly.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "ui/UserInterface.h"
#include "ui/scene/SceneItemSelection.h"

#include <gtest/gtest.h>

namespace
{
/** A tile with a child, as scene tiles have labels and buttons on them. */
class Tile final : public SelectableComponent
{
public:
    explicit Tile (const Engine& engine) : SelectableComponent (engine) { addAndMakeVisible (child); }
    // An invalid tree will do, as no test here reads the data of a tile.
    juce::ValueTree getValueTree() override { return {}; }
    juce::Component child;
};

class SelectableComponentTest : public ::testing::Test
{
protected:
    SelectableComponentTest()
    {
        for (auto& tile : tiles)
            canvas.addAndMakeVisible (tile);
    }

    // The body runs before the members are destroyed, so the engine and the tiles still exist
    // while the selection is emptied.
    ~SelectableComponentTest() override { deselectAllSceneItems (engine); }

    /** A press on the component with the modifiers, as the framework delivers it. */
    static juce::MouseEvent press (juce::Component& on, juce::ModifierKeys mods)
    {
        return testing_support::mouseEventOn (on, {}, mods);
    }

    /** Which of the four tiles are selected, as a string of their letters in selection order. */
    juce::String selected()
    {
        // An entry that matches none of the four tiles, such as one whose tile was destroyed, adds
        // no letter. The string can therefore be shorter than the number of selected entries.
        juce::String letters;

        for (int i = 0; i < selectedSceneItems (engine)->getNumSelected(); ++i)
            for (int t = 0; t < 4; ++t)
                if (selectedSceneItems (engine)->getSelectedItem (i).getComponent() == &tiles[t])
                    letters << juce::String::charToString ((juce::juce_wchar) ('A' + t));

        return letters;
    }

    // Declared first and so destroyed last, because the user interface and the tiles are built on
    // it.
    KorvelEngine engine;
    UserInterface userInterface { engine };
    juce::Component canvas;
    Tile tiles[4] { Tile (engine), Tile (engine), Tile (engine), Tile (engine) };
};
} // namespace

TEST_F (SelectableComponentTest, ModifierKeysDecideHowAPressChangesTheSelection)
{
    using Mods = juce::ModifierKeys;
    const auto left = Mods::leftButtonModifier, right = Mods::rightButtonModifier;

    struct Case
    {
        const char* name;
        const char* before;
        // An index into the tiles, so 3 is D.
        int tile;
        int mods;
        const char* after;
    };

    for (const auto& c : {
             Case { "plain click on one of three selects it alone", "ABC", 1, left, "B" },
             Case { "right-click on one of three keeps all three", "ABC", 1, right, "ABC" },
             Case { "right-click on an unselected tile selects it alone", "AB", 3, right, "D" },
             Case { "shift-click on a selected tile deselects it", "ABC", 0, left | Mods::shiftModifier, "BC" },
             Case { "shift-click on an unselected tile adds it", "AB", 3, left | Mods::shiftModifier, "ABD" },
             Case { "ctrl-click removes the tile", "ABC", 2, left | Mods::commandModifier, "AB" },
             Case { "alt-click changes nothing", "AB", 3, left | Mods::altModifier, "AB" },
         })
    {
        SCOPED_TRACE (c.name);
        deselectAllSceneItems (engine);

        for (auto letter : juce::String (c.before))
            addSceneItemToSelection (engine, &tiles[letter - 'A']);

        // True even for the alt-click, which changes nothing: the result says that the press was
        // on this tile, not that the selection changed.
        EXPECT_TRUE (tiles[c.tile].selectFromMouseEvent (engine, press (tiles[c.tile], Mods (c.mods))));
        EXPECT_EQ (selected(), c.after);
    }
}

TEST_F (SelectableComponentTest, APressInsideTheTileCountsAndAPressElsewhereDoesNot)
{
    EXPECT_TRUE (
        tiles[0].selectFromMouseEvent (engine, press (tiles[0].child, juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (selected(), "A");

    // Neither a neighbour nor the parent counts as the tile, and a refused press must leave A
    // selected.
    EXPECT_FALSE (tiles[0].selectFromMouseEvent (engine, press (tiles[1], juce::ModifierKeys::leftButtonModifier)));
    EXPECT_FALSE (tiles[0].selectFromMouseEvent (engine, press (canvas, juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (selected(), "A");
}

TEST_F (SelectableComponentTest, TheSetSkipsTilesThatAreGoneAndAddsATileOnlyOnce)
{
    auto extra = std::make_unique<Tile> (engine);
    addSceneItemToSelection (engine, &tiles[0]);
    addSceneItemToSelection (engine, extra.get());
    addSceneItemToSelection (engine, &tiles[0]);
    EXPECT_EQ (selectedSceneItems (engine)->getNumSelected(), 2);

    extra = nullptr;
    // The entry keeps its place and only its component becomes null, so code that walks the set
    // has to check for that.
    EXPECT_EQ (selectedSceneItems (engine)->getSelectedItem (1).getComponent(), nullptr)
        << "a tile destroyed while selected leaves an empty entry";
    EXPECT_TRUE (isSceneItemSelected (engine, &tiles[0]));

    selectOnlySceneItem (engine, &tiles[0]);
    EXPECT_EQ (selected(), "A");
    // The count is checked as well because the letters would not reveal an empty entry left
    // behind.
    EXPECT_EQ (selectedSceneItems (engine)->getNumSelected(), 1);
}
