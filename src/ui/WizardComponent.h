#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

/**
    The base of the multi-page tool windows: it keeps the pages by id, shows
    one at a time, sliding the old one out to the left and the new one in from
    the right, can lay a loading overlay over the page area, and paints the
    panel with the wizard's title and icon. Subclasses add the pages, show the
    first from their constructor and decide when to move on. A page hears
    command message 1 when it is shown and 0 when it is left. Message thread
    only.
*/
class WizardComponent : public juce::Component
{
public:
    WizardComponent (const juce::String& title, const juce::String& iconName);
    ~WizardComponent() override;

    static constexpr int pageSlideMs = 250;
    static constexpr int pageLeftCommand = 0, pageShownCommand = 1;

    /** Stores the page under the id, replacing any page stored there; it is not shown yet. */
    void addPage (std::int32_t pageId, std::shared_ptr<juce::Component> page);

    /** Shows the page stored under the id, dropping the loading overlay; an unknown id only drops the overlay. */
    void showPage (std::int32_t pageId);

    /** Lays the overlay that createLoadingComponent gives over the page area, or removes it. */
    void showLoadingComponent (bool show);

    /** The overlay shown while loading; none by default. */
    virtual std::shared_ptr<juce::Component> createLoadingComponent() { return {}; }

    /** Where the pages sit: inside the panel and below its header, with a margin of 16. */
    static juce::Rectangle<int> getPageArea (int width, int height);

    juce::Component* getCurrentPage() const noexcept { return currentPage.get(); }
    juce::Component* getLoadingComponent() const noexcept { return loadingComponent.get(); }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unordered_map<std::int32_t, std::shared_ptr<juce::Component>> pages;
    std::shared_ptr<juce::Component> currentPage, previousPage, loadingComponent;
    juce::ComponentAnimator animator;
    juce::String title, iconName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WizardComponent)
};
