#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class Device;
class DeviceManager;
class Engine;

/** The right-pointing arrows that the device and input-set rows end with, one per theme and selection state. */
class ArrowIconOwner
{
public:
    /** Takes the arrows from the icons of the engine's user interface. */
    explicit ArrowIconOwner (const Engine& engine);

    /** Draws the arrow 8 × 8 at the right end of the area, vertically centred. */
    void drawArrow (juce::Graphics& g, juce::Rectangle<int> area, bool selected) const;

private:
    std::shared_ptr<juce::Drawable> darkOff, darkOn, lightOff, lightOn;
};

/** Paints a row of the device or input-set list: its text and arrow, filled when selected. */
void paintSelectorRow (juce::Graphics& g, const juce::String& text, int width, int height, bool selected,
                       const ArrowIconOwner& arrows);

/** The project's devices, one row per DEVICE child of the device manager's tree that has its device. */
class DeviceListBoxModel : public juce::ListBoxModel,
                           public juce::ChangeBroadcaster,
                           public ArrowIconOwner
{
public:
    /** Lists the devices of the manager's tree that the manager has; the engine's icons draw the arrows. */
    DeviceListBoxModel (const Engine& engine, DeviceManager& devices);

    int getNumRows() override;
    juce::String getNameForRow (int row) override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;

    int getSelectedDeviceId() const noexcept { return selectedDeviceId; }

private:
    juce::ValueTree getNodeForRow (int row) const;

    DeviceManager& devices;
    juce::ValueTree deviceManagerTree;
    std::vector<juce::ValueTree> rows; // as last counted
    int selectedDeviceId = -1;
};

/** The input sets of the chosen device. */
class InputSetListBoxModel : public juce::ListBoxModel,
                             public juce::ChangeBroadcaster,
                             public ArrowIconOwner
{
public:
    explicit InputSetListBoxModel (const Engine& engine) : ArrowIconOwner (engine) {}

    int getNumRows() override { return setNames.size(); }
    juce::String getNameForRow (int row) override { return setNames[row]; }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;

    void setDevice (const Device& device);
    void clear();

    int getSelectedSet() const noexcept { return selectedSet; }
    void setSelectedSet (int set) noexcept { selectedSet = set; }

private:
    int selectedSet = -1;
    juce::StringArray setNames;
};

/**
    The inputs of one input set of a device, each with its kind; a chosen row
    can be dragged as a "DeviceInput" description. The two callbacks are for
    panels that follow the choice.
*/
class InputListBoxModel : public juce::ListBoxModel
{
public:
    struct Entry
    {
        juce::String text;
        int inputType = 0;
    };

    /** Lists inputs of the manager's devices; a chosen input shows in the engine's inspector. */
    InputListBoxModel (Engine& engineToUse, DeviceManager& devicesToList)
        : engine (engineToUse),
          devices (devicesToList)
    {
    }

    int getNumRows() override { return (int) entries.size(); }
    juce::String getNameForRow (int row) override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;
    juce::String getTooltipForRow (int row) override;

    void showInputsOfSet (const Device& device, int setIndex);
    void clear();

    /** The description of the chosen input: void when nothing is chosen or the device is gone. */
    juce::var makeDragDescription() const;

    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    int getChosenRow() const noexcept { return chosenRow; }

    std::function<void (int setIndex)> onSelectionChanged;
    std::function<void (int row)> onDeleteKey;

private:
    Engine& engine;
    DeviceManager& devices;
    std::vector<Entry> entries;
    int deviceUniqueId = -1;
    int setIndex = -1;
    int chosenRow = -1;
};
