#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The toolbar's notice of a newer version: "NEW VERSION AVAILABLE" in the
    accent colour, outlined or filled by theme and hover. A click opens the
    product's web page in the default browser.
*/
class NewVersionButton : public juce::TextButton
{
public:
    NewVersionButton();

    static constexpr const char* text = "NEW VERSION AVAILABLE";

    const juce::URL& getProductPage() const noexcept { return productPage; }

    /** How the page is opened: the default browser; tests put a recorder here. */
    std::function<void (const juce::URL&)> openWebPage;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

protected:
    void clicked() override;

private:
    juce::URL productPage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewVersionButton)
};
