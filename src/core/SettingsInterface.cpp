#include "core/SettingsInterface.h"

#include "core/ModelIDs.h"
#include "core/OutsideXml.h"
#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "platform/FileSystemReads.h"
#include "platform/UserFolders.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace ondo
{
namespace
{
/** What a read of the settings file found, made off the thread that waits for it. */
struct SettingsRead
{
    juce::StringPairArray values;
    std::map<juce::String, juce::StringArray> repeatedKeys;
    juce::String readNotice;
    bool leftAsItWas = false;
    bool writeBack = false; // what was read is to be written in the file's place
};

/** The values of the document, each VALUE's first element as text, or else its "val"; the names held more than once. */
void takeValues (const juce::XmlElement& document, SettingsRead& read)
{
    std::map<juce::String, juce::StringArray> texts;

    for (auto* value : document.getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");
        auto* element = value->getFirstChildElement();

        if (name.isEmpty())
            continue;

        read.values.set (name, element != nullptr ? xmlAsOneLine (*element) : value->getStringAttribute ("val"));
        texts[name].add (value->getStringAttribute ("val"));
    }

    for (auto& [name, values] : texts)
        if (values.size() > 1)
            read.repeatedKeys[name] = values;
}

/**
    Keeps the file as it was beside it, under a name that says why, and says
    what was lost; what was read is then written in its place, so that this
    is said once.
*/
void keepUnreadFile (const juce::File& target, const juce::MemoryBlock& bytes, const XmlReadChildByChild& parsed,
                     SettingsRead& read)
{
    juce::StringArray lost, replaced;

    for (const auto& start : parsed.refused)
        if (start != nullptr && start->getStringAttribute ("name").isNotEmpty())
            lost.addIfNotAlreadyThere (start->getStringAttribute ("name"));

    // The values read with a U+FFFD where the file's bytes were not text (those that held one before are named
    // too: the file cannot tell them apart).
    const auto& values = read.values;

    for (int i = 0; parsed.replacedBytes > 0 && i < values.size(); ++i)
        if (values.getAllKeys()[i].containsChar (0xfffd) || values.getAllValues()[i].containsChar (0xfffd))
            replaced.add (values.getAllKeys()[i]);

    const auto problem = parsed.problem.isNotEmpty() ? parsed.problem
                         : parsed.replacedBytes == 1
                             ? juce::String ("1 byte in it is not UTF-8 text")
                             : juce::String (parsed.replacedBytes) + " bytes in it are not UTF-8 text";

    auto notice = parsed.document == nullptr
                      ? "The settings file " + target.getFullPathName() + " could not be read (" + problem +
                            "), so Korvel starts with its default settings."
                      : "Part of the settings file " + target.getFullPathName() + " could not be read (" + problem +
                            "). The settings that could be read are kept";

    if (parsed.document != nullptr)
    {
        if (! lost.isEmpty())
            notice << "; these are back at their defaults: " << lost.joinIntoString (", ");

        if (! replaced.isEmpty())
            notice << "; these show \"" << juce::String::charToString (0xfffd)
                   << "\" in place of bytes that are not UTF-8 text: " << replaced.joinIntoString (", ");

        notice << ".";
    }

    const auto copy = target.getParentDirectory().getNonexistentChildFile (
        target.getFileNameWithoutExtension() + " (unreadable)", target.getFileExtension(), false);

    if (copy.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        notice << " The file as it was is kept as " << copy.getFullPathName() << ".";

        // Written now, with what was read: the next start reads it whole, and says nothing.
        read.writeBack = true;
    }
    else
    {
        notice << " The file as it was could not be kept beside it (" << copy.getFullPathName()
               << " could not be written).";
    }

    std::cerr << "Korvel: " << notice << std::endl;
    read.readNotice = notice;
}

/**
    Reads the settings file as the framework reads its XML form. A value that
    cannot be read costs itself alone; the file as it was is then kept beside
    it, and the values that could be read are to be written back at once.
*/
SettingsRead readSettings (const juce::File& target)
{
    SettingsRead read;
    auto file = FileSystemReads::readWholeFile (target);

    if (file.missing)
        return read;

    // A file that is there but cannot be read (no permission, a named pipe, far too large) is the user's, whole for
    // all that can be told: it is never written over, and this run's changes are not saved.
    if (! file.wasRead())
    {
        read.leftAsItWas = true;
        read.readNotice = "Korvel could not read its settings file " + target.getFullPathName() + ": " + file.refusal +
                          ". Korvel starts with its default settings and leaves that file as it is, so settings "
                          "changed now are not saved.";
        std::cerr << "Korvel: " << read.readNotice << std::endl;
        return read;
    }

    const auto& bytes = file.bytes;
    auto parsed = parseXmlBytesChildByChild (bytes.getData(), bytes.getSize(), SettingsInterface::maxValueBytes);

    if (parsed.document != nullptr && ! parsed.document->hasTagName ("PROPERTIES"))
    {
        parsed.document = nullptr;
        parsed.refused.clear();
        parsed.problem = "it holds something else than settings";
    }

    if (parsed.document != nullptr)
        takeValues (*parsed.document, read);

    if (parsed.problem.isNotEmpty() || parsed.replacedBytes > 0)
        keepUnreadFile (target, bytes, parsed, read);

    return read;
}

/** Reads the settings file on its folder's worker, and waits for what it found at most waitMs; nothing by then. */
std::optional<SettingsRead> readOnWorker (FileWork& work, const juce::File& target, int waitMs)
{
    // Shared: a read that answers too late writes what it found where nobody reads it any more.
    const auto read = std::make_shared<SettingsRead>();

    if (! work.runAndWait (
            target.getParentDirectory(), [read, target] { *read = readSettings (target); }, waitMs))
        return std::nullopt;

    return std::move (*read);
}

/** Writes the bytes as the settings file, never leaving it cut; the failure says why. */
juce::Result writeSettings (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (target == juce::File())
        return juce::Result::fail ("the settings have no file");

    if (target.isDirectory())
        return juce::Result::fail (describeWriteError ((int) std::errc::is_a_directory));

    if (const auto made = createFolderForWriting (target.getParentDirectory()); made.failed())
        return made;

    return writeFileSafely (bytes.getData(), bytes.getSize(), target);
}
} // namespace

/**
    The properties file with its save timer on the engine's clock instead of
    the framework's own, so that the delay can be stepped in tests, with failed
    saves reported instead of dropped, with writes that never damage the file
    already on disk, and with the file read and written by the worker of its
    folder (FileWork): a home whose disk does not answer holds up neither the
    start nor the windows.
*/
class SettingsInterface::SavingPropertiesFile final : public juce::PropertiesFile,
                                                      private ClockTimer
{
public:
    // The framework's own reading goes through its reader unchecked: it is given no file, and the file is read here.
    SavingPropertiesFile (Clock& clock, FileWork& fileWork, const juce::File& file, const Options& options,
                          int readWaitMs)
        : juce::PropertiesFile (juce::File(), options),
          ClockTimer (clock),
          work (fileWork),
          target (file)
    {
        readFile (readWaitMs);
    }

    /** The values of each key that the file held more than once, in file order; emptied. */
    std::map<juce::String, juce::StringArray> takeRepeatedKeys() { return std::exchange (repeatedKeys, {}); }

    /** What the user is told of a file that could not be read whole; empty when it was. */
    const juce::String& getReadNotice() const noexcept { return readNotice; }

    bool isLeftAsItWas() const noexcept { return leftAsItWas; }

    const juce::File& getTarget() const noexcept { return target; }

    ~SavingPropertiesFile() override
    {
        ClockTimer::stopTimer();

        // Whoever would show a failure now is going too; standard error still hears of it.
        onWriteFailure = nullptr;

        if (! leftAsItWas && needsToBeSaved())
            handOver();

        // What reads the file next (the next start, or a test) finds the last changes in it; a disk that does not
        // answer holds the end a bounded while.
        writes->waitUntilIdle (lastWriteWaitMs);

        // The base class would try once more in silence.
        setNeedsToBeSaved (false);
    }

    void saveNow (std::function<void (bool)> then)
    {
        ClockTimer::stopTimer();

        if (leftAsItWas || ! needsToBeSaved())
        {
            if (then != nullptr)
                then (! leftAsItWas && ! failing);

            return;
        }

        const auto number = handOver();

        if (then != nullptr)
            waiting.emplace_back (number, std::move (then));
    }

    bool waitForWrites (int timeoutMs) const
    {
        return ! leftAsItWas && writes->waitUntilIdle (timeoutMs) && writes->lastWriteLanded();
    }

    void setWriteFailureHandler (std::function<void (const juce::File&, const juce::String&)> handler)
    {
        onWriteFailure = std::move (handler);
        tellOfFailure();
    }

private:
    /** The writes handed to the worker, shared with it: the newest bytes wait there while an earlier write hangs. */
    struct Writes
    {
        std::mutex lock;
        std::condition_variable ended;
        std::optional<std::pair<juce::int64, juce::MemoryBlock>> next; // by its number
        bool writing = false;                                          // the worker has a job for them
        bool landed = true;                                            // the last write ended with the file written
        bool failing = false;                                          // said on standard error already

        bool waitUntilIdle (int timeoutMs)
        {
            std::unique_lock<std::mutex> held (lock);
            return ended.wait_for (held, std::chrono::milliseconds (timeoutMs), [this] { return ! writing; });
        }

        bool lastWriteLanded()
        {
            const std::lock_guard<std::mutex> l (lock);
            return landed;
        }
    };

    /**
        Reads the file on its folder's worker, waiting for it at most waitMs:
        a disk that has not answered by then leaves the file as it is, as one
        that cannot be read is.
    */
    void readFile (int waitMs)
    {
        auto answer = readOnWorker (work, target, waitMs);

        if (! answer.has_value())
        {
            leftAsItWas = true;
            readNotice = "Korvel could not read its settings file " + target.getFullPathName() +
                         ": the disk there did not answer within " + juce::String (waitMs / 1000.0) +
                         " s. Korvel starts with its default settings and leaves that file as it is, so settings "
                         "changed now are not saved.";
            std::cerr << "Korvel: " << readNotice << std::endl;
            return;
        }

        auto& read = *answer;
        getAllProperties().addArray (read.values);
        repeatedKeys = std::move (read.repeatedKeys);
        readNotice = read.readNotice;
        leftAsItWas = read.leftAsItWas;

        if (read.writeBack)
        {
            setNeedsToBeSaved (true);
            handOver();
        }
    }

    /** The file's text as the framework's XML form has it, made of the values now. */
    juce::MemoryBlock makeFileBytes()
    {
        const juce::ScopedLock sl (getLock());
        juce::XmlElement document ("PROPERTIES");
        const auto& values = getAllProperties();

        for (int i = 0; i < values.size(); ++i)
        {
            auto* e = document.createNewChildElement ("VALUE");
            // A character no document can hold (from a name of bytes that are not quite UTF-8, say) would cost the
            // value at the next start.
            e->setAttribute ("name", withCharactersXmlCanHold (values.getAllKeys()[i]));
            const auto value = withCharactersXmlCanHold (values.getAllValues()[i]);

            // A value that is an XML document is kept as an element, as the framework's reader expects.
            if (auto element = parseXmlText (value))
                e->addChildElement (element.release());
            else
                e->setAttribute ("val", value);
        }

        juce::MemoryOutputStream text;
        document.writeTo (text, {});
        return text.getMemoryBlock();
    }

    /**
        Hands the values as they are now to the worker of the file's folder;
        returns the write's number. One write at a time: while one hangs, the
        newest bytes wait for it, and replace those that waited before them.
    */
    juce::int64 handOver()
    {
        auto bytes = makeFileBytes();
        setNeedsToBeSaved (false);
        const auto number = ++handedOver;
        const std::lock_guard<std::mutex> l (writes->lock);
        writes->next.emplace (number, std::move (bytes));

        if (! std::exchange (writes->writing, true))
            work.run (target.getParentDirectory(), [writes = writes, file = target, weak = std::weak_ptr (self)]
                      { writeWhatWaits (writes, file, weak); });

        return number;
    }

    /** The worker's job: writes what waits until nothing does, and answers each write on the message thread. */
    static void writeWhatWaits (const std::shared_ptr<Writes>& writes, const juce::File& file,
                                const std::weak_ptr<SavingPropertiesFile*>& weak)
    {
        for (;;)
        {
            std::pair<juce::int64, juce::MemoryBlock> next;

            {
                const std::lock_guard<std::mutex> l (writes->lock);

                if (! writes->next.has_value())
                {
                    writes->writing = false;
                    writes->ended.notify_all();
                    return;
                }

                next = std::move (*writes->next);
                writes->next.reset();
            }

            const auto result = writeSettings (file, next.second);
            bool tell = false;

            {
                const std::lock_guard<std::mutex> l (writes->lock);
                writes->landed = result.wasOk();

                // A failure that persists is said once, not at every attempt.
                tell = result.failed() && ! std::exchange (writes->failing, true);

                if (result.wasOk())
                    writes->failing = false;
            }

            if (tell)
                std::cerr << "Korvel: the settings could not be saved to " << file.getFullPathName() << " ("
                          << result.getErrorMessage() << "); they will be saved again after the next change."
                          << std::endl;

            FileWork::answer (
                [weak, number = next.first, result, tell]
                {
                    if (auto self = weak.lock())
                        (*self)->written (number, result, tell);
                });
        }
    }

    /** The answer of the write with this number. Message thread. */
    void written (juce::int64 number, const juce::Result& result, bool newFailure)
    {
        failing = result.failed();

        if (result.wasOk())
            untoldFailure = {};

        // The next change, or the next save, starts another attempt.
        if (result.failed())
            setNeedsToBeSaved (true);

        if (newFailure)
        {
            untoldFailure = result.getErrorMessage();
            tellOfFailure();
        }

        // Taken out first: what one of them does may ask for another save.
        std::vector<std::function<void (bool)>> answered;

        for (auto i = waiting.begin(); i != waiting.end();)
        {
            if (i->first > number)
            {
                ++i;
                continue;
            }

            answered.push_back (std::move (i->second));
            i = waiting.erase (i);
        }

        for (auto& then : answered)
            then (result.wasOk());
    }

    void tellOfFailure()
    {
        if (onWriteFailure != nullptr && untoldFailure.isNotEmpty())
            onWriteFailure (target, std::exchange (untoldFailure, {}));
    }

    void propertyChanged() override
    {
        juce::PropertiesFile::propertyChanged();
        ClockTimer::startTimer (saveDelayMs);
    }

    void timerCallback() override { saveNow (nullptr); }

    /** How long the store's end waits at most for its last write. */
    static constexpr int lastWriteWaitMs = 2000;

    FileWork& work;
    const juce::File target;
    std::map<juce::String, juce::StringArray> repeatedKeys;
    juce::String readNotice;
    bool leftAsItWas = false; // the file is there but could not be read: it is not written this run
    std::function<void (const juce::File&, const juce::String&)> onWriteFailure;
    bool failing = false;       // the last write answered failed
    juce::String untoldFailure; // why, while no handler has been told
    juce::int64 handedOver = 0;
    std::vector<std::pair<juce::int64, std::function<void (bool)>>> waiting; // saveNow's, by the write they wait for
    const std::shared_ptr<Writes> writes = std::make_shared<Writes>();
    const std::shared_ptr<SavingPropertiesFile*> self = std::make_shared<SavingPropertiesFile*> (this);
};

//==============================================================================
SettingsInterface::SettingsInterface (Clock& clock, const juce::String& applicationName, const juce::String& fileSuffix,
                                      const juce::String& folderName)
    : ownWork (std::make_unique<FileWork>())
{
    open (clock, *ownWork, applicationName, fileSuffix, folderName, readWaitMs);
}

SettingsInterface::SettingsInterface (Clock& clock, FileWork& work, const juce::String& applicationName,
                                      const juce::String& fileSuffix, const juce::String& folderName, int readWaitMs)
{
    open (clock, work, applicationName, fileSuffix, folderName, readWaitMs);
}

void SettingsInterface::open (Clock& clock, FileWork& work, const juce::String& applicationName,
                              const juce::String& fileSuffix, const juce::String& folderName, int readWaitMs)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = fileSuffix;
    options.folderName = folderName;
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // the file's own timer stays off; ours runs on the engine clock
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.processLock = nullptr;

    properties = std::make_unique<SavingPropertiesFile> (
        clock, work, getSettingsFile (applicationName, fileSuffix, folderName), options, readWaitMs);
    repeatedKeys = properties->takeRepeatedKeys();
}

SettingsInterface::~SettingsInterface() { properties = nullptr; }

juce::File SettingsInterface::getSettingsFile (const juce::String& applicationName, const juce::String& fileSuffix,
                                               const juce::String& folderName)
{
    return UserFolders::getApplicationDataFolder()
        .getChildFile (folderName.isNotEmpty() ? folderName : applicationName)
        .getChildFile (applicationName + "." + fileSuffix);
}

void SettingsInterface::addDefault (const juce::Identifier& key, const juce::var& value)
{
    for (auto& entry : defaults)
    {
        if (entry.first == key)
        {
            entry.second = value;
            return;
        }
    }

    defaults.add ({ key, value });
}

namespace
{
/** Whether a value as the file holds it is the default, compared as the default's type is read. */
bool isDefaultText (const juce::String& text, const juce::var& defaultValue)
{
    if (defaultValue.isBool() || defaultValue.isInt() || defaultValue.isInt64())
        return text.trim().getLargeIntValue() == (juce::int64) defaultValue;

    if (defaultValue.isDouble())
        return juce::approximatelyEqual (text.trim().getDoubleValue(), (double) defaultValue);

    return text == defaultValue.toString();
}
} // namespace

void SettingsInterface::applyDefaults()
{
    for (auto& entry : defaults)
    {
        const auto key = entry.first.toString();

        if (! properties->containsKey (key))
        {
            properties->setValue (key, entry.second);
            continue;
        }

        // The program writes each key once: a second line is the user's, added by hand beside the one written with
        // the default, and it wins wherever it stands (the framework would keep the last line).
        const auto repeated = repeatedKeys.find (key);

        if (repeated == repeatedKeys.end())
            continue;

        for (const auto& text : repeated->second)
        {
            if (! isDefaultText (text, entry.second))
            {
                std::cerr << "Korvel: the settings file holds " << key << " more than once; the value " << text
                          << " is kept." << std::endl;
                properties->setValue (key, text);
                properties->setNeedsToBeSaved (true); // written back once, as one line
                break;
            }
        }
    }

    repeatedKeys.clear();
}

void SettingsInterface::setValue (const juce::Identifier& key, const juce::var& value)
{
    properties->setValue (key.toString(), value);
    listeners.call ([&] (Listener& l) { l.settingChanged (key, value); });
}

void SettingsInterface::setXmlValue (const juce::Identifier& key, const juce::ValueTree& tree)
{
    juce::String text;

    if (auto xml = tree.createXml())
    {
        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 60;
        format.newLineChars = "\r\n";
        text = xml->toString (format);
    }

    properties->setValue (key.toString(), text);
}

juce::ValueTree SettingsInterface::getXmlValue (const juce::Identifier& key) const
{
    return valueTreeFromXml (parseXmlText (properties->getValue (key.toString())));
}

float SettingsInterface::getUserInterfaceScale() const
{
    const auto scale = properties->getDoubleValue (IDs::UserInterfaceScale.toString(), 1.0);

    // The stored decimal may be off the offered one in its last places (0.7 stored from the float 0.69999999).
    constexpr double slack = 1.0e-6;

    if (! std::isfinite (scale) || scale < smallestUserInterfaceScale - slack ||
        scale > largestUserInterfaceScale + slack)
        return 1.0f;

    return (float) scale;
}

const juce::String& SettingsInterface::getReadNotice() const noexcept { return properties->getReadNotice(); }

const juce::File& SettingsInterface::getFile() const noexcept { return properties->getTarget(); }

bool SettingsInterface::isLeftAsItWas() const noexcept { return properties->isLeftAsItWas(); }

juce::PropertiesFile& SettingsInterface::getPropertiesFile() noexcept { return *properties; }

const juce::PropertiesFile& SettingsInterface::getPropertiesFile() const noexcept { return *properties; }

void SettingsInterface::saveNow (std::function<void (bool written)> then) { properties->saveNow (std::move (then)); }

bool SettingsInterface::waitForWrites (int timeoutMs) const { return properties->waitForWrites (timeoutMs); }

void SettingsInterface::setWriteFailureHandler (
    std::function<void (const juce::File& file, const juce::String& reason)> handler)
{
    properties->setWriteFailureHandler (std::move (handler));
}
} // namespace ondo
