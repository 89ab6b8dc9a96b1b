#include "platform/PluginLibrary.h"

#include <dlfcn.h>

#include <iostream>

std::optional<PluginLibrary> PluginLibrary::open (const juce::File& file)
{
    // A full path keeps the loader from searching its own folders for the name.
    // Symbols are bound at once and kept local, so that a broken library fails
    // here rather than on the device thread, and plug-ins cannot clash.
    auto* handle = dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* why = dlerror();
        std::cerr << "Could not load the plug-in " << file.getFullPathName() << ": "
                  << (why != nullptr ? why : "unknown error") << std::endl;
        return std::nullopt;
    }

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
