#pragma once

#include "core/Clock.h"
#include "platform/FileWork.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>

namespace ondo
{
/**
    The store of user preferences over one properties file in the user's
    application-data folder: a table of defaults written for missing keys,
    listeners told of every setting set, and value trees kept as XML text.
    Changes reach the disk 3000 ms after the last one, and at destruction.
    The file is read and written by a worker (FileWork), so that a home
    whose disk does not answer holds up no window.
*/
class SettingsInterface
{
public:
    /** Told of every setValue, on the thread that called it. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void settingChanged (const juce::Identifier& key, const juce::var& value) = 0;
    };

    static constexpr int saveDelayMs = 3000;

    /**
        The most a value may take in the file, its markup included; a larger
        one is not read, as a value that cannot be read is not. The largest
        value the program writes is the recent files: ten paths, each at most
        32,767 characters (Windows' longest) and 6 bytes a character escaped
        (&quot;), under 2 MB; the OSC destinations take some 200 bytes each.
        A value of 50 MB made each start take 16 to 22 seconds.
    */
    static constexpr size_t maxValueBytes = 4 * 1024 * 1024;

    /** How long the store's making waits for its file to be read before it takes the disk for one that does not answer.
     */
    static constexpr int readWaitMs = 10000;

    /**
        The store of that name, read by a worker of its own, waiting for it
        at most readWaitMs: a file not read by then is left as it is
        (isLeftAsItWas), and said (getReadNotice). Its delayed save runs on
        the clock, which must outlive it.
    */
    SettingsInterface (Clock& clock, const juce::String& applicationName, const juce::String& fileSuffix,
                       const juce::String& folderName);

    /** As above, read and written by the worker of its folder in this file work, which must outlive it. */
    SettingsInterface (Clock& clock, FileWork& work, const juce::String& applicationName,
                       const juce::String& fileSuffix, const juce::String& folderName,
                       int readWaitMs = SettingsInterface::readWaitMs);

    /** Hands pending changes to the worker, and waits for its writes a bounded while (2 s). */
    ~SettingsInterface();

    /** Enters a default, or replaces the one already in the table for that key. */
    void addDefault (const juce::Identifier& key, const juce::var& value);

    /**
        Writes the default of every key that the file does not hold, in table
        order. A key the file holds more than once was set there by hand: the
        value that differs from the default wins, whichever line it is on.
    */
    void applyDefaults();

    void setValue (const juce::Identifier& key, const juce::var& value);

    /** Stores a tree as XML text (an invalid tree as the empty text); tells no listener. */
    void setXmlValue (const juce::Identifier& key, const juce::ValueTree& tree);

    /** The tree stored under the key; invalid when the text is empty or not XML. */
    juce::ValueTree getXmlValue (const juce::Identifier& key) const;

    juce::PropertiesFile& getPropertiesFile() noexcept;
    const juce::PropertiesFile& getPropertiesFile() const noexcept;

    /** The display scales the program offers, from its smallest to its largest. */
    static constexpr double smallestUserInterfaceScale = 0.7, largestUserInterfaceScale = 1.3;

    /**
        The double value of UserInterfaceScale; 1.0 when it is absent, not a
        finite number or outside the scales offered, none of which would give
        a window that can be used.
    */
    float getUserInterfaceScale() const;

    /**
        When the file could not be read whole at construction: a sentence for
        the user saying what was lost and where the file as it was is kept;
        empty otherwise. The file is then written again with what was read.
        When it could not be read at all (isLeftAsItWas), the sentence says
        why, with the file.
    */
    const juce::String& getReadNotice() const noexcept;

    /**
        Whether the file is there but could not be read at all (no permission,
        not a regular file, too large): the store then holds the defaults,
        and the file is never written while it lives, so that it stays as it was.
    */
    bool isLeftAsItWas() const noexcept;

    /**
        Hands pending changes to the worker now, which writes them after the
        write it may be making; then hears, on the message thread, whether the
        file holds them (false when it could not be written, or is left as it
        was; at once when there was nothing to write). Message thread.
    */
    void saveNow (std::function<void (bool written)> then = nullptr);

    /**
        Waits until the writes handed over have ended, at most timeoutMs;
        whether the file holds every change handed over. Never on the message
        thread while windows are up: for the end, and for tests.
    */
    bool waitForWrites (int timeoutMs) const;

    /**
        Told, on the message thread, when a save fails after one that did not
        (or the first), with the file and why (describeWriteError's words);
        the failed saves after it tell nothing until one succeeds. A failure
        no handler was told of yet is told to the handler when it is set.
        Nothing is told once the store is destroyed.
    */
    void setWriteFailureHandler (std::function<void (const juce::File& file, const juce::String& reason)> handler);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** The file this store reads and writes. */
    const juce::File& getFile() const noexcept;

    /** Where the file lives: <application data>/<folderName>/<applicationName>.<fileSuffix>. */
    static juce::File getSettingsFile (const juce::String& applicationName, const juce::String& fileSuffix,
                                       const juce::String& folderName);

private:
    class SavingPropertiesFile;

    void open (Clock& clock, FileWork& work, const juce::String& applicationName, const juce::String& fileSuffix,
               const juce::String& folderName, int readWaitMs);

    std::unique_ptr<FileWork> ownWork; // before the file, whose last write it makes
    std::unique_ptr<SavingPropertiesFile> properties;
    std::map<juce::String, juce::StringArray> repeatedKeys;
    juce::Array<std::pair<juce::Identifier, juce::var>> defaults;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (SettingsInterface)
};
} // namespace ondo
