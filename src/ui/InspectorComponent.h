#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/look/IconButton.h"
#include "ui/look/IconComponent.h"
#include "ui/look/TextBox.h"

#include <memory>
#include <utility>
#include <vector>

class Clock;
class OrientationPanelComponent;

/**
    One page of the inspector: a header row (the object's icon, its name in
    an editable box, optional power and solo switches and widgets of the
    page's own) above a row of panels laid out side by side. Pages of the
    inspected kinds derive from it, append their panels to the panel list
    and place their extra header widgets in layoutHeaderContent.
*/
class InspectorComponent : public juce::Component
{
public:
    explicit InspectorComponent (const juce::String& iconName);
    ~InspectorComponent() override;

    /** Called by the inspector area once the page has been placed. */
    virtual void inspectorWasShown() {}

    /** Places the page's own header widgets in what the row leaves between the title and the switches. */
    virtual void layoutHeaderContent (juce::Rectangle<int> area) = 0;

    /** Whether the panel applies now; a hidden panel takes no room in the row. */
    virtual bool shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel);

    /** The name box edits the value (the object's name) and explains itself with the tooltip. */
    void setTitleValue (const juce::Value& nameValue, const juce::String& tooltip);

    /** Shows the power switch with its toggle state bound to the value (the object's on/off property). */
    void bindPowerButton (const juce::Value& powerValue);

    /** Shows the solo switch with its toggle state bound to the value (the object's Solo). */
    void bindSoloButton (const juce::Value& soloValue);

    /** Shows the solo switch without binding it. */
    void showSoloButton();

    /** Makes a panel, adds it as a child that the layout shows, appends it to the panel list and returns it. */
    template <typename PanelType, typename... Args>
    std::shared_ptr<PanelType> addPanel (Args&&... args)
    {
        auto panel = std::make_shared<PanelType> (std::forward<Args> (args)...);
        addChildComponent (*panel);
        panels.push_back (panel);
        return panel;
    }

    /** The panel "Orientation" with its set-forwards button, its dial on the clock, added as addPanel does. */
    std::shared_ptr<OrientationPanelComponent> addOrientationPanel (Clock& clock);

    TextBox& getTitleTextBox() noexcept { return titleBox; }
    const std::vector<std::shared_ptr<InspectorPanelComponent>>& getPanelList() const noexcept { return panels; }
    IconComponent& getIcon() noexcept { return icon; }
    IconButton& getPowerButton() noexcept { return powerButton; }
    IconButton& getSoloButton() noexcept { return soloButton; }
    bool isPowerButtonShown() const noexcept { return powerButtonShown; }
    bool isSoloButtonShown() const noexcept { return soloButtonShown; }

    void resized() override;
    void paint (juce::Graphics&) override {}

    static constexpr int headerHeight = 38, inset = 8, rowInset = 6, iconSize = 22, titleWidth = 150;

protected:
    /** The panels in display order; subclasses append theirs and add them as children. */
    std::vector<std::shared_ptr<InspectorPanelComponent>> panels;

private:
    void layoutPanels (juce::Rectangle<int> row);

    TextBox titleBox { StyleNames::textBoxPrimary };
    IconComponent icon;
    bool powerButtonShown = false, soloButtonShown = false;
    IconButton powerButton { "power_rounded_24px", 0.5f, StyleNames::buttonSecondaryMute };
    IconButton soloButton { "solo", 0.5f, StyleNames::buttonPrimary };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorComponent)
};
