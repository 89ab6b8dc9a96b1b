#include "model/ProcessorFactory.h"

#include "model/InvertProcessor.h"
#include "platform/PluginLibrary.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <iostream>

ProcessorFactory::~ProcessorFactory() = default;

juce::File ProcessorFactory::getProcessorsFolder()
{
    return UserFolders::getKorvelFolder().getChildFile ("Processors");
}

void ProcessorFactory::loadProcessors()
{
    registerCoreProcessor<InvertProcessor>();

    const auto folder = getProcessorsFolder();

    if (folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.processor", juce::File::findFiles))
            registerExternalProcessor (entry.getFile());

    std::stable_sort (processorInfos.begin(), processorInfos.end(),
                      [] (const ProcessorInfo& a, const ProcessorInfo& b) { return a.name.compare (b.name) < 0; });
}

void ProcessorFactory::registerExternalProcessor (const juce::File& file)
{
    // Loading a library runs its code: only what the user put into their own
    // processor folder is ever loaded, whatever path anything else names.
    if (file.getParentDirectory() != getProcessorsFolder() || ! file.hasFileExtension (".processor"))
    {
        std::cerr << "Not loading " << file.getFullPathName() << ": plug-ins load only from "
                  << getProcessorsFolder().getFullPathName() << std::endl;
        return;
    }

    auto library = PluginLibrary::open (file);

    if (! library)
        return;

    auto createProcessor = reinterpret_cast<CreateProcessorFunction> (library->findFunction ("createProcessor"));

    if (createProcessor == nullptr)
        return;

    std::unique_ptr<Processor> instance (createProcessor());

    if (instance == nullptr)
        return;

    const auto name = instance->getName();

    if (externalProcessors.count (name) > 0)
        return;

    externalProcessors[name] = [createProcessor] { return std::unique_ptr<Processor> (createProcessor()); };
    addInfo (name, instance->getDescription(), ProcessorInfo::plugIn);
}

std::unique_ptr<Processor> ProcessorFactory::create (const juce::String& name) const
{
    const auto key = name.toStdString();

    if (auto core = coreProcessors.find (key); core != coreProcessors.end())
        return core->second();

    if (auto external = externalProcessors.find (key); external != externalProcessors.end())
        return external->second();

    return {};
}

void ProcessorFactory::addInfo (const std::string& name, const std::string& description, int kind)
{
    processorInfos.add (
        { juce::String::fromUTF8 (name.c_str()), juce::String::fromUTF8 (description.c_str()), "1.0.0", kind });
}
