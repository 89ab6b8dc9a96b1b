#include "platform/UserFolders.h"

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
struct Folders
{
    juce::File home, applicationData, documents, temporary;
};

/** What the framework finds: it reads the home's configuration of the user's folders, and looks at each found. */
Folders lookUp()
{
    using Location = juce::File::SpecialLocationType;
    const auto home = juce::File::getSpecialLocation (Location::userHomeDirectory);
    const auto orHome = [&home] (const juce::File& folder) { return folder.isDirectory() ? folder : home; };

    return { home, juce::File::getSpecialLocation (Location::userApplicationDataDirectory),
             orHome (juce::File::getSpecialLocation (Location::userDocumentsDirectory)),
             juce::File::getSpecialLocation (Location::tempDirectory) };
}

/** What the system names without asking the home's disk: the environment's, and the framework's own defaults. */
Folders withoutTheDisk()
{
    using Location = juce::File::SpecialLocationType;
    const auto home = juce::File::getSpecialLocation (Location::userHomeDirectory);
    return { home, home.getChildFile (".config"), home, juce::File::getSpecialLocation (Location::tempDirectory) };
}

/** The folders of the run, and what the end does with its temporary files. */
struct Run
{
    std::mutex lock;
    std::condition_variable decided;
    std::optional<Folders> folders; // once decided, for the whole run
    bool lookingUp = false;
    juce::File redirected;
    juce::File temporaryFiles; // this run's, named once

    // The end's removal of the temporary files underway, waited for until its deadline.
    bool removing = false;
    std::chrono::steady_clock::time_point removalDeadline;
    std::condition_variable removalEnded;
};

Run& run()
{
    // Never destroyed: a thread left waiting on a disk that does not answer may still reach it as the process ends.
    static Run& theRun = *new Run(); // process-wide: the user's folders and the temporary files are the process's
    return theRun;
}

/** The folders of the run, looked up now when nothing looked them up yet. Called with the run's lock held. */
const Folders& foldersLocked (std::unique_lock<std::mutex>& held)
{
    auto& r = run();

    if (! r.folders.has_value() && ! r.lookingUp)
        r.folders = lookUp();

    r.decided.wait (held, [&r] { return r.folders.has_value(); });
    return *r.folders;
}

Folders folders()
{
    std::unique_lock<std::mutex> held (run().lock);
    return foldersLocked (held);
}

juce::File temporaryFilesFolderOfThisRun()
{
    std::unique_lock<std::mutex> held (run().lock);
    auto& r = run();

    // Drawn once per run: a later run, or a second program, never finds the same name.
    if (r.temporaryFiles == juce::File())
        r.temporaryFiles = foldersLocked (held).temporary.getChildFile (
            "Korvel-" + juce::String::toHexString (juce::Random().nextInt64()));

    return r.temporaryFiles;
}
} // namespace

void UserFolders::lookUpOnce (int waitMs)
{
    auto& r = run();
    std::unique_lock<std::mutex> held (r.lock);

    if (r.folders.has_value() || std::exchange (r.lookingUp, true))
        return;

    std::thread (
        []
        {
            auto found = lookUp();
            const std::lock_guard<std::mutex> l (run().lock);

            if (! run().folders.has_value())
                run().folders = std::move (found);

            run().decided.notify_all();
        })
        .detach();

    if (r.decided.wait_for (held, std::chrono::milliseconds (waitMs), [&r] { return r.folders.has_value(); }))
        return;

    r.folders = withoutTheDisk();
    r.decided.notify_all();
    std::cerr << "Korvel: the home folder " << r.folders->home.getFullPathName() << " did not answer within "
              << waitMs / 1000.0 << " s; Korvel keeps its files in " << r.folders->applicationData.getFullPathName()
              << " and offers the home for documents." << std::endl;
}

juce::File UserFolders::getApplicationDataFolder()
{
    std::unique_lock<std::mutex> held (run().lock);

    if (run().redirected != juce::File())
        return run().redirected;

    return foldersLocked (held).applicationData;
}

juce::File UserFolders::getKorvelFolder() { return getApplicationDataFolder().getChildFile ("Korvel"); }

juce::File UserFolders::getAutoSaveFolder() { return getKorvelFolder().getChildFile ("AutoSave"); }

juce::File UserFolders::getDocumentsFolder() { return folders().documents; }

void UserFolders::redirectApplicationDataFolder (const juce::File& folder)
{
    const std::lock_guard<std::mutex> l (run().lock);
    run().redirected = folder;
}

juce::File UserFolders::getTemporaryFilesFolder()
{
    const auto folder = temporaryFilesFolderOfThisRun();
    folder.createDirectory();
    return folder;
}

void UserFolders::deleteTemporaryFilesFolder()
{
    const auto folder = temporaryFilesFolderOfThisRun();

    if (folder.isDirectory())
        folder.deleteRecursively();
}

void UserFolders::deleteTemporaryFilesFolderAtTheEnd()
{
    auto& r = run();
    std::unique_lock<std::mutex> held (r.lock);

    // A folder never named was never made: there is nothing to ask the disk.
    if (r.temporaryFiles == juce::File())
        return;

    // Asked again (by the bound as well as by the orderly end) while it goes on: it is waited for as it was.
    if (! std::exchange (r.removing, true))
    {
        r.removalDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (temporaryCleanUpWaitMs);

        // A thread of its own, not one of the program's workers, which may be gone or held up at the end.
        std::thread (
            [folder = r.temporaryFiles]
            {
                if (folder.isDirectory())
                    folder.deleteRecursively();

                const std::lock_guard<std::mutex> l (run().lock);
                run().removing = false;
                run().removalEnded.notify_all();
            })
            .detach();
    }

    r.removalEnded.wait_until (held, r.removalDeadline, [&r] { return ! r.removing; });
}
