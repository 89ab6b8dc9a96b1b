#include "model/Project.h"

#include "core/ApplicationVersion.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "model/LiveProperties.h"
#include "model/ProjectUpgrade.h"
#include "model/UndoController.h"

#include <array>
#include <iostream>
#include <limits>
#include <utility>

namespace
{
/** Notes whether a tree changed while it watched; the scene colours the upgrade maps at every load do not count. */
class ChangeWatcher final : private juce::ValueTree::Listener
{
public:
    explicit ChangeWatcher (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~ChangeWatcher() override { tree.removeListener (this); }

    bool changed = false;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        changed = changed || ! ProjectUpgrade::isSceneColour (node, property);
    }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed = true; }

    juce::ValueTree& tree;
};
} // namespace

Project::Project (Engine& engineToUse)
    : engine (engineToUse),
      engineFlags (engineToUse.getFlags()),
      identity (engineToUse.getUniqueIds().next()),
      rootDefaults (IDs::KORVEL)
{
    rootDefaults.declare (IDs::version, getApplicationVersion())
        .declare (IDs::GlobalMute, false)
        .declare (IDs::PerformMode, false);

    root = createEmptyProjectTree();
    root.addListener (this);
    openInEngine = engine.provide<OpenProject> (*this);

    engine.getUnsavedWork().setProject (getProjectName(), file, edits, saved);
}

Project::~Project()
{
    openInEngine.release();
    root.removeListener (this);
}

Project* Project::findIn (const Engine& engine) noexcept
{
    return dynamic_cast<Project*> (engine.findProvided<OpenProject>());
}

Project* Project::findIn (const Engine& engine, juce::int64 identity) noexcept
{
    auto* project = findIn (engine);
    return project != nullptr && project->identity == identity ? project : nullptr;
}

juce::ValueTree Project::createEmptyProjectTree()
{
    juce::ValueTree tree (IDs::KORVEL);
    tree.setProperty (IDs::version, getApplicationVersion(), nullptr);
    tree.setProperty (IDs::GlobalMute, false, nullptr);
    tree.setProperty (IDs::PerformMode, false, nullptr);
    tree.appendChild (juce::ValueTree (IDs::ARRANGEMENTMANAGER), nullptr);
    tree.appendChild (juce::ValueTree (IDs::DEVICEMANGER), nullptr);
    return tree;
}

void Project::loadProject (juce::ValueTree projectRoot)
{
    if (! projectRoot.hasType (IDs::KORVEL))
    {
        if (projectRoot.isValid())
            std::cerr << "Korvel: the file does not hold a Korvel project (its root is \""
                      << projectRoot.getType().toString() << "\"); a new empty project is opened instead." << std::endl;

        projectRoot = createEmptyProjectTree();
        file = juce::File();
    }

    auto& devices = engine.service<DeviceManager>();
    devices.removeAllDevices();

    root.removeListener (this);
    root = projectRoot;
    identity = engine.getUniqueIds().next();

    // A project straight from its file has nothing to save, unless the upgrade had to rewrite it: colours it only
    // mapped to the palette, or gave items that had none, it maps again at the next load, so they ask for no save.
    bool upgradeChangedIt = false;
    {
        ChangeWatcher watcher (root);
        ProjectUpgrade::upgradeProjectTree (root, engine.getAlerts(), engine.getUniqueIds());
        upgradeChangedIt = watcher.changed;
    }

    root.setProperty (IDs::version, getApplicationVersion(), nullptr);
    rootDefaults.applyTo (root);
    root.getOrCreateChildWithName (IDs::ARRANGEMENTMANAGER, nullptr);

    postGlobalMute();
    devices.setProjectTree (root);
    listeners.call ([this] (Listener& l) { l.projectLoaded (root); });

    root.addListener (this);
    saved = ! upgradeChangedIt;

    engine.getUnsavedWork().setProject (getProjectName(), file, saved ? edits : ++edits, saved);

    // The steps before named the tree that was replaced: undone now, they would change nothing the user sees.
    if (auto* undo = UndoController::getUndoManager (engine))
        undo->clearUndoHistory();
}

namespace
{
/**
    Up to three numbers "major.minor.patch" from the start of the text, as
    "%d.%d.%d" reads them: parts that are missing count as 0, and reading
    stops at the first character that does not fit. Numbers too large for an
    int stop at its largest value.
*/
std::array<juce::int64, 3> readVersionTriple (const juce::String& text)
{
    std::array<juce::int64, 3> parts { 0, 0, 0 };
    auto p = text.getCharPointer();

    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
        {
            if (*p != '.')
                break;

            ++p;
        }

        while (juce::CharacterFunctions::isWhitespace (*p))
            ++p;

        const bool negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        if (! juce::CharacterFunctions::isDigit (*p))
            break;

        juce::int64 value = 0;

        while (juce::CharacterFunctions::isDigit (*p))
        {
            value = juce::jmin ((juce::int64) std::numeric_limits<int>::max(), value * 10 + (*p - '0'));
            ++p;
        }

        parts[i] = negative ? -value : value;
    }

    return parts;
}
} // namespace

bool Project::isProjectNewerThanApplication (const juce::ValueTree& projectRoot)
{
    const auto projectVersion = projectRoot[IDs::version].toString();

    if (projectVersion.isEmpty())
        return false;

    return readVersionTriple (projectVersion) > readVersionTriple (getApplicationVersion());
}

juce::String Project::getProjectName() const
{
    return hasFile() ? file.getFileName() : juce::String ("Untitled Project");
}

bool Project::isEdit (const juce::ValueTree& node, const juce::Identifier& property)
{
    return ! LiveProperties::isLive (node, property);
}

void Project::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (! isEdit (tree, property))
        return;

    edited();

    if (tree == root && property == IDs::GlobalMute)
        postGlobalMute();
}

void Project::postGlobalMute()
{
    // In turn with what the outputs were asked before and after: a scene switched while muted sends nothing, though
    // the mute is lifted before the device thread comes to what the switch sends.
    engine.service<DeviceManager>().callOnDeviceThread (
        [&flags = engineFlags, mute = (bool) root.getProperty (IDs::GlobalMute)] { flags.globalMute.store (mute); });
}

void Project::edited()
{
    saved = false;
    ++edits;

    engine.getUnsavedWork().setEditsMade (edits);
}

void Project::setSaved (bool isNowSaved)
{
    // Told so while it waits already (the window's title follows each edit a moment later, and says it again), it
    // counts no further edit: a save of the edits so far, underway then, still holds them all.
    if (! isNowSaved)
    {
        if (saved)
            edited();

        return;
    }

    saved = true;

    engine.getUnsavedWork().setKept (edits);
}

void Project::setFile (const juce::File& newFile, const FileStamp& asFound)
{
    file = newFile;
    fileStamp = asFound;

    engine.getUnsavedWork().setProjectFile (getProjectName(), file);
}
