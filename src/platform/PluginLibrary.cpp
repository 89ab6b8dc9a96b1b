#include "platform/PluginLibrary.h"

#include "platform/FileSystemReads.h"

#include <dlfcn.h>

#include <string>

namespace
{
const char* const replaced = "it was replaced while it was being loaded";
}

std::optional<PluginLibrary> PluginLibrary::open (const juce::File& file, juce::String& whyNot)
{
    // Checked through the checks of outside files first: the loader's own open would wait on a named pipe for good.
    const auto path = file.getFullPathName().toStdString();
    FileSystemReads::OpenedFile checked (path);

    if (checked.getDescriptor() < 0)
    {
        whyNot = checked.getRefusal().refusal;
        return std::nullopt;
    }

    // Loaded by the file's own path, with no link on the way, not by the descriptor's name nor a link's: the loader
    // finds the libraries a plug-in ships beside it ($ORIGIN) in the folder of the path it was given. A path that no
    // longer leads to the checked file now is not handed to the loader at all.
    const auto ownPath = FileSystemReads::currentPath (checked.getDescriptor(), path);

    if (! FileSystemReads::leadsTo (path, checked.getDescriptor()) || ! ownPath.has_value())
    {
        whyNot = replaced;
        return std::nullopt;
    }

    // Symbols are bound at once and kept local, so that a broken library fails here rather than on the device
    // thread, and plug-ins cannot clash.
    auto* handle = dlopen (ownPath->c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* why = dlerror();
        whyNot = why != nullptr ? juce::String::fromUTF8 (why) : juce::String ("the system could not load it");
        return std::nullopt;
    }

    // The object loaded must be the file checked. The loader knows its objects by device and inode: asked for the
    // checked descriptor's file without loading anything, it answers with the object it has of that file, if any.
    const auto descriptorPath = "/proc/self/fd/" + std::to_string (checked.getDescriptor());
    auto* checkedObject = dlopen (descriptorPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);

    if (checkedObject != nullptr)
    {
        dlclose (checkedObject);

        // The loader now knows that object by the descriptor's name too: the descriptor stays open, so that no later
        // file is given that name and taken for it.
        checked.release();
    }

    if (checkedObject != handle)
    {
        dlclose (handle);
        whyNot = replaced;
        return std::nullopt;
    }

    return PluginLibrary (handle);
}

void* PluginLibrary::findFunction (const char* name) const
{
    dlerror();
    return dlsym (handle, name);
}
