#include "model/ProjectFiles.h"

#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/CountingStream.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/OutsideXml.h"
#include "core/SafeFileWrite.h"
#include "core/UnsavedWork.h"
#include "model/FileWorkNotice.h"
#include "model/FileWorkUnderway.h"
#include "model/Project.h"
#include "platform/FileStamp.h"
#include "platform/FileSystemReads.h"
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

    // Named in words: the windows' font has no glyph for the character itself, which would draw as an empty box.
    return "Some of the bytes in " + file.getFullPathName() + " are not UTF-8 text (" +
           (replacedBytes == 1 ? juce::String ("1 byte") : juce::String (replacedBytes) + " bytes") +
           ", as an editor set to another encoding may write them). Korvel read everything else as it was and shows "
           "the replacement character (U+FFFD, a question mark in a diamond) in their place; saving keeps that "
           "character there.";
}
} // namespace

bool isProjectPattern (const juce::String& pattern) { return pattern == "*.korvel" || pattern == "*.krv"; }

namespace
{
/** Tells standard error what was not read, and why (when asked) the same. Returns false. */
bool notRead (const juce::String& name, const juce::String& reason, juce::String* why)
{
    std::cerr << "Korvel: " << name << " could not be read as an XML file: " << reason << std::endl;

    if (why != nullptr)
        *why = reason;

    return false;
}
} // namespace

bool loadValueTreeFromXmlBytes (const void* data, size_t size, const juce::File& file, juce::ValueTree& tree,
                                juce::String* why, juce::String* notice)
{
    juce::String reason = "it cannot be read";
    size_t replacedBytes = 0;
    auto xml = parseXmlBytes (data, size, &reason, &replacedBytes);

    if (xml == nullptr)
        return notRead (file.getFullPathName(), reason, why);

    tree = valueTreeFromXml (std::move (xml));

    if (! tree.isValid())
    {
        if (why != nullptr)
            *why = "it holds nothing Korvel can read";

        return false;
    }

    if (const auto replaced = describeReplacedBytes (file, replacedBytes); replaced.isNotEmpty())
    {
        std::cerr << "Korvel: " << replaced << std::endl;

        if (notice != nullptr)
            *notice = replaced;
    }

    return true;
}

bool loadValueTreeFromXmlFile (const juce::File& file, juce::ValueTree& tree, juce::String* why, juce::String* notice,
                               size_t maxBytes)
{
    const auto read = FileSystemReads::readWholeFile (file, maxBytes);

    if (! read.wasRead())
        return notRead (file.getFullPathName(), read.refusal, why);

    return loadValueTreeFromXmlBytes (read.bytes.getData(), read.bytes.getSize(), file, tree, why, notice);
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

void readOutsideFile (Engine& engine, const juce::File& file, size_t limit,
                      std::function<void (OutsideFileRead&)> onRead, const std::string& path, bool onlyLook)
{
    auto progress = std::make_shared<FileProgress>();
    auto notice =
        FileWorkNotice::watch (engine, slowReadNoticeMs,
                               { "Opening Takes Long", "\"" + file.getFileName() + "\"", file.getParentDirectory(),
                                 false, "carries on with the file once it is read." },
                               progress);

    auto& underway = engine.service<FileWorkUnderway>();
    const auto read = underway.waitForRead (std::move (onRead), std::move (notice));

    engine.getUnsavedWork().getFileWork().run (
        file.getParentDirectory(),
        [file, limit, path = path.empty() ? file.getFullPathName().toStdString() : path, onlyLook, progress, read,
         &underway, post = engine.getMessageThreadPoster()]
        {
            OutsideFileRead found;
            // Looked at before it is read: a change while it is read then shows as one at the next save.
            found.stamp = FileStamp::of (file);
            found.read = onlyLook ? FileSystemReads::lookAt (path, limit)
                                  : FileSystemReads::readWholeFile (path, limit, progress.get());
            progress->ended = true;

            // The engine, and with it what waits, stays for the call: the poster drops it once the engine has gone.
            post (
                [read, &underway, found = std::move (found)]() mutable
                {
                    if (const auto onRead = underway.takeRead (read))
                        onRead (found);
                });
        });
}

bool loadValueTreeFromXmlFile (Engine& engine, const juce::File& file, juce::ValueTree& tree,
                               const juce::String& pattern, juce::String* why)
{
    OutsideFileRead read;
    read.stamp = FileStamp::of (file);
    read.read = FileSystemReads::readWholeFile (file);
    return loadValueTreeFromXmlRead (engine, file, read, tree, pattern, why);
}

bool loadValueTreeFromXmlRead (Engine& engine, const juce::File& file, OutsideFileRead& read, juce::ValueTree& tree,
                               const juce::String& pattern, juce::String* why)
{
    if (! read.read.wasRead())
        return notRead (file.getFullPathName(), read.read.refusal, why);

    const auto& stamp = read.stamp;
    juce::String notice;
    const auto madeOfBytes =
        loadValueTreeFromXmlBytes (read.read.bytes.getData(), read.read.bytes.getSize(), file, tree, why, &notice);
    read.read.bytes.reset();

    if (! madeOfBytes)
        return false;

    if (notice.isNotEmpty())
        tellOfReplacedBytes (engine, juce::StringArray (notice));

    // Only a project becomes the project's file: another XML file given a project's name is read but
    // neither takes the open project's place on disk nor enters the recent files.
    if (isProjectPattern (pattern) && tree.hasType (IDs::KORVEL))
    {
        if (auto* project = Project::findIn (engine))
            project->setFile (file, stamp);

        addToRecentFiles (engine, file);
    }

    return true;
}

namespace
{
juce::XmlElement::TextFormat treeFileFormat()
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return format;
}
} // namespace

juce::Result writeValueTreeToXmlFileSilently (const juce::ValueTree& tree, const juce::File& file)
{
    auto xml = tree.isValid() && file != juce::File() ? tree.createXml() : nullptr;

    if (xml == nullptr)
        return juce::Result::fail ("there is nothing to write");

    if (! file.exists())
        if (const auto made = createFolderForWriting (file.getParentDirectory()); made.failed())
            return made;

    return writeXmlFileSafely (*xml, file, treeFileFormat());
}

juce::MemoryBlock xmlFileBytesOf (const juce::ValueTree& tree)
{
    auto xml = tree.isValid() ? tree.createXml() : nullptr;

    if (xml == nullptr)
        return {};

    // Written straight into the block returned: a large project's bytes are not copied again.
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream text (bytes, false);
        xml->writeTo (text, treeFileFormat());
    }

    // Taking the document down costs nearly as much as writing it: the message loop does it once what asked for the
    // bytes (a save, an auto-save) has handed them to their write.
    juce::MessageManager::callAsync ([document = std::shared_ptr<juce::XmlElement> (std::move (xml))] {});
    return bytes;
}

juce::int64 xmlFileSizeOf (const juce::ValueTree& tree)
{
    const auto xml = tree.createXml();

    if (xml == nullptr)
        return 0;

    juce::int64 size = 0;
    CountingStream counted (size);
    xml->writeTo (counted, treeFileFormat());
    return size;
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
    {
        if (auto* project = Project::findIn (engine))
        {
            project->setSaved (true);

            // The program's own write is the version the project now holds, not a change made by another.
            if (project->getFile() == file)
                project->setFile (file);
        }
    }

    addToRecentFiles (engine, file);
    return juce::Result::ok();
}

juce::String describeNotOpened (const juce::String& path, const juce::String& why)
{
    return "Korvel could not open \"" + path + "\": " + why + ".";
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
