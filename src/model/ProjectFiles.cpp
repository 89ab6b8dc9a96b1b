#include "model/ProjectFiles.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "model/Project.h"
#include "platform/UserFolders.h"

#include <iostream>

namespace
{
ApplicationSettings* findSettings (Engine& engine) { return engine.findProvided<ApplicationSettings>(); }
} // namespace

bool isProjectPattern (const juce::String& pattern) { return pattern == "*.korvel" || pattern == "*.krv"; }

bool loadValueTreeFromXmlFile (const juce::File& file, juce::ValueTree& tree, juce::String* why)
{
    juce::String reason;

    if (file == juce::File() || ! file.existsAsFile())
        reason = file.isDirectory() ? "it is a folder, not a file" : "there is no file at that path";

    juce::MemoryBlock bytes;
    std::unique_ptr<juce::XmlElement> xml;

    if (reason.isEmpty())
    {
        reason = "it cannot be read";
        xml = file.loadFileAsData (bytes) ? parseXmlBytes (bytes.getData(), bytes.getSize(), &reason) : nullptr;
    }

    if (xml == nullptr)
    {
        std::cerr << "Korvel: " << file.getFullPathName() << " could not be read as an XML file: " << reason
                  << std::endl;

        if (why != nullptr)
            *why = reason;

        return false;
    }

    tree = valueTreeFromXml (std::move (xml));

    if (why != nullptr && ! tree.isValid())
        *why = "it holds nothing Korvel can read";

    return tree.isValid();
}

bool loadValueTreeFromXmlFile (Engine& engine, const juce::File& file, juce::ValueTree& tree,
                               const juce::String& pattern, juce::String* why)
{
    if (! loadValueTreeFromXmlFile (file, tree, why))
        return false;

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

juce::Result writeValueTreeToXmlFileSilently (const juce::ValueTree& tree, const juce::File& file)
{
    auto xml = tree.isValid() && file != juce::File() ? tree.createXml() : nullptr;

    if (xml == nullptr)
        return juce::Result::fail ("there is nothing to write");

    if (! file.exists())
        if (const auto made = createFolderForWriting (file.getParentDirectory()); made.failed())
            return made;

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return writeXmlFileSafely (*xml, file, format);
}

juce::Result writeValueTreeToXmlFile (const juce::ValueTree& tree, const juce::File& file)
{
    const auto written = writeValueTreeToXmlFileSilently (tree, file);

    if (written.failed() && tree.isValid() && file != juce::File())
        std::cerr << "Korvel: " << file.getFullPathName() << " could not be written (" << written.getErrorMessage()
                  << (file.exists() ? "); the file that was there is unchanged." : ").") << std::endl;

    return written;
}

juce::Result writeValueTreeToXmlFile (Engine& engine, const juce::ValueTree& tree, const juce::File& file,
                                      bool markAsSaved)
{
    if (const auto written = writeValueTreeToXmlFile (tree, file); written.failed())
        return written;

    if (markAsSaved)
        if (auto* project = Project::findIn (engine))
            project->setSaved (true);

    addToRecentFiles (engine, file);
    return juce::Result::ok();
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
