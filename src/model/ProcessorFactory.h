#pragma once

#include "core/Engine.h"
#include "model/Processor.h"
#include "model/ProcessorInfo.h"
#include "platform/FileWork.h"

#include <juce_events/juce_events.h>

class Alerts;

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

/**
    The registry of signal processors: the built-in ones and those loaded from
    ".processor" plug-ins in the user's processor folder. It creates processors
    by name and keeps the list that the processor menu shows.

    Used on the message thread only.
*/
class ProcessorFactory
{
public:
    using Creator = std::function<std::unique_ptr<Processor>()>;

    ~ProcessorFactory();

    KORVEL_DECLARE_SERVICE (ProcessorFactory)

    /**
        Registers the built-in processors, then the plug-ins of the processor
        folder, which its worker (of the file work) lists; sorts the list by
        name. A folder whose disk does not answer within waitMs leaves the
        plug-ins out, and is told as a refusal. A later call adds only what is
        new in the folder: nothing is listed twice.
    */
    void loadProcessors (FileWork& work, int waitMs = listWaitMs);

    /** How long the processor folder's listing is waited for at most, at start. */
    static constexpr int listWaitMs = 3000;

    template <typename ProcessorType>
    void registerCoreProcessor()
    {
        ProcessorType instance;
        const auto name = instance.getName();

        if (coreProcessors.count (name) > 0)
            return;

        coreProcessors[name] = [] { return std::unique_ptr<Processor> (new ProcessorType()); };
        addInfo (name, instance.getDescription(), ProcessorInfo::builtIn);
    }

    /**
        Loads one plug-in and registers its processor, unless a plug-in of that
        name came first. Only files directly in the processor folder are loaded.
    */
    void registerExternalProcessor (const juce::File& file);

    /**
        Tells each plug-in refused since the last call (one that could not be
        opened or loaded, or that is no processor plug-in) in a notice that
        takes no keys, once; standard error had it as it was refused.
    */
    void tellRefusals (Alerts& alerts);

    /** A new processor: built-in ones are found first; empty when the name is not registered. */
    std::unique_ptr<Processor> create (const juce::String& name) const;

    const juce::Array<ProcessorInfo>& getProcessorInfos() const noexcept { return processorInfos; }

    /** "Korvel/Processors" in the user's application-data folder. */
    static juce::File getProcessorsFolder();

private:
    ProcessorFactory() = default;

    void addInfo (const std::string& name, const std::string& description, int kind);
    void refuse (const juce::File& file, const juce::String& why);

    juce::Array<ProcessorInfo> processorInfos;
    std::unordered_map<std::string, Creator> coreProcessors;
    std::unordered_map<std::string, Creator> externalProcessors;
    juce::StringArray refusals;                              // sentences not yet told on the screen
    std::set<std::pair<juce::String, juce::String>> refused; // each file with why, as refused so far

    JUCE_DECLARE_NON_COPYABLE (ProcessorFactory)
};
