#include "model/ProcessorFactory.h"

#include "core/Alerts.h"
#include "model/InvertProcessor.h"
#include "platform/PluginLibrary.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

ProcessorFactory::~ProcessorFactory() = default;

juce::File ProcessorFactory::getProcessorsFolder()
{
    return UserFolders::getKorvelFolder().getChildFile ("Processors");
}

namespace
{
/**
    The plug-in files of the folder in directory order, as its worker lists
    them; nothing when the disk has not answered within waitMs.
*/
std::optional<juce::Array<juce::File>> listPlugIns (FileWork& work, const juce::File& folder, int waitMs)
{
    // Shared: a listing that answers too late writes where nobody reads it any more.
    const auto files = std::make_shared<juce::Array<juce::File>>();
    const auto list = [files, folder]
    {
        if (folder.isDirectory())
            for (const auto& entry :
                 juce::RangedDirectoryIterator (folder, false, "*.processor", juce::File::findFiles))
                files->add (entry.getFile());
    };

    if (! work.runAndWait (folder, list, waitMs))
        return std::nullopt;

    return *files;
}
} // namespace

void ProcessorFactory::loadProcessors (FileWork& work, int waitMs)
{
    registerCoreProcessor<InvertProcessor>();

    const auto folder = getProcessorsFolder();

    // Listed by the folder's worker: a home whose disk does not answer holds up the start a while, not for good.
    if (const auto files = listPlugIns (work, folder, waitMs))
    {
        for (const auto& file : *files)
            registerExternalProcessor (file);
    }
    else if (refused.insert ({ folder.getFullPathName(), {} }).second)
    {
        const auto why = "the disk there did not answer within " + juce::String (waitMs / 1000.0) + " s";
        std::cerr << "Korvel: the plug-ins in " << folder.getFullPathName() << " were not loaded: " << why << "."
                  << std::endl;
        refusals.add ("The plug-ins in " + folder.getFullPathName() +
                      " were not loaded, so their processors are not "
                      "offered: " +
                      why + ".");
    }

    std::stable_sort (processorInfos.begin(), processorInfos.end(),
                      [] (const ProcessorInfo& a, const ProcessorInfo& b) { return a.name.compare (b.name) < 0; });
}

void ProcessorFactory::registerExternalProcessor (const juce::File& file)
{
    // Loading a library runs its code: only what the user put into their own
    // processor folder is ever loaded, whatever path anything else names.
    if (file.getParentDirectory() != getProcessorsFolder() || ! file.hasFileExtension (".processor"))
        return refuse (file, "plug-ins load only from " + getProcessorsFolder().getFullPathName());

    juce::String whyNot;
    auto library = PluginLibrary::open (file, whyNot);

    if (! library)
        return refuse (file, whyNot);

    auto createProcessor = reinterpret_cast<CreateProcessorFunction> (library->findFunction ("createProcessor"));

    if (createProcessor == nullptr)
        return refuse (file, "it has no function \"createProcessor\", so it is no processor plug-in");

    std::unique_ptr<Processor> instance (createProcessor());

    if (instance == nullptr)
        return;

    const auto name = instance->getName();

    if (externalProcessors.count (name) > 0)
        return;

    externalProcessors[name] = [createProcessor] { return std::unique_ptr<Processor> (createProcessor()); };
    addInfo (name, instance->getDescription(), ProcessorInfo::plugIn);
}

void ProcessorFactory::refuse (const juce::File& file, const juce::String& why)
{
    // A later load of the folder refuses the same file again: that is told once.
    if (! refused.insert ({ file.getFullPathName(), why }).second)
        return;

    std::cerr << "Korvel: the plug-in " << file.getFullPathName() << " was not loaded: " << why << std::endl;
    refusals.add ("The plug-in \"" + file.getFileName() + "\" in " + file.getParentDirectory().getFullPathName() +
                  " was not loaded, so its processor is not offered: " + why + ".");
}

void ProcessorFactory::tellRefusals (Alerts& alerts)
{
    // Each once: the notice adds what comes later to what it shows.
    for (const auto& refusal : refusals)
        alerts.tell ({ "Processor Plug-In Not Loaded", refusal, AlertSpec::Icon::warning, { { "OK", 0 } } });

    refusals.clear();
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
