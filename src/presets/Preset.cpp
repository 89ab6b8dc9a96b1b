#include "presets/Preset.h"

#include "core/Alerts.h"
#include "core/ApplicationVersion.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "model/ArrangementManager.h"
#include "model/ProjectFiles.h"
#include "outputs/OutputIDs.h"
#include "platform/FileOpener.h"
#include "platform/FolderSize.h"
#include "platform/InstalledResources.h"
#include "platform/UserFolders.h"
#include "presets/AnalogLabMidiConfig.h"
#include "presets/PresetAttachments.h"
#include "presets/PresetIDs.h"
#include "presets/PresetSaveDialog.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

namespace
{
// The entries of an attached folder counted before it is packed: enough to see one far too large, soon.
constexpr int maxEntriesMeasured = 100000;

void showPresetAlert (Engine& engine, const juce::String& title, const juce::String& message)
{
    AlertSpec spec;
    spec.title = title;
    spec.message = message;
    spec.buttons = { { "OK", 0 } };
    engine.getAlerts().show (spec, {});
}

/** Sorted ignoring case, as the preset windows list them. */
juce::StringArray sortedIgnoringCase (juce::StringArray texts)
{
    std::sort (texts.begin(), texts.end(),
               [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });
    return texts;
}

juce::StringArray valuesOfChildren (const juce::ValueTree& list, const juce::Identifier& type,
                                    const juce::Identifier& property)
{
    juce::StringArray values;

    for (const auto& child : list)
        if (child.hasType (type))
            values.add (child[property].toString());

    return values;
}

/** Splits at commas outside double quotes; the quotes stay in the tokens. */
juce::StringArray splitAtCommas (const juce::String& text)
{
    juce::StringArray tokens;

    if (text.isNotEmpty())
        tokens.addTokens (text, ",", "\"");

    return tokens;
}

/** The names of the files as one phrase: all of a few, the first few and a count of the rest of many. */
juce::String nameFiles (const std::vector<juce::File>& files)
{
    constexpr size_t named = 3;
    juce::StringArray names;

    for (size_t i = 0; i < files.size() && i < named; ++i)
        names.add ("\"" + files[i].getFileName() + "\"");

    if (files.size() > named)
        return names.joinIntoString (", ") + " and " + juce::String (files.size() - named) + " more";

    if (names.size() > 1)
        return names.joinIntoString (", ", 0, names.size() - 1) + " and " + names[names.size() - 1];

    return names.joinIntoString ({});
}

/**
    Offers the files in one question, naming them, and opens them as documents
    only when the user clicks Open: a key never opens a file another made.
*/
void offerToOpen (Engine& engine, std::vector<juce::File> files)
{
    if (files.empty())
        return;

    const auto one = files.size() == 1;
    AlertSpec spec;
    spec.title = one ? "Open Attached File?" : "Open Attached Files?";
    spec.message = one ? "This preset carries the file " + nameFiles (files) + ". Do you want to open it now?"
                       : "This preset carries " + juce::String (files.size()) + " files: " + nameFiles (files) +
                             ". Do you want to open them all now?";
    spec.buttons = { { "Open", 1, true }, { "Don't Open", 0 } };

    engine.getAlerts().show (spec,
                             [&engine, files = std::move (files)] (int result)
                             {
                                 if (result != 1)
                                     return;

                                 juce::StringArray failures;
                                 int notOpened = 0;

                                 // Told once, however many would not open.
                                 for (const auto& file : files)
                                     if (const auto outcome = engine.getPlatform<FileOpener>().openDocument (file);
                                         ! outcome.wasOpened() && ++notOpened <= 3)
                                         failures.add (outcome.message);

                                 if (notOpened > failures.size())
                                     failures.add (juce::String (notOpened - failures.size()) +
                                                   " more files were not opened either.");

                                 if (! failures.isEmpty())
                                     showPresetAlert (engine, "Cannot Open File", failures.joinIntoString ("\n"));
                             });
}
} // namespace

std::shared_ptr<Preset> getPendingPreset (Engine& engine)
{
    auto* pending = engine.find<PendingPreset>();
    return pending != nullptr ? pending->preset : nullptr;
}

void loadPendingPreset (std::shared_ptr<Preset> preset)
{
    if (preset == nullptr)
        return;

    auto* pending = preset->getEngine().find<PendingPreset>();

    if (pending == nullptr)
        return;

    // The previous one goes before the new one starts, as one replacing it.
    pending->preset = std::move (preset);

    if (auto held = pending->preset)
        held->load();
}

void releasePendingPreset (Engine& engine)
{
    if (auto* pending = engine.find<PendingPreset>())
        pending->preset = nullptr;
}

Preset::Preset (Engine& engineToUse, const juce::ValueTree& presetTree)
    : PropertyOwner (IDs::PRESET),
      engine (engineToUse)
{
    declareProperty (IDs::Name, juce::String());
    declareProperty (IDs::Creator, juce::String());
    declareProperty (IDs::Description, juce::String());
    declareProperty (IDs::KorvelVersion, getApplicationVersion());
    declareProperty (IDs::DateCreated, "Unknown Date");
    declareProperty (IDs::OS, "Windows");

    for (auto& list :
         { IDs::SCENELIST, IDs::ASSOCIATEDPROJECTLIST, IDs::DEVICELIST, IDs::REQUIREMENTLIST, IDs::TAGLIST })
        addRequiredChildType (list);

    setTree (presetTree);
}

Preset::~Preset() = default;

juce::String Preset::getName() const { return tree[IDs::Name].toString(); }
juce::String Preset::getCreator() const { return tree[IDs::Creator].toString(); }
juce::String Preset::getDescription() const { return tree[IDs::Description].toString(); }

juce::StringArray Preset::getTags() const
{
    return sortedIgnoringCase (valuesOfChildren (tree.getChildWithName (IDs::TAGLIST), IDs::TAG, IDs::tagName));
}

juce::StringArray Preset::getRequirements() const
{
    return sortedIgnoringCase (
        valuesOfChildren (tree.getChildWithName (IDs::REQUIREMENTLIST), IDs::REQUIREMENT, IDs::requirementName));
}

juce::StringArray Preset::getDeviceNames() const
{
    juce::StringArray names;
    auto& devices = engine.service<DeviceManager>(); // the kinds' names are those the engine registered

    for (const auto& device : tree.getChildWithName (IDs::DEVICELIST))
    {
        if (! device.hasType (IDs::DEVICE))
            continue;

        const auto type = device[IDs::DeviceType].toString();
        names.addIfNotAlreadyThere (juce::Identifier::isValidIdentifier (type) ? devices.getDeviceTypeDisplayName (type)
                                                                               : juce::String ("NAME-ERROR"));
    }

    return names;
}

void Preset::setTags (const juce::String& text)
{
    auto list = tree.getOrCreateChildWithName (IDs::TAGLIST, nullptr);

    for (const auto& token : splitAtCommas (text))
        list.appendChild (juce::ValueTree (IDs::TAG, { { IDs::tagName, token.trim().toLowerCase() } }), nullptr);
}

void Preset::setRequirements (const juce::String& text)
{
    auto list = tree.getOrCreateChildWithName (IDs::REQUIREMENTLIST, nullptr);

    for (const auto& token : splitAtCommas (text))
        list.appendChild (juce::ValueTree (IDs::REQUIREMENT, { { IDs::requirementName, token.trim() } }), nullptr);
}

void Preset::clearTagsAndRequirements()
{
    for (auto& list : { IDs::TAGLIST, IDs::REQUIREMENTLIST })
        tree.getOrCreateChildWithName (list, nullptr).removeAllChildren (nullptr);
}

bool Preset::deletePresetFile()
{
    if (userPreset && presetFile != juce::File() && presetFile.existsAsFile())
        return presetFile.deleteFile();

    return true;
}

std::shared_ptr<Preset> Preset::readPresetFile (Engine& engine, const juce::File& file, juce::String* why,
                                                size_t maxBytes)
{
    return fromFileBytes (engine, file, FileSystemReads::readWholeFile (file, maxBytes), why);
}

std::shared_ptr<Preset> Preset::fromFileBytes (Engine& engine, const juce::File& file,
                                               const FileSystemReads::WholeFile& bytes, juce::String* why)
{
    juce::ValueTree read;
    juce::String notice;

    if (! bytes.wasRead())
    {
        if (why != nullptr)
            *why = bytes.refusal;

        std::cerr << "Korvel: " << file.getFullPathName() << " could not be read as an XML file: " << bytes.refusal
                  << std::endl;
        return nullptr;
    }

    if (! loadValueTreeFromXmlBytes (bytes.bytes.getData(), bytes.bytes.getSize(), file, read, why, &notice) ||
        ! read.hasType (IDs::PRESET))
        return nullptr;

    auto preset = std::make_shared<Preset> (engine, read);
    preset->setPresetFile (file);
    preset->fileNotice = notice;
    return preset;
}

bool Preset::writeToFile (const juce::File& file) const { return writeValueTreeToXmlFile (engine, tree, file, false); }

juce::StringArray Preset::getSearchTokens (const juce::String& searchText)
{
    juce::StringArray tokens;
    const auto text = searchText.toLowerCase();

    if (text.isNotEmpty())
        tokens.addTokens (text, " \n\r\t", "\"");

    return tokens;
}

bool Preset::matchesSearch (const juce::StringArray& tokens) const
{
    juce::StringArray texts { getDescription().trim(), getCreator().trim(), getName() };
    texts.addArray (getDeviceNames());
    texts.addArray (getRequirements());
    texts.addArray (getTags());
    texts.add (userPreset ? "User" : "Core");

    return std::all_of (tokens.begin(), tokens.end(),
                        [&texts] (const juce::String& token)
                        {
                            return token.isEmpty() || std::any_of (texts.begin(), texts.end(),
                                                                   [&token] (const juce::String& text)
                                                                   { return text.containsIgnoreCase (token); });
                        });
}

juce::String Preset::formatDateCreated (const juce::Time& time)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const auto hour = time.getHours() % 12 == 0 ? 12 : time.getHours() % 12;

    return juce::String (time.getDayOfMonth()) + " " + months[time.getMonth()] + " " + juce::String (time.getYear()) +
           " " + juce::String (hour) + ":" + juce::String (time.getMinutes()).paddedLeft ('0', 2) + ":" +
           juce::String (time.getSeconds()).paddedLeft ('0', 2) + (time.getHours() < 12 ? "am" : "pm");
}

namespace
{
/** The attachments packed as they will be stored, or why they could not be (as the user is told it). */
struct PackedAttachments
{
    juce::ValueTree list { IDs::ASSOCIATEDPROJECTLIST };
    juce::String failure;
};

/**
    Packs the attachments for a preset whose tree, without attachments, is
    given (a copy of its own: it becomes the preset as written). Reads the
    attached files: off the message thread, but where no path is absolute.
*/
PackedAttachments packAttachments (juce::ValueTree withoutAttachments, const juce::StringArray& attachmentPaths,
                                   const Preset::FolderTargets& folderTargets, size_t maxBytes)
{
    PackedAttachments packed;

    // A preset the reader would refuse is not written: the user is told at once, with what to change.
    const auto tooLarge = [maxBytes] (juce::int64 size)
    {
        return "The preset would take " + juce::File::descriptionOfSizeInBytes (size) + ", more than the " +
               juce::File::descriptionOfSizeInBytes ((juce::int64) maxBytes) +
               " Korvel reads of a preset, so it could not be loaded again. Attach fewer or smaller files.";
    };
    const auto fail = [&packed] (const juce::String& message)
    {
        packed.failure = message;
        return packed;
    };

    // Counted from the sizes on disk before anything is read: attachments far too large are not packed first.
    auto leastSize = xmlFileSizeOf (withoutAttachments);

    for (const auto& path : attachmentPaths)
    {
        const juce::File file (path);

        if (juce::File::isAbsolutePath (path))
            leastSize += PresetAttachments::encodedLength (
                file.isDirectory() ? FolderSize::measure (file, maxEntriesMeasured).bytes : file.getSize());
    }

    if (leastSize > (juce::int64) maxBytes)
        return fail (tooLarge (leastSize));

    for (const auto& path : attachmentPaths)
    {
        if (! juce::File::isAbsolutePath (path))
            return fail ("Bad path to associated file \n " + path);

        const juce::File file (path);
        juce::ValueTree node (IDs::ASSOCIATEDPROJECT);

        if (file.isDirectory())
        {
            node.setProperty (IDs::ResourceType, 1, nullptr);
            const auto identity = file.getFileIdentifier();
            const auto target = folderTargets.find (identity);

            if (identity == 0 || target == folderTargets.end())
                return fail ("Please choose the file to open in the attached folder \n " + path);

            if (PresetAttachments::toContainedPath (target->second).isEmpty())
                return fail ("The file to open must lie inside the attached folder \n " + path);

            node.setProperty (IDs::TargetFileToLoad, target->second, nullptr);
        }
        else
        {
            node.setProperty (IDs::ResourceType, 0, nullptr);
        }

        node.setProperty (IDs::FileName, file.getFileName(), nullptr);

        juce::String encoded;

        if (auto result = PresetAttachments::encodeAttachment (file, encoded); result.failed())
            return fail ("Cannot pack the associated file \n " + result.getErrorMessage());

        node.setProperty (IDs::FileData, encoded, nullptr);
        packed.list.appendChild (node, nullptr);
    }

    // As it will be written, to the byte.
    withoutAttachments.getOrCreateChildWithName (IDs::ASSOCIATEDPROJECTLIST, nullptr)
        .copyPropertiesAndChildrenFrom (packed.list, nullptr);

    if (const auto size = xmlFileSizeOf (withoutAttachments); size > (juce::int64) maxBytes)
        return fail (tooLarge (size));

    return packed;
}
} // namespace

void Preset::writePresetFile (const juce::StringArray& attachmentPaths, const FolderTargets& folderTargets,
                              std::function<void (bool written)> onDone, size_t maxBytes)
{
    tree.setProperty (IDs::DateCreated, formatDateCreated (juce::Time (engine.getClock().currentTimeMillis())),
                      nullptr);

    auto withoutAttachments = tree.createCopy();
    withoutAttachments.getOrCreateChildWithName (IDs::ASSOCIATEDPROJECTLIST, nullptr).removeAllChildren (nullptr);

    // A save asked for again while one still packs is the one that goes on.
    const auto save = ++saves;

    auto packed = [this, weakSaves = std::weak_ptr<int> (savesAlive), save,
                   onDone = std::move (onDone)] (const PackedAttachments& attachments) mutable
    {
        if (weakSaves.expired() || save != saves)
            return;

        if (attachments.failure.isNotEmpty())
        {
            showPresetAlert (engine, "Cannot create preset", attachments.failure);

            if (onDone)
                onDone (false);

            return;
        }

        // Saving again replaces what an earlier save attached instead of adding it a second time.
        tree.getOrCreateChildWithName (IDs::ASSOCIATEDPROJECTLIST, nullptr)
            .copyPropertiesAndChildrenFrom (attachments.list, nullptr);

        auto* dialog = engine.findProvided<PresetSaveDialog>();

        if (dialog == nullptr)
        {
            std::cerr << "Korvel: no save dialog for presets is installed." << std::endl;

            if (onDone)
                onDone (false);

            return;
        }

        dialog->saveWithDialog (tree, std::move (onDone));
    };

    const auto firstFile = std::find_if (attachmentPaths.begin(), attachmentPaths.end(),
                                         [] (const juce::String& path) { return juce::File::isAbsolutePath (path); });

    // Nothing to read: packed at once.
    if (firstFile == attachmentPaths.end())
        return packed (packAttachments (withoutAttachments, attachmentPaths, folderTargets, maxBytes));

    // The attached files are read on the worker of the first one's folder: one on a disk that does not answer holds
    // up no window. The preset stays for the answer, or the answer is dropped.
    engine.getUnsavedWork().getFileWork().run (
        juce::File (*firstFile).getParentDirectory(),
        [withoutAttachments, attachmentPaths, folderTargets, maxBytes, packed = std::move (packed),
         post = engine.getMessageThreadPoster()]() mutable
        {
            auto attachments = std::make_shared<PackedAttachments> (
                packAttachments (withoutAttachments, attachmentPaths, folderTargets, maxBytes));
            post ([packed = std::move (packed), attachments]() mutable { packed (*attachments); });
        });
}

void Preset::installAttachments (const juce::File& parentFolder, std::function<void (bool installed)> onDone)
{
    std::vector<AttachmentUnpack::Attachment> attachments;

    // Every name and kind is read before anything starts: a hostile one installs nothing at all.
    for (const auto& node : tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST))
    {
        if (! node.hasType (IDs::ASSOCIATEDPROJECT))
            continue;

        AttachmentUnpack::Attachment attachment;

        if (auto read = AttachmentUnpack::readAttachment (node, attachment); read.failed())
        {
            showPresetAlert (engine, "Cannot Load Preset Files",
                             read.getErrorMessage() + ". No attached file was installed.");

            if (onDone)
                onDone (false);

            return;
        }

        attachments.push_back (std::move (attachment));
    }

    // One install at a time: a new one stops the one before, which then leaves nothing behind.
    attachmentInstaller.reset();
    installParent = juce::File();
    attachmentsInstalling.clear();

    if (attachments.empty())
    {
        if (onDone)
            onDone (true);

        return;
    }

    onAttachmentsInstalled = std::move (onDone);

    // The same files still in place below the same folder, for this preset or another: nothing is written again.
    if (auto held = InstalledAttachments::find (engine, parentFolder, attachments))
    {
        installedFiles = std::move (held);
        const auto outcome = installedFiles->getOutcome();
        attachmentsInstalled (outcome);
        return;
    }

    installParent = parentFolder;
    attachmentsInstalling = attachments;
    attachmentInstaller = std::make_unique<AttachmentInstaller> (
        std::move (attachments), parentFolder, getName(), engine.findProvided<AttachmentUnpackProgress>(),
        [this] (const AttachmentInstaller::Outcome& outcome) { attachmentsInstalled (outcome); });
}

void Preset::attachmentsInstalled (const AttachmentInstaller::Outcome& outcome)
{
    using Result = AttachmentInstaller::Outcome::Result;
    auto done = std::move (onAttachmentsInstalled);
    onAttachmentsInstalled = nullptr;
    const auto parent = std::exchange (installParent, {});
    auto installing = std::exchange (attachmentsInstalling, {});

    if (outcome.result == Result::refused)
    {
        std::cerr << "Korvel: a preset's attached files were not installed: " << outcome.problem << std::endl;
        showPresetAlert (engine, "Cannot Load Preset Files", outcome.problem + ". No attached file was installed.");
    }
    else if (outcome.result == Result::stopped)
    {
        std::cerr << "Korvel: installing a preset's attached files was stopped; nothing of them was kept." << std::endl;
    }
    else
    {
        // Held from now on in place of what the preset installed before, which goes unless another holds it too.
        if (! installing.empty())
            installedFiles = InstalledAttachments::adopt (engine, parent, std::move (installing), outcome);

        using Kind = AttachmentUnpack::Attachment::Kind;
        std::vector<juce::File> toOpen;
        std::set<juce::File> offered;
        bool unsupported = false;

        for (const auto& installed : outcome.installed)
        {
            if (installed.kind == Kind::unsupportedFolder)
            {
                unsupported = true;
            }
            else if (installed.kind == Kind::file && installed.name.startsWith ("Arturia Midi Config") &&
                     installed.toOpen != juce::File())
            {
                AnalogLab::installMidiConfigThenOpen (
                    engine, installed.toOpen, AnalogLab::configNameFromFileName (installed.toOpen.getFileName()));
            }
            else if (installed.toOpen != juce::File() && offered.insert (installed.toOpen).second)
            {
                toOpen.push_back (installed.toOpen); // two attachments of one name wrote one file
            }
        }

        // Said once, however many of its folders were made for another system.
        if (unsupported)
            showPresetAlert (engine, "Unsupported Preset", "This preset cannot be loaded on this operating system");

        offerToOpen (engine, std::move (toOpen));
    }

    if (done)
        done (outcome.result == Result::installed);
}

void Preset::setName (const juce::String& name)
{
    tree.setProperty (IDs::Name, name.trim(), nullptr);

    if (auto scenes = tree.getChildWithName (IDs::SCENELIST); scenes.getNumChildren() == 1)
        scenes.getChild (0).setProperty (IDs::Title, name, nullptr);
}

void Preset::setCreator (const juce::String& creator) { tree.setProperty (IDs::Creator, creator, nullptr); }
void Preset::setDescription (const juce::String& text) { tree.setProperty (IDs::Description, text, nullptr); }

void Preset::addScene (const juce::ValueTree& sceneTree)
{
    tree.getOrCreateChildWithName (IDs::SCENELIST, nullptr).appendChild (sceneTree.createCopy(), nullptr);

    juce::Array<juce::ValueTree> references;
    collectNodesOfType (tree, IDs::INPUTIDENTIFIER, references);
    juce::Array<int> ids;

    for (const auto& reference : references)
        ids.addIfNotAlreadyThere ((int) reference[IDs::DeviceUniqueId]);

    auto& manager = engine.service<DeviceManager>();
    auto deviceList = tree.getOrCreateChildWithName (IDs::DEVICELIST, nullptr);

    for (const auto& deviceTree : manager.getDeviceManagerTree())
    {
        const auto id = (int) deviceTree[IDs::DeviceUniqueId];

        if (! ids.contains (id) || deviceList.getChildWithProperty (IDs::DeviceUniqueId, id).isValid())
            continue;

        if (auto device = manager.getDeviceWithUniqueId (id))
        {
            auto copy = device->getTree().createCopy();
            device->clearConnectionProperties (copy);
            deviceList.appendChild (copy, nullptr);
        }
    }
}

juce::File Preset::getUserPresetsFolder() { return UserFolders::getKorvelFolder().getChildFile ("User Presets"); }

juce::File Preset::getCorePresetsFolder() { return InstalledResources::getFolder ("Presets"); }

void Preset::load()
{
    auto self = weak_from_this().lock();

    // Only a preset that someone holds can go on once this has returned.
    if (self == nullptr)
    {
        std::cerr << "Korvel: a preset that nothing holds cannot be loaded." << std::endl;
        showPresetAlert (engine, "Could Not Load Preset", "This preset could not be loaded.");
        return;
    }

    engine.service<DeviceManager>().askForGloveType (
        [weak = std::weak_ptr<Preset> (self)] (juce::String gloveType)
        {
            if (auto preset = weak.lock())
            {
                // Told now, not with the question: opened before it, the notice would lie beneath it, unread.
                if (preset->fileNotice.isNotEmpty())
                    tellOfReplacedBytes (preset->engine, juce::StringArray (std::exchange (preset->fileNotice, {})));

                preset->continueLoad (gloveType);
            }
        });
}

void Preset::continueLoad (const juce::String& gloveType)
{
    // A load works on a copy, so that the preset stays as its file holds it and loads alike the next time.
    loading = tree.createCopy();
    pendingImports.clear();
    createdDeviceIds.clear();

    auto deviceList = loading.getChildWithName (IDs::DEVICELIST);

    if (deviceList.isValid())
    {
        loading.removeChild (deviceList, nullptr);
        applyGloveType (deviceList, gloveType);
        loading.appendChild (deviceList, nullptr);
    }

    auto ids = matchPresetDevices();
    loadAttempts = 0;
    checkAllDevicesArePresentAndLoadPreset (std::move (ids));
}

juce::ValueTree& Preset::treeForLoad() noexcept { return loading.isValid() ? loading : tree; }

void Preset::applyGloveType (juce::ValueTree node, const juce::String& gloveType)
{
    if (node.hasType (IDs::DEVICE) && node[IDs::DeviceType].toString() == IDs::GenericOndoGlove.toString())
        node.setProperty (IDs::DeviceType, gloveType, nullptr);

    for (auto child : node)
        applyGloveType (child, gloveType);
}

void Preset::collectNodesOfType (const juce::ValueTree& tree, const juce::Identifier& type,
                                 juce::Array<juce::ValueTree>& found)
{
    if (tree.hasType (type))
    {
        found.add (tree);
        return;
    }

    for (const auto& child : tree)
        collectNodesOfType (child, type, found);
}

std::vector<int> Preset::matchPresetDevices()
{
    auto& manager = engine.service<DeviceManager>();

    const auto sceneList = treeForLoad().getChildWithName (IDs::SCENELIST);
    const auto deviceList = treeForLoad().getChildWithName (IDs::DEVICELIST);

    juce::Array<juce::ValueTree> inputs, feedbackOutputs;
    collectNodesOfType (sceneList, IDs::INPUTIDENTIFIER, inputs);
    collectNodesOfType (sceneList, IDs::DEVICEFEEDBACKOUTPUT, feedbackOutputs);

    std::map<int, int> idMap;
    std::vector<int> claimed;
    const auto isClaimed = [&claimed] (int id)
    { return std::find (claimed.begin(), claimed.end(), id) != claimed.end(); };

    // Reuse: each preset device takes the first unclaimed project device of its type that fits it.
    for (const auto& presetDevice : deviceList)
    {
        if (! presetDevice.hasType (IDs::DEVICE))
            continue;

        const juce::Identifier type (presetDevice[IDs::DeviceType].toString().isEmpty()
                                         ? juce::String ("-")
                                         : presetDevice[IDs::DeviceType].toString());
        const int presetId = presetDevice[IDs::DeviceUniqueId];

        for (const auto& projectNode : manager.getDeviceManagerTree())
        {
            auto device = manager.getDeviceWithUniqueId ((int) projectNode[IDs::DeviceUniqueId]);

            if (device == nullptr || isClaimed (device->getUniqueId()))
                continue;

            if (device->getDeviceType() == type && device->matchesDeviceTree (presetDevice))
            {
                // Taken over once the load succeeds: a failed load leaves the project's devices as they were.
                pendingImports.emplace_back (device, presetDevice);
                idMap[presetId] = device->getUniqueId();
                claimed.push_back (device->getUniqueId());
                break;
            }
        }
    }

    // Create: a preset device that found no project device gets a new one under a fresh id.
    for (const auto& presetDevice : deviceList)
    {
        if (! presetDevice.hasType (IDs::DEVICE))
            continue;

        const int presetId = presetDevice[IDs::DeviceUniqueId];

        if (idMap.count (presetId) != 0)
            continue;

        const auto newId = manager.generateUniqueDeviceId();
        auto copy = presetDevice.createCopy();
        copy.setProperty (IDs::DeviceUniqueId, newId, nullptr);
        manager.createDevice (copy);
        createdDeviceIds.push_back (newId);
        idMap[presetId] = newId;
    }

    // Only through the table: a reference to a device the preset does not carry would otherwise land on whichever
    // project device happens to have that id, so it is left pointing at no device.
    for (auto* references : { &inputs, &feedbackOutputs })
    {
        for (auto& node : *references)
        {
            const auto mapped = idMap.find ((int) node[IDs::DeviceUniqueId]);
            node.setProperty (IDs::DeviceUniqueId, mapped != idMap.end() ? mapped->second : 0, nullptr);
        }
    }

    std::vector<int> ids;

    for (auto& [presetId, projectId] : idMap)
        if (std::find (ids.begin(), ids.end(), projectId) == ids.end())
            ids.push_back (projectId);

    return ids;
}

void Preset::checkAllDevicesArePresentAndLoadPreset (std::vector<int> deviceIds)
{
    auto& manager = engine.service<DeviceManager>();
    const auto& deviceTree = manager.getDeviceManagerTree();

    const bool allPresent = std::all_of (
        deviceIds.begin(), deviceIds.end(),
        [&deviceTree] (int id) { return deviceTree.getChildWithProperty (IDs::DeviceUniqueId, id).isValid(); });

    if (allPresent)
    {
        for (auto& [device, presetDevice] : pendingImports)
            device->importFromPresetDevice (presetDevice);

        pendingImports.clear();
        createdDeviceIds.clear();
        mergeScenesIntoArrangement();

        // Attached files go into a folder of this load's own in the run's folder, kept while the program runs, as
        // documents opened from it may be in use. The load is done once they are in.
        if (tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST).getNumChildren() > 0)
        {
            installAttachments (InstalledAttachments::getFolderForLoads (engine),
                                [this] (bool)
                                {
                                    if (onPresetLoaded)
                                        onPresetLoaded();
                                });
            return;
        }

        if (onPresetLoaded)
            onPresetLoaded();

        return;
    }

    if (++loadAttempts >= maxLoadAttempts)
    {
        // The devices made for this load go again: a failed load leaves the project as it was.
        // Taking the node out of the device manager's tree removes the device, as the user's removal does.
        for (auto id : createdDeviceIds)
        {
            auto devicesTree = manager.getDeviceManagerTree();
            devicesTree.removeChild (devicesTree.getChildWithProperty (IDs::DeviceUniqueId, id), nullptr);
        }

        createdDeviceIds.clear();
        pendingImports.clear();

        AlertSpec spec;
        spec.title = "Could Not Load Preset";
        spec.message = "This preset could not be loaded.";
        spec.buttons = { { "OK", 0 } };
        engine.getAlerts().show (spec, {});
        return;
    }

    engine.callAfterDelay (retryDelayMs,
                           [weak = weak_from_this(), deviceIds]
                           {
                               if (auto preset = weak.lock())
                                   preset->checkAllDevicesArePresentAndLoadPreset (deviceIds);
                           });
}

void Preset::mergeScenesIntoArrangement()
{
    auto& arrangement = engine.service<ArrangementManager>().getArrangement();
    auto sceneList = treeForLoad().getChildWithName (IDs::SCENELIST);
    const auto numScenes = sceneList.getNumChildren();

    for (int i = 0; i < numScenes; ++i)
    {
        auto scene = sceneList.getChild (i);

        if (! scene.hasType (IDs::SCENE))
            continue;

        const auto title = numScenes == 1 ? getName() : getName() + " " + juce::String (i + 1);
        scene.setProperty (IDs::Title, title, nullptr);
        scene.setProperty (IDs::Description, getDescription(), nullptr);
        arrangement.addSceneCopy (scene, false, i == 0);
    }
}
