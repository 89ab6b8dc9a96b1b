/*
 * Builds the header widgets that inspector pages share and lays them out above the page's panels.
 * The bind methods tie a switch to a value of the inspected object, mark it as shown and run the
 * layout again. The layout hands out the header's width piece by piece, passes what is left to the
 * subclass through layoutHeaderContent, and then places the panels for which shouldShowPanel
 * agrees.
 */
#include "ui/InspectorComponent.h"

#include "ui/devices/panels/OrientationPanelComponent.h"

InspectorComponent::InspectorComponent (const juce::String& iconName)
    : icon (iconName, juce::Colours::black, juce::Colours::white)
{
    addAndMakeVisible (titleBox);

    icon.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (icon);

    powerButton.setClickingTogglesState (true);
    powerButton.setTitle ("Power");
    addChildComponent (powerButton);

    // The icon keeps the primary style's colours on the secondary style's background.
    setComponentStyle (soloButton, StyleNames::buttonSecondary);
    soloButton.setClickingTogglesState (true);
    soloButton.setTitle ("Solo");
    addChildComponent (soloButton);
}

InspectorComponent::~InspectorComponent() = default;

std::shared_ptr<OrientationPanelComponent> InspectorComponent::addOrientationPanel (Clock& clock)
{
    // addPanel constructs the panel and so needs its full class, which is included here while the
    // header just declares it.
    return addPanel<OrientationPanelComponent> (clock, true, "Orientation");
}

bool InspectorComponent::shouldShowPanel (std::shared_ptr<InspectorPanelComponent>) { return true; }

void InspectorComponent::setTitleValue (const juce::Value& nameValue, const juce::String& tooltip)
{
    titleBox.getTextValue().referTo (nameValue);
    titleBox.setTooltip (tooltip);
}

// The layout run at the end calls the pure virtual layoutHeaderContent. A subclass that binds in
// its own constructor must therefore have the widgets ready that its override places.
void InspectorComponent::bindPowerButton (const juce::Value& powerValue)
{
    powerButton.getToggleStateValue().referTo (powerValue);
    powerButton.setVisible (true);
    powerButtonShown = true;
    resized();
}

void InspectorComponent::bindSoloButton (const juce::Value& soloValue)
{
    soloButton.getToggleStateValue().referTo (soloValue);
    showSoloButton();
}

void InspectorComponent::showSoloButton()
{
    soloButton.setVisible (true);
    soloButtonShown = true;
    resized();
}

void InspectorComponent::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto header = juce::jmax (0, juce::jmin (height, headerHeight));
    const auto rest = juce::jmax (0, height - header);
    const auto innerWidth = juce::jmax (0, width - 2 * inset);
    const auto rowHeight = juce::jmax (0, header - 2 * rowInset);

    const auto iconWidth = juce::jmin (innerWidth, iconSize);
    // On a page too narrow for the icon, it keeps its size and is centred on the room there is:
    // with 10 pixels free it starts 6 further left.
    icon.setBounds (inset + (iconWidth - iconSize) / 2, rowInset + (rowHeight - iconSize) / 2, iconSize, iconSize);

    auto x = inset + iconWidth;
    auto free = innerWidth - iconWidth;

    // Gives at most what is left, so free never drops below zero and late widgets shrink to
    // nothing instead of overlapping earlier ones. On a page 300 wide, 262 are free after the
    // icon; gap, title and gap take 161 and leave 101.
    const auto take = [&free] (int wanted)
    {
        const auto taken = juce::jmin (free, wanted);
        free -= taken;
        return taken;
    };

    x += take (8);
    const auto titleBoxWidth = take (titleWidth);
    titleBox.setBounds (x, rowInset, titleBoxWidth, rowHeight);
    x += titleBoxWidth + take (3);

    // The switches fill the row from its right end.
    auto right = x + free;

    for (auto [button, shown] :
         { std::pair { &powerButton, powerButtonShown }, std::pair { &soloButton, soloButtonShown } })
    {
        // A switch that is not shown takes no width, so a solo switch without a power switch sits
        // at the right end.
        if (! shown)
            continue;

        const auto side = take (rowHeight);
        right -= side;
        button->setBounds (right, rowInset, side, rowHeight);
        right -= take (4);
    }

    layoutHeaderContent ({ x, rowInset, free, rowHeight });

    const auto gap = juce::jmin (rest, inset);
    // The body begins a gap below the header and the panels lie an inset inside it: at height 200
    // they run from 54 to 192.
    layoutPanels ({ inset, header + gap + inset, innerWidth, juce::jmax (0, rest - gap - 2 * inset) });
}

void InspectorComponent::layoutPanels (juce::Rectangle<int> row)
{
    auto x = row.getX();
    auto remaining = row.getWidth();

    for (const auto& panel : panels)
    {
        if (! shouldShowPanel (panel))
        {
            panel->setVisible (false);
            continue;
        }

        // Panels are served in list order until the row is used up. Two that want 160 in a row of
        // 284 get 160 and, after the gap of 8, the remaining 116.
        const auto width = juce::jlimit (0, remaining, panel->getPreferredWidth());
        panel->setVisible (true);
        panel->setBounds (x, row.getY(), width, row.getHeight());
        x += width;
        remaining -= width;

        const auto gap = juce::jmin (remaining, inset);
        x += gap;
        remaining -= gap;
    }
}
