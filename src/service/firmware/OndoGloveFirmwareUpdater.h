#pragma once

#include "devices/sensormodule/SensorModuleConnectionConfig.h"
#include "ui/WizardComponent.h"

#include <memory>

class BootloaderConversation;
class Clock;
class Engine;
class KorvelEngine;

/**
    The wizard that updates a 2025 glove's wrist firmware with the image the
    program carries or one the user picks. Opening it disconnects every
    glove, so that the update can have the glove's port, and writes the
    carried image into a folder of its own that only the user can read;
    closing it deletes both. It holds what its pages share: the image's path,
    the glove to update and the result.

    Page 0 begins (for the glove with the given serial number, or for any
    glove when it is empty; a glove waiting in its boot loader is offered on
    either), page 1 updates, page 2 shows the result.
*/
class OndoGloveFirmwareUpdater final : public WizardComponent
{
public:
    static constexpr const char* title = "Ondo Glove Firmware Update";
    static constexpr const char* firmwareFileName = "ondo-Glove-Wrist-Firmware-v1.3.2.hex";
    static constexpr int width = 480, height = 170;

    enum PageId
    {
        beginPage = 0,
        updatingPage = 1,
        resultPage = 2
    };

    /** Both empty when no particular glove is to be updated; the engine's gloves let go of their ports. */
    OndoGloveFirmwareUpdater (KorvelEngine& engine, const juce::String& serialNumber,
                              const juce::String& currentFirmwareVersion);
    ~OndoGloveFirmwareUpdater() override;

    /** Opens a new wizard in its tool window. */
    static juce::DialogWindow* openInWindow (KorvelEngine& engine, const juce::String& serialNumber,
                                             const juce::String& currentFirmwareVersion);

    /** The carried image: Intel-HEX text. */
    static juce::MemoryBlock getCarriedFirmwareImage();

    void setConnectionConfig (std::shared_ptr<sensorlink::ConnectionConfig> config)
    {
        connectionConfig = std::move (config);
    }
    std::shared_ptr<sensorlink::ConnectionConfig> getConnectionConfig() const { return connectionConfig; }

    /**
        A glove found waiting in its boot loader, to be written in the
        conversation already begun with it; it takes the place of a
        connection configuration. The begin pages set it, then show page 1.
    */
    void setBootloaderConversation (std::shared_ptr<BootloaderConversation> conversation)
    {
        bootloaderConversation = std::move (conversation);
    }
    std::shared_ptr<BootloaderConversation> getBootloaderConversation() const { return bootloaderConversation; }

    const juce::String& getFirmwareFilePath() const noexcept { return firmwareFilePath; }
    void setFirmwareFilePath (const juce::String& path) { firmwareFilePath = path; }

    /** Keeps the result (empty for success) and shows the result page. */
    void showResult (const juce::String& text);
    const juce::String& getResultText() const noexcept { return resultText; }

    /** The engine the wizard was opened for. */
    Engine& getEngine() const noexcept { return engine; }

    /** The clock of the engine the wizard was opened for. */
    Clock& getClock() const noexcept { return clock; }

private:
    Engine& engine;
    Clock& clock;
    juce::String resultText { "Not started yet" };
    juce::File firmwareFolder, firmwareFile;
    juce::String firmwareFilePath;
    std::shared_ptr<sensorlink::ConnectionConfig> connectionConfig;
    std::shared_ptr<BootloaderConversation> bootloaderConversation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndoGloveFirmwareUpdater)
};
