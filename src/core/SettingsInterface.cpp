#include "core/SettingsInterface.h"

#include "core/ModelIDs.h"
#include "core/OutsideXml.h"
#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "platform/FileSystemReads.h"
#include "platform/UserFolders.h"

#include <cmath>
#include <iostream>
#include <system_error>
#include <utility>

namespace ondo
{
/**
    The properties file with its save timer on the engine's clock instead of
    the framework's own, so that the delay can be stepped in tests, with failed
    saves reported instead of dropped, and with writes that never damage the
    file already on disk.
*/
class SettingsInterface::SavingPropertiesFile final : public juce::PropertiesFile,
                                                      private ClockTimer
{
public:
    // The framework's own reading goes through its reader unchecked: it is given no file, and the file is read here.
    SavingPropertiesFile (Clock& clock, const juce::File& file, const Options& options)
        : juce::PropertiesFile (juce::File(), options),
          ClockTimer (clock),
          target (file)
    {
        readFile();
    }

    /** The values of each key that the file held more than once, in file order; emptied. */
    std::map<juce::String, juce::StringArray> takeRepeatedKeys() { return std::exchange (repeatedKeys, {}); }

    /** What the user is told of a file that could not be read whole; empty when it was. */
    const juce::String& getReadNotice() const noexcept { return readNotice; }

    bool isLeftAsItWas() const noexcept { return leftAsItWas; }

    ~SavingPropertiesFile() override
    {
        ClockTimer::stopTimer();

        // Whoever would show a failure now is going too; standard error still hears of it.
        onWriteFailure = nullptr;

        // The base class would try once more in silence.
        if (! saveAndReport())
            setNeedsToBeSaved (false);
    }

    bool saveAndReport()
    {
        ClockTimer::stopTimer();

        if (leftAsItWas)
            return false;

        if (! needsToBeSaved())
            return true;

        const auto written = writeFile();

        if (written.wasOk())
        {
            failing = false;
            untoldFailure = {};
            return true;
        }

        // needsWriting stays set, so the next change starts another attempt. A failure that persists is said once,
        // not at every attempt.
        if (! failing)
        {
            failing = true;
            std::cerr << "Korvel: the settings could not be saved to " << target.getFullPathName() << " ("
                      << written.getErrorMessage() << "); they will be saved again after the next change." << std::endl;
            untoldFailure = written.getErrorMessage();
            tellOfFailure();
        }

        return false;
    }

    void setWriteFailureHandler (std::function<void (const juce::File&, const juce::String&)> handler)
    {
        onWriteFailure = std::move (handler);
        tellOfFailure();
    }

private:
    /**
        As the framework reads its XML form: each VALUE's first element as
        text, or else its "val". A value that cannot be read costs itself
        alone; the file as it was is then kept beside it, and the values
        that could be read are written back at once.
    */
    void readFile()
    {
        auto file = FileSystemReads::readWholeFile (target);

        if (file.missing)
            return;

        // A file that is there but cannot be read (no permission, a named pipe, far too large) is the user's, whole
        // for all that can be told: it is never written over, and this run's changes are not saved.
        if (! file.wasRead())
        {
            leftAsItWas = true;
            readNotice = "Korvel could not read its settings file " + target.getFullPathName() + ": " + file.refusal +
                         ". Korvel starts with its default settings and leaves that file as it is, so settings "
                         "changed now are not saved.";
            std::cerr << "Korvel: " << readNotice << std::endl;
            return;
        }

        const auto& bytes = file.bytes;
        auto read = parseXmlBytesChildByChild (bytes.getData(), bytes.getSize(), maxValueBytes);

        if (read.document != nullptr && ! read.document->hasTagName ("PROPERTIES"))
        {
            read.document = nullptr;
            read.refused.clear();
            read.problem = "it holds something else than settings";
        }

        if (read.document != nullptr)
            takeValues (*read.document);

        if (read.problem.isNotEmpty() || read.replacedBytes > 0)
            keepUnreadFile (bytes, read);
    }

    void takeValues (const juce::XmlElement& document)
    {
        std::map<juce::String, juce::StringArray> texts;

        for (auto* value : document.getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = value->getStringAttribute ("name");
            auto* element = value->getFirstChildElement();

            if (name.isEmpty())
                continue;

            getAllProperties().set (name,
                                    element != nullptr ? xmlAsOneLine (*element) : value->getStringAttribute ("val"));
            texts[name].add (value->getStringAttribute ("val"));
        }

        for (auto& [name, values] : texts)
            if (values.size() > 1)
                repeatedKeys[name] = values;
    }

    /**
        Keeps the file as it was beside it, under a name that says why, says
        what was lost, and writes what was read in its place, so that this is
        said once.
    */
    void keepUnreadFile (const juce::MemoryBlock& bytes, const XmlReadChildByChild& read)
    {
        juce::StringArray lost, replaced;

        for (const auto& start : read.refused)
            if (start != nullptr && start->getStringAttribute ("name").isNotEmpty())
                lost.addIfNotAlreadyThere (start->getStringAttribute ("name"));

        // The values read with a U+FFFD where the file's bytes were not text (those that held one before are named
        // too: the file cannot tell them apart).
        const auto& values = getAllProperties();

        for (int i = 0; read.replacedBytes > 0 && i < values.size(); ++i)
            if (values.getAllKeys()[i].containsChar (0xfffd) || values.getAllValues()[i].containsChar (0xfffd))
                replaced.add (values.getAllKeys()[i]);

        const auto problem = read.problem.isNotEmpty() ? read.problem
                             : read.replacedBytes == 1
                                 ? juce::String ("1 byte in it is not UTF-8 text")
                                 : juce::String (read.replacedBytes) + " bytes in it are not UTF-8 text";

        auto notice = read.document == nullptr
                          ? "The settings file " + target.getFullPathName() + " could not be read (" + problem +
                                "), so Korvel starts with its default settings."
                          : "Part of the settings file " + target.getFullPathName() + " could not be read (" + problem +
                                "). The settings that could be read are kept";

        if (read.document != nullptr)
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
            setNeedsToBeSaved (true);
            saveAndReport();
        }
        else
        {
            notice << " The file as it was could not be kept beside it (" << copy.getFullPathName()
                   << " could not be written).";
        }

        std::cerr << "Korvel: " << notice << std::endl;
        readNotice = notice;
    }

    void tellOfFailure()
    {
        if (onWriteFailure != nullptr && untoldFailure.isNotEmpty())
            onWriteFailure (target, std::exchange (untoldFailure, {}));
    }

    /** The framework's own save, but with a write that cannot leave a truncated file behind. */
    juce::Result writeFile()
    {
        const juce::ScopedLock sl (getLock());

        if (target == juce::File())
            return juce::Result::fail ("the settings have no file");

        if (target.isDirectory())
            return juce::Result::fail (describeWriteError ((int) std::errc::is_a_directory));

        if (const auto made = createFolderForWriting (target.getParentDirectory()); made.failed())
            return made;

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

        if (const auto written = writeXmlFileSafely (document, target); written.failed())
            return written;

        setNeedsToBeSaved (false);
        return juce::Result::ok();
    }

    void propertyChanged() override
    {
        juce::PropertiesFile::propertyChanged();
        ClockTimer::startTimer (saveDelayMs);
    }

    void timerCallback() override { saveAndReport(); }

    const juce::File target;
    std::map<juce::String, juce::StringArray> repeatedKeys;
    juce::String readNotice;
    bool leftAsItWas = false; // the file is there but could not be read: it is not written this run
    std::function<void (const juce::File&, const juce::String&)> onWriteFailure;
    bool failing = false;       // the last attempt failed
    juce::String untoldFailure; // why, while no handler has been told
};

//==============================================================================
SettingsInterface::SettingsInterface (Clock& clock, const juce::String& applicationName, const juce::String& fileSuffix,
                                      const juce::String& folderName)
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
        clock, getSettingsFile (applicationName, fileSuffix, folderName), options);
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

bool SettingsInterface::isLeftAsItWas() const noexcept { return properties->isLeftAsItWas(); }

juce::PropertiesFile& SettingsInterface::getPropertiesFile() noexcept { return *properties; }

const juce::PropertiesFile& SettingsInterface::getPropertiesFile() const noexcept { return *properties; }

bool SettingsInterface::saveNow() { return properties->saveAndReport(); }

void SettingsInterface::setWriteFailureHandler (
    std::function<void (const juce::File& file, const juce::String& reason)> handler)
{
    properties->setWriteFailureHandler (std::move (handler));
}
} // namespace ondo
