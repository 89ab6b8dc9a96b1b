#pragma once

#include "core/Engine.h"
#include "core/OpenProject.h"
#include "core/ValueTreeDefaults.h"
#include "platform/FileStamp.h"

/**
    The open project: its KORVEL root tree, the file it came from and whether
    it has unsaved changes. The application object owns one; while it exists,
    its engine provides it (findIn()). Message thread only.
*/
class Project : public OpenProject,
                private juce::ValueTree::Listener
{
public:
    /** Told when another tree becomes the project, after the devices were bound to it. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void projectLoaded (juce::ValueTree& projectRoot) = 0;
    };

    /** Starts with an empty project of the engine that nothing is bound to yet; its GlobalMute reaches the
        engine's flags and its devices are the engine's. The engine outlives it. */
    explicit Project (Engine& engine);
    ~Project() override;

    /** The project open in the engine, or nullptr when there is none. */
    static Project* findIn (const Engine& engine) noexcept;

    /**
        The project open in the engine while it is still the one of this
        identity (getIdentity), else nullptr: another project was opened
        since, or none is open.
    */
    static Project* findIn (const Engine& engine, juce::int64 identity) noexcept;

    /** A new KORVEL tree with its properties and the arrangement and device managers' nodes. */
    static juce::ValueTree createEmptyProjectTree();

    juce::ValueTree& getTree() noexcept override { return root; }

    /** The engine the project was made for. */
    Engine& getEngine() const noexcept { return engine; }

    /**
        Which project is open: another number each time another tree becomes
        the project (loadProject), never one that the engine's projects had
        before. A question about the project, or a worker's answer for it,
        holds it, so as to act on that project only.
    */
    juce::int64 getIdentity() const noexcept { return identity; }

    /**
        Makes the tree the open project: removes all devices, upgrades the tree
        from older versions, stamps the running version, brings the root into
        shape, creates the devices and tells the listeners. A tree that is not
        a KORVEL tree is refused and an empty project without a file opened in
        its place. The project counts as saved afterwards, unless the upgrade
        rewrote it (colours it maps to the palette again at every load do not
        count), and the undo history starts afresh.
    */
    void loadProject (juce::ValueTree projectRoot) override;

    /** Whether the tree's version, read as "major.minor.patch" with missing parts 0, is later than the running one. */
    static bool isProjectNewerThanApplication (const juce::ValueTree& projectRoot);

    /**
        Whether a change of the property on this node edits the project, so
        that it needs saving. What a performance or a look at the project
        changes does not (LiveProperties).
    */
    static bool isEdit (const juce::ValueTree& node, const juce::Identifier& property);

    bool isSaved() const noexcept { return saved; }

    /**
        Saved: every edit so far is in its file. Not saved: it waits to be
        saved, as after an edit (counted as one only when it was saved).
    */
    void setSaved (bool isNowSaved);

    /**
        How many edits were made to it since the program started, counted on:
        a save made of it at one count holds every edit up to that one.
    */
    juce::int64 getEditCount() const noexcept { return edits; }

    bool hasFile() const noexcept { return file != juce::File(); }
    const juce::File& getFile() const noexcept { return file; }

    /**
        Ties the project to the file as it is on disk now: the version the
        project last read or wrote. Looks at the disk: not on the message
        thread, where the stamp found by the file's worker is handed in.
    */
    void setFile (const juce::File& newFile) { setFile (newFile, FileStamp::of (newFile)); }

    /** Ties the project to the file as it was found when the project was read from it. */
    void setFile (const juce::File& newFile, const FileStamp& asFound);

    /** The file as the project last read or wrote it: another stamp on disk now means another program changed it. */
    const FileStamp& getFileStamp() const noexcept { return fileStamp; }

    /** The project file's name with its extension, or "Untitled Project". */
    juce::String getProjectName() const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { edited(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { edited(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { edited(); }

    /** Counts an edit, which the project waits to have saved, and tells the program's unsaved work of it. */
    void edited();
    void postGlobalMute();

    Engine& engine;
    EngineFlags& engineFlags;
    juce::ValueTree root;
    juce::File file;
    FileStamp fileStamp;
    bool saved = true;
    juce::int64 edits = 0;
    juce::int64 identity;
    ValueTreeDefaults rootDefaults;
    juce::ListenerList<Listener> listeners;
    EngineRegistration openInEngine; // last: the engine provides the project only while all of it exists

    JUCE_DECLARE_NON_COPYABLE (Project)
};
