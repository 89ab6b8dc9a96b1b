#include "ui/sidebar/DeviceManagerComponent.h"

#include "engine/KorvelEngine.h"
#include "ui/UserInterfaceServices.h"
#include "ui/devices/DeviceKindViews.h"
#include "ui/devices/PlainDeviceComponent.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

DeviceComponentContainer::DeviceComponentContainer (Engine& engineToShow, DeviceManager& devicesToShow)
    : engine (engineToShow),
      devices (devicesToShow),
      deviceManagerTree (devices.getDeviceManagerTree())
{
    deviceManagerTree.addListener (this);
    rebuildDeviceComponents();
}

DeviceComponentContainer::~DeviceComponentContainer()
{
    deviceManagerTree.removeListener (this);
    tiles.clear();
}

int DeviceComponentContainer::getRequiredHeight (int numTiles, int minimumHeight)
{
    const auto rows = (numTiles + 1) / 2;
    return juce::jmax (minimumHeight, rows * tileHeight + juce::jmax (rows + 1, 2) * margin);
}

void DeviceComponentContainer::addDeviceComponent (const juce::ValueTree& deviceTree)
{
    auto device = devices.getDeviceWithUniqueId ((int) deviceTree[IDs::DeviceUniqueId]);

    if (device == nullptr)
        return;

    auto* tile = device->createDeviceComponent();

    // Kinds whose own tile is not built yet get the plain one.
    if (tile == nullptr)
        tile = new PlainDeviceComponent (*device, DeviceKindViews::plainTileLayout (*device));

    addAndMakeVisible (tiles.add (tile));
    repaint();
    resized();
}

void DeviceComponentContainer::rebuildDeviceComponents()
{
    tiles.clear();

    for (const auto& child : deviceManagerTree)
        if (child.hasType (IDs::DEVICE))
            addDeviceComponent (child);

    const auto minimum = getParentComponent() != nullptr ? getParentComponent()->getHeight() : 0;
    const auto required = getRequiredHeight (tiles.size(), minimum);

    if (required == getHeight())
        resized();
    else
        setSize (getWidth(), required);

    repaint();
}

void DeviceComponentContainer::resized()
{
    const auto n = tiles.size();

    if (n == 0)
        return;

    const auto minimum = getParentComponent() != nullptr ? getParentComponent()->getHeight() : 0;
    const auto c = juce::jmax (getWidth() - 2 * margin, 0);
    const auto k = (c - margin) / 2;
    auto g = juce::jmax (getRequiredHeight (n, minimum) - 2 * margin, 0);
    int y = margin;
    juce::Rectangle<int> left;

    for (int i = 0; i < n; ++i)
    {
        if (i % 2 == 0)
        {
            if (i > 0)
            {
                const auto rowGap = juce::jmin (g, margin);
                y += rowGap;
                g -= rowGap;
            }

            const auto h = juce::jmin (g, tileHeight);
            g -= h;
            left = { margin, y, juce::jmin (c, k), h };
            tiles[i]->setBounds (left);

            if (i + 1 == n)
                y += h;
        }
        else
        {
            const auto w = juce::jmin (c - left.getWidth(), k);
            tiles[i]->setBounds (getWidth() - margin - w, left.getY(), w, left.getHeight());
            y += left.getHeight();
        }
    }
}

void DeviceComponentContainer::paint (juce::Graphics& g)
{
    g.fillAll (getThemedColour (27, 32));

    if (! tiles.isEmpty())
        return;

    const auto colour = getThemedColour (25, 36);
    const auto top = (getHeight() - 60) / 2;
    juce::Rectangle<int> text (0, top + 40, getWidth(), 20);

    const auto icon = UserInterfaceServices::service<ondo::Icons> (engine).getIcon ("memory_24px", colour);

    if (icon != nullptr)
        icon->drawWithin (g, juce::Rectangle<int> ((getWidth() - 30) / 2, top, 30, 30).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);
    else
        text = { 0, top, getWidth(), 60 };

    g.setColour (colour);
    g.setFont (12.0f);
    g.drawText ("Add a device", text, juce::Justification::centred, true);
}

void DeviceComponentContainer::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (IDs::DEVICE) && (property == IDs::DeviceAdded || property == IDs::DeviceRemoved))
        rebuildDeviceComponents();
}

void DeviceComponentContainer::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (IDs::DEVICE))
        rebuildDeviceComponents();
}

//==============================================================================
DeviceManagerComponent::DeviceManagerComponent (KorvelEngine& engineToShow)
    : engine (engineToShow),
      devices (engineToShow.devices())
{
    viewport.setViewedComponent (&container, false);
    viewport.setScrollBarsShown (false, false, true, false);
    addAndMakeVisible (viewport);
}

DeviceManagerComponent::~DeviceManagerComponent() { viewport.setViewedComponent (nullptr, false); }

bool DeviceManagerComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::backspaceKey && key.getKeyCode() != juce::KeyPress::deleteKey)
        return false;

    devices.removeCurrentDevice();

    return true;
}

void DeviceManagerComponent::resized()
{
    container.setSize (getWidth(), DeviceComponentContainer::getRequiredHeight (container.getNumTiles(), getHeight()));
    viewport.setBounds (getLocalBounds());
}

void DeviceManagerComponent::addButtonClicked() { addMenu.showAndAddDevice (devices); }
