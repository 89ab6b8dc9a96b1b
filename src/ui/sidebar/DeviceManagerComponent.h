#pragma once

#include "ui/sidebar/DeviceSelectionPopupMenu.h"
#include "ui/sidebar/SidebarPanelComponentChild.h"

#include <memory>

class DeviceManager;
class Engine;
class KorvelEngine;

/**
    The grid of device tiles, two columns of 181-pixel tiles, in the order of
    the DEVICEMANGER tree's DEVICE children; rebuilt when a device is added
    or removed. With no device it shows a hint to add one.
*/
class DeviceComponentContainer : public juce::Component,
                                 private juce::ValueTree::Listener
{
public:
    static constexpr int tileHeight = 181, margin = 6;

    /** Shows the tiles of the manager's devices, drawn with the engine's icons. */
    DeviceComponentContainer (Engine& engine, DeviceManager& devices);
    ~DeviceComponentContainer() override;

    void rebuildDeviceComponents();
    void addDeviceComponent (const juce::ValueTree& deviceTree);

    /** Rows of two tiles with margins and gaps of 6, at least minimumHeight. */
    static int getRequiredHeight (int numTiles, int minimumHeight);

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumTiles() const noexcept { return tiles.size(); }
    juce::Component* getTile (int index) const noexcept { return tiles[index]; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;

    Engine& engine;
    DeviceManager& devices;
    juce::OwnedArray<juce::Component> tiles;
    juce::ValueTree deviceManagerTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceComponentContainer)
};

/** The "Devices" panel: the device tiles in a scrolling grid; its add button opens the add-device menu. */
class DeviceManagerComponent : public SidebarPanelComponentChild
{
public:
    /** The panel of the engine's devices. */
    explicit DeviceManagerComponent (KorvelEngine& engine);
    ~DeviceManagerComponent() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void addButtonClicked() override;
    juce::String getPanelTitle() override { return "Devices"; }

    DeviceComponentContainer& getContainer() noexcept { return container; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    Engine& engine;
    DeviceManager& devices;
    DeviceComponentContainer container { engine, devices };
    juce::Viewport viewport;
    DeviceSelectionPopupMenu addMenu { engine };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceManagerComponent)
};
