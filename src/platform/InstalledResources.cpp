/*
 * Finds the folder of the program's own files: a redirected folder first, then share/korvel beside
 * the program's bin folder, then the build's copy if one was compiled in.
 */
#include "platform/InstalledResources.h"

namespace
{
juce::File& redirection()
{
    static juce::File folder; // process-wide: where the program's files are
    return folder;
}
} // namespace

juce::File InstalledResources::getBaseFolder()
{
    if (redirection() != juce::File())
        return redirection();

    // Installed: <prefix>/bin/Korvel beside <prefix>/share/korvel.
    const auto installed = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                               .getParentDirectory()
                               .getSiblingFile ("share")
                               .getChildFile ("korvel");

    if (installed.isDirectory())
        return installed;

#ifdef KORVEL_BUILD_SHARE_FOLDER
    return juce::File (KORVEL_BUILD_SHARE_FOLDER);
#else
    // With no build folder to fall back on, the caller gets the installed path even though no
    // folder is there.
    return installed;
#endif
}

juce::File InstalledResources::getFolder (const juce::String& name) { return getBaseFolder().getChildFile (name); }

void InstalledResources::redirectBaseFolder (const juce::File& folder) { redirection() = folder; }
