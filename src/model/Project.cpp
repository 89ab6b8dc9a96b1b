#include "model/Project.h"

#include "core/ApplicationVersion.h"
#include "core/EngineFlags.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"

#include <iostream>

Project::Project() : rootDefaults (IDs::KORVEL)
{
    rootDefaults.declare (IDs::version, getApplicationVersion())
        .declare (IDs::GlobalMute, false)
        .declare (IDs::PerformMode, false);

    root = createEmptyProjectTree();
    root.addListener (this);
}

Project::~Project()
{
    stopBeingCurrent();
    root.removeListener (this);
}

Project* Project::getCurrent() noexcept { return dynamic_cast<Project*> (OpenProject::getCurrent()); }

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
        std::cerr << "Korvel: the file does not hold a Korvel project (its root is \""
                  << projectRoot.getType().toString() << "\"); a new empty project is opened instead." << std::endl;
        projectRoot = createEmptyProjectTree();
        file = juce::File();
    }

    auto& devices = *DeviceManager::getInstance();
    devices.removeAllDevices();

    root.removeListener (this);
    root = projectRoot;

    root.setProperty (IDs::version, getApplicationVersion(), nullptr);
    rootDefaults.applyTo (root);
    root.getOrCreateChildWithName (IDs::ARRANGEMENTMANAGER, nullptr);

    EngineFlags::globalMute.store ((bool) root.getProperty (IDs::GlobalMute));

    devices.setProjectTree (root);
    listeners.call ([this] (Listener& l) { l.projectLoaded (root); });

    root.addListener (this);
    saved = false;
}

juce::String Project::getProjectName() const
{
    return hasFile() ? file.getFileName() : juce::String ("Untitled Project");
}

void Project::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A mapping input announces every value it sends; that is live input, not an edit.
    if (property == IDs::InputMessageSent || property == IDs::InputMessageEnd || property == IDs::AltInputMessageSent ||
        property == IDs::AltInputMessageEnded)
        return;

    saved = false;

    if (tree == root && property == IDs::GlobalMute)
        EngineFlags::globalMute.store ((bool) root.getProperty (IDs::GlobalMute));
}
