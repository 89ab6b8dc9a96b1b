/*
 * Copies built plug-ins into the processor folder and asks the dynamic loader whether a library is
 * in the process.
 */
#include "support/TestProcessors.h"

#include "model/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace test_processors
{
juce::File install (const char* builtLibrary, const juce::String& fileName)
{
    const auto folder = ProcessorFactory::getProcessorsFolder();
    folder.createDirectory();
    const auto target = folder.getChildFile (fileName);
    EXPECT_TRUE (juce::File (builtLibrary).copyFileTo (target)) << builtLibrary;
    return target;
}

bool isLoaded (const juce::File& library)
{
    // RTLD_NOLOAD only finds a library already loaded; the handle still adds a reference, which
    // dlclose gives back.
    auto* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    if (handle == nullptr)
        return false;

    dlclose (handle);
    return true;
}
} // namespace test_processors
