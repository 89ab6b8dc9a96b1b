#pragma once

#include "../sidebar/SidebarTest.h"

#include "devices/DeviceIDs.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/TestGlove.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"

/**
    The current scene of a bound arrangement, whose scene model gives new
    nodes their defaults, with the installed icons; a window and a canvas
    over the scene for the tests that show one.
*/
class BoundSceneTest : public SidebarTest
{
protected:
    void SetUp() override
    {
        SidebarTest::SetUp();
        bindArrangements (1, 1);
        scene = arrangementNode().getChild (0);
    }

    void TearDown() override
    {
        canvas.reset();
        deselectAllSceneItems (*engine);
        clearSceneItemClipboard (*engine);
        *copiedSceneItemColour (*engine) = juce::Colours::transparentBlack;
        window.removeFromDesktop();
        SidebarTest::TearDown();
    }

    /** A test glove of this id and hand (-1 leaves it out), and the name given, made by the device manager. */
    std::shared_ptr<Device> addTestGlove (int uniqueId, int hand, const juce::String& userName = {})
    {
        TestGlove::registerKinds (engine->devices());
        auto node = TestGlove::makeNode (TestGlove::type, hand);
        node.setProperty (IDs::DeviceUniqueId, uniqueId, nullptr);

        if (userName.isNotEmpty())
            node.setProperty (IDs::UserDeviceName, userName, nullptr);
        return manager().createDevice (node);
    }

    /** Puts the window on the desktop at these bounds, once its peer is there. */
    void openWindow (juce::Rectangle<int> bounds)
    {
        window.setBounds (bounds);
        window.addToDesktop (0);
        window.setVisible (true);
        testing_support::runMessageLoopUntil ([this] { return window.getPeer() != nullptr; });
    }

    /** A canvas over the scene in the window, at x with this width and at least this height. */
    SceneComponent& addCanvas (int x, int width, int minimumHeight = 0)
    {
        canvas = std::make_unique<SceneComponent> (*engine, scene);
        window.addAndMakeVisible (*canvas);
        canvas->setBounds (x, 0, width, juce::jmax (minimumHeight, canvas->getHeight()));
        return *canvas;
    }

    /** The test's window; a ground colour other than transparent fills it, for screenshots. */
    struct Window final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (ground); }
        juce::Colour ground;
    };

    juce::ValueTree scene;
    Window window;
    std::unique_ptr<SceneComponent> canvas;
};
