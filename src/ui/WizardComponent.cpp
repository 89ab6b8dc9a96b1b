/*
 * Moves between shared pages inside one drawn panel. showPage drops the overlay, looks the id up,
 * shifts currentPage into previousPage and hands both to the animator. getPageArea gives the
 * bounds for layout, slides and overlay alike, so they agree. A page that slides out stays a
 * child, parked to the left.
 */
#include "ui/WizardComponent.h"

#include "ui/look/PanelDrawing.h"

namespace
{
constexpr int panelInset = 8, headerHeight = 23, bodyMargin = 16;
} // namespace

WizardComponent::WizardComponent (const juce::String& wizardTitle, const juce::String& wizardIconName)
    : title (wizardTitle),
      iconName (wizardIconName)
{
    resized();
}

WizardComponent::~WizardComponent()
{
    iconName = {};
    title = {};
    // With false, running slides stop where they are instead of jumping to their end positions.
    animator.cancelAllAnimations (false);

    // Pages and the overlay may outlive the wizard through other owners: none stays our child.
    for (auto* child : { loadingComponent.get(), previousPage.get(), currentPage.get() })
        if (child != nullptr)
            removeChildComponent (child);

    for (auto& [id, page] : pages)
        removeChildComponent (page.get());

    loadingComponent.reset();
    previousPage.reset();
    currentPage.reset();
    pages.clear();
}

juce::Rectangle<int> WizardComponent::getPageArea (int width, int height)
{
    const auto panelHeight = juce::jmax (0, height - 2 * panelInset);
    const auto header = juce::jmin (panelHeight, headerHeight);
    // At 600 by 400 this gives x 24, y 47, width 552 and height 329; sizes too small for the
    // insets give an empty area, never a negative one.
    return { panelInset + bodyMargin, panelInset + header + bodyMargin,
             juce::jmax (0, width - 2 * (panelInset + bodyMargin)),
             juce::jmax (0, panelHeight - header - 2 * bodyMargin) };
}

void WizardComponent::addPage (std::int32_t pageId, std::shared_ptr<juce::Component> page)
{
    // Replacing the page on show changes nothing on screen: currentPage keeps the old one alive
    // until showPage finds a different pointer under the id.
    pages[pageId] = std::move (page);
}

void WizardComponent::resized()
{
    const auto area = getPageArea (getWidth(), getHeight());

    if (currentPage != nullptr)
        currentPage->setBounds (area);

    if (loadingComponent != nullptr)
        loadingComponent->setBounds (area);
}

void WizardComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, title, iconName);
}

void WizardComponent::showPage (std::int32_t pageId)
{
    showLoadingComponent (false);

    const auto found = pages.find (pageId);

    if (found == pages.end() || found->second == nullptr)
        return;

    if (found->second == currentPage)
    {
        resized();
        return;
    }

    previousPage = currentPage;
    currentPage = found->second;

    // Both commands are posted, so they arrive after showPage has returned, the leaving page's
    // first.
    if (previousPage != nullptr)
        previousPage->postCommandMessage (pageLeftCommand);

    currentPage->postCommandMessage (pageShownCommand);
    addAndMakeVisible (*currentPage);
    currentPage->toFront (false);

    const auto area = getPageArea (getWidth(), getHeight());

    if (previousPage == nullptr)
    {
        currentPage->setBounds (area);
        return;
    }

    // Placing the page outright makes one parked at the left enter from the right too. At width
    // 600 it slides from x 624 to 24, the old one towards -576.
    currentPage->setBounds (area.translated (getWidth(), 0));
    animator.animateComponent (currentPage.get(), area, 1.0f, pageSlideMs, true, 1.0, 1.0);
    animator.animateComponent (previousPage.get(), area.translated (-getWidth(), 0), 1.0f, pageSlideMs, true, 1.0, 1.0);
}

void WizardComponent::showLoadingComponent (bool show)
{
    // An overlay that someone else keeps alive (a page used as the overlay) must not stay over the page area.
    if (loadingComponent != nullptr && loadingComponent != currentPage && loadingComponent != previousPage)
        removeChildComponent (loadingComponent.get());

    loadingComponent = show ? createLoadingComponent() : nullptr;

    if (loadingComponent != nullptr)
    {
        addAndMakeVisible (*loadingComponent);
        loadingComponent->toFront (false);
    }

    // The new overlay gets its bounds here, as the wizard's own size has not changed.
    resized();
}
