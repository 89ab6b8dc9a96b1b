#pragma once

#include "service/healthcheck/GlovePropertyComponent.h"
#include "ui/look/Labels.h"

#include <array>
#include <memory>

class Glove;
class GloveHealthcheckComponent;

namespace Healthcheck
{
/**
    The last page: the glove's four version texts, checked on request against
    the latest hardware's, and the button that saves the report and ends the
    health check.
*/
class SaveResultsComponent final : public juce::Component
{
public:
    static constexpr int numRows = 4;

    SaveResultsComponent (GloveHealthcheckComponent& wizard, Glove& glove);

    /** Page shown (1): takes the glove's information into the record and shows its versions. */
    void handleCommandMessage (int commandId) override;

    /** Marks every row against the latest versions, from the information taken when the page was shown. */
    void confirmLatestHardware();

    void resized() override;

    GlovePropertyComponent& getRow (int i) noexcept { return *propertyRows[(size_t) i]; }
    juce::Label& getTitle() noexcept { return title; }
    juce::Label& getSummaryHeading() noexcept { return summaryHeading; }
    juce::Label& getSaveHeading() noexcept { return saveHeading; }
    juce::TextButton& getConfirmButton() noexcept { return confirmButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }

private:
    GloveHealthcheckComponent& wizard;
    Glove& glove;
    BoldLabel title, summaryHeading, saveHeading;
    std::array<std::unique_ptr<GlovePropertyComponent>, numRows> propertyRows;
    juce::TextButton confirmButton { "Confirm Latest Hardware" }, saveButton { "Save Results" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveResultsComponent)
};
} // namespace Healthcheck
