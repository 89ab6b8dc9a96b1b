#include "model/ProjectFiles.h"

#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "model/Project.h"
#include "platform/UserFolders.h"

#include <iostream>

namespace
{
ApplicationSettings* findSettings (Engine& engine) { return engine.findProvided<ApplicationSettings>(); }

/** What the user is told of a file some of whose bytes were read as U+FFFD; empty when none were. */
juce::String describeReplacedBytes (const juce::File& file, size_t replacedBytes)
{
    if (replacedBytes == 0)
        return {};

    const auto replacement = "\"" + juce::String::charToString (0xfffd) + "\"";

    return "Some of the bytes in " + file.getFullPathName() + " are not UTF-8 text (" +
           (replacedBytes == 1 ? juce::String ("1 byte") : juce::String (replacedBytes) + " bytes") +
           ", as an editor set to another encoding may write them). Korvel read everything else as it was and shows " +
           replacement + " in their place; saving keeps " + replacement + " there.";
}
} // namespace

bool isProjectPattern (const juce::String& pattern) { return pattern == "*.korvel" || pattern == "*.krv"; }

bool loadValueTreeFromXmlFile (const juce::File& file, juce::ValueTree& tree, juce::String* notice)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    juce::MemoryBlock bytes;
    juce::String why = "it cannot be read";
    size_t replacedBytes = 0;
    auto xml =
        file.loadFileAsData (bytes) ? parseXmlBytes (bytes.getData(), bytes.getSize(), &why, &replacedBytes) : nullptr;

    if (xml == nullptr)
    {
        std::cerr << "Korvel: " << file.getFullPathName() << " could not be read as an XML file: " << why << std::endl;
        return false;
    }

    tree = valueTreeFromXml (std::move (xml));

    if (! tree.isValid())
        return false;

    if (const auto replaced = describeReplacedBytes (file, replacedBytes); replaced.isNotEmpty())
    {
        std::cerr << "Korvel: " << replaced << std::endl;

        if (notice != nullptr)
            *notice = replaced;
    }

    return true;
}

void tellOfReplacedBytes (Engine& engine, const juce::StringArray& notices)
{
    if (notices.isEmpty())
        return;

    AlertSpec spec;
    spec.title = "File Not Read Whole";
    spec.message = notices.joinIntoString ("\n\n");
    spec.icon = AlertSpec::Icon::warning;
    spec.buttons = { { "OK", 1 } };

    // Once what was being opened has its window (a project's replaces the main window): shown before, it would lie
    // under it.
    engine.callAfterDelay (0, [&engine, spec] { engine.getAlerts().show (spec, {}); });
}

bool loadValueTreeFromXmlFile (Engine& engine, const juce::File& file, juce::ValueTree& tree,
                               const juce::String& pattern)
{
    juce::String notice;

    if (! loadValueTreeFromXmlFile (file, tree, &notice))
        return false;

    if (notice.isNotEmpty())
        tellOfReplacedBytes (engine, juce::StringArray (notice));

    // Only a project becomes the project's file: another XML file given a project's name is read but
    // neither takes the open project's place on disk nor enters the recent files.
    if (isProjectPattern (pattern) && tree.hasType (IDs::KORVEL))
    {
        if (auto* project = Project::findIn (engine))
            project->setFile (file);

        addToRecentFiles (engine, file);
    }

    return true;
}

bool writeValueTreeToXmlFile (const juce::ValueTree& tree, const juce::File& file)
{
    if (! tree.isValid() || file == juce::File())
        return false;

    if (! file.exists() && ! file.getParentDirectory().createDirectory())
    {
        std::cerr << "Korvel: the folder " << file.getParentDirectory().getFullPathName()
                  << " could not be created; nothing was saved." << std::endl;
        return false;
    }

    auto xml = tree.createXml();

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";

    if (xml == nullptr || ! writeXmlFileSafely (*xml, file, format))
    {
        std::cerr << "Korvel: " << file.getFullPathName()
                  << " could not be written; the file that was there is unchanged." << std::endl;
        return false;
    }

    return true;
}

bool writeValueTreeToXmlFile (Engine& engine, const juce::ValueTree& tree, const juce::File& file, bool markAsSaved)
{
    if (! writeValueTreeToXmlFile (tree, file))
        return false;

    if (markAsSaved)
        if (auto* project = Project::findIn (engine))
            project->setSaved (true);

    addToRecentFiles (engine, file);
    return true;
}

void addToRecentFiles (Engine& engine, const juce::File& file)
{
    const auto extension = file.getFileExtension();

    if (extension != ".korvel" && extension != ".krv")
        return;

    if (file.isAChildOf (UserFolders::getAutoSaveFolder()))
        return;

    if (auto* settings = findSettings (engine))
        settings->getRecentFiles().addFile (file);
}

juce::String getProjectName (Engine& engine)
{
    if (auto* project = Project::findIn (engine))
        return project->getProjectName();

    return "Untitled Project";
}

juce::File getDefaultProjectFolder (Engine& engine)
{
    if (auto* settings = findSettings (engine))
        if (settings->getRecentFiles().getNumFiles() > 0)
            return settings->getRecentFiles().getFile (0).getParentDirectory();

    return UserFolders::getDocumentsFolder();
}
