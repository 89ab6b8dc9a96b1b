#include "platform/PluginLibrary.h"

#include "platform/FileSystemReads.h"

#include <dlfcn.h>

#include <iostream>
#include <string>

std::optional<PluginLibrary> PluginLibrary::open (const juce::File& file)
{
    // Opened through the checks of outside files, and loaded from that descriptor: the loader's own open would wait
    // on a named pipe for good.
    FileSystemReads::OpenedFile opened (file.getFullPathName().toStdString());

    if (opened.getDescriptor() < 0)
    {
        std::cerr << "Could not load the plug-in " << file.getFullPathName() << ": " << opened.getRefusal().refusal
                  << std::endl;
        return std::nullopt;
    }

    // Symbols are bound at once and kept local, so that a broken library fails here rather than on the device
    // thread, and plug-ins cannot clash.
    const auto descriptorPath = "/proc/self/fd/" + std::to_string (opened.getDescriptor());
    auto* handle = dlopen (descriptorPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* why = dlerror();
        std::cerr << "Could not load the plug-in " << file.getFullPathName() << ": "
                  << (why != nullptr ? why : "unknown error") << std::endl;
        return std::nullopt;
    }

    // The loader knows a library by that name: the descriptor stays open with the library, so that no later plug-in
    // is given the same name and taken for this one.
    opened.release();
    return PluginLibrary (handle, file);
}

void* PluginLibrary::findFunction (const char* name) const
{
    dlerror();
    auto* function = dlsym (handle, name);

    if (function == nullptr)
        std::cerr << "The plug-in " << file.getFullPathName() << " has no function " << name << std::endl;

    return function;
}
