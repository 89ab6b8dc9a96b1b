/*
 * Unpacks a preset's attachments in two passes: check() decodes each one and works out its paths
 * and sizes, and write() then streams the results to a Destination. Between the passes stands one
 * Unpacked per attachment, holding its decoded bytes, its open archive and its entries, so write()
 * refuses to start until check() has succeeded. Both passes charge a file its bytes plus
 * bytesPerItem, so the limits are held first against the declared sizes and then against the bytes
 * really copied. The first problem ends either pass with a reason for the user.
 */
#include "presets/AttachmentUnpack.h"

#include "core/TextValidation.h"
#include "presets/PresetAttachments.h"
#include "presets/PresetIDs.h"

#include <algorithm>

// What check() learns of one attachment and write() uses. The archive reads straight from bytes,
// so bytes must stay unchanged while the archive lives; declared after it, the archive is also
// destroyed first.
struct AttachmentUnpack::Unpacked
{
    struct Entry
    {
        // The entry's place in the archive, by which its stream is opened: two entries may share a
        // name.
        int index = 0;
        juce::StringArray path; // below the destination, the attachment's own name first
        bool isFolder = false;
        // As the archive declares it; 0 for a folder. copyCounted() refuses an entry that holds
        // more or less.
        juce::int64 size = 0;
    };

    explicit Unpacked (const Attachment& unpacked) : attachment (unpacked) {}

    // Refers into the attachments vector, which must therefore not change once check() has run.
    const Attachment& attachment;
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::ZipFile> archive; // for a folder
    std::vector<Entry> entries;
    juce::StringArray pathToOpen;
    juce::int64 allowedBytes = 0; // the most it may write: its size, or more for an archive
    juce::int64 writtenBytes = 0;
};

namespace
{
juce::Result refusal (const AttachmentUnpack::Attachment& attachment, const juce::String& why)
{
    return juce::Result::fail ("The attached file \"" + attachment.name + "\" was refused: " + why);
}

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

// For the caller's text only: the installer tells a stop from a refusal by its own flag, not by
// this message.
const juce::String stoppedMessage = "stopped";
} // namespace

juce::Result AttachmentUnpack::readAttachment (const juce::ValueTree& node, Attachment& attachment)
{
    // The name is filled in before the first check, because refusal() quotes it.
    attachment = {};
    attachment.name = node[IDs::FileName].toString();
    attachment.data = node[IDs::FileData].toString();

    const auto type = readStrictInteger (node[IDs::ResourceType]);

    if (! type.has_value())
        return refusal (attachment, "its type " + quoted (node[IDs::ResourceType].toString()) + " is not a number");

    // 1 and 2 are the packed kinds; another number, such as 0, 3 or -1, makes a plain file.
    attachment.kind = *type == 1 ? Attachment::Kind::folder
                                 : (*type == 2 ? Attachment::Kind::unsupportedFolder : Attachment::Kind::file);

    if (! PresetAttachments::isPlainFileName (attachment.name))
        return refusal (attachment, "its name would place it outside the preset's folder");

    if (attachment.kind == Attachment::Kind::folder)
    {
        const auto target = node[IDs::TargetFileToLoad].toString();
        attachment.target = PresetAttachments::toContainedPath (target);

        // No target at all is allowed and opens nothing; a target that is given but yields no
        // contained path is refused.
        if (target.isNotEmpty() && attachment.target.isEmpty())
            return refusal (attachment, "the file it opens lies outside the attached folder");
    }

    return juce::Result::ok();
}

AttachmentUnpack::AttachmentUnpack (std::vector<Attachment> toUnpack) : AttachmentUnpack (std::move (toUnpack), {}) {}

AttachmentUnpack::AttachmentUnpack (std::vector<Attachment> toUnpack, Limits limitsToUse)
    : attachments (std::move (toUnpack)),
      limits (limitsToUse)
{
}

// Defined here, where Unpacked is complete, as the unique_ptrs to it need for deleting.
AttachmentUnpack::~AttachmentUnpack() = default;

// Enters a path and the folders above it in paths, and adds bytesPerItem to cost for each item
// that is new. With 4096 a block, a first "Kit/Snares/a.wav" costs 3 x 4096 = 12288, and
// "Kit/Snares/b.wav" after it only 4096.
juce::Result AttachmentUnpack::addPath (const juce::StringArray& path, bool isFolder, juce::int64& cost)
{
    const auto joined = path.joinIntoString ("/");
    std::vector<int> ends; // where the path of each folder above it ends

    // For "Kit/Snares/a.wav" the ends are 3 and 3 + 6 + 1 = 10, which cut out "Kit" and
    // "Kit/Snares"; the last part is left out, being the item itself.
    for (int i = 0, length = 0; i + 1 < path.size(); ++i)
        ends.push_back (length += path[i].length() + (i > 0 ? 1 : 0));

    // From the nearest folder up: one known already has every folder above it known too.
    for (auto end = ends.rbegin(); end != ends.rend(); ++end)
    {
        const auto above = joined.substring (0, *end);

        if (const auto found = paths.find (above); found != paths.end())
        {
            if (! found->second)
                return juce::Result::fail (quoted (joined) + " would be written into the file " + quoted (above));

            break;
        }

        paths.emplace (above, true);
        cost += limits.bytesPerItem;
    }

    if (const auto found = paths.find (joined); found != paths.end())
    {
        if (found->second != isFolder)
            return juce::Result::fail (quoted (joined) + " would be both a file and a folder");

        // A folder met again is the same folder; a file of a name met again replaces the earlier one.
        if (isFolder)
            return juce::Result::ok();
    }
    else
    {
        paths.emplace (joined, isFolder);
    }

    // A repeated file is charged again, since write() streams both copies and counts both.
    cost += limits.bytesPerItem;
    return juce::Result::ok();
}

juce::Result AttachmentUnpack::check (const std::atomic<bool>& stop)
{
    paths.clear();
    unpacked.clear();
    expectedBytes = 0;
    // Stays false until the whole loop has passed, so a refused or stopped check leaves write()
    // refusing too.
    checked = false;

    const auto tooMuch =
        "its files would take more than " + juce::File::descriptionOfSizeInBytes (limits.maxTotalBytes);

    // The attachments share paths and expectedBytes: a file "Kit" beside a folder "Kit" is
    // refused, and the total limit covers them together.
    for (const auto& attachment : attachments)
    {
        auto u = std::make_unique<Unpacked> (attachment);
        // This attachment's share alone; it joins expectedBytes once the attachment has passed.
        juce::int64 cost = 0;

        if (! PresetAttachments::decode (attachment.data, u->bytes))
            return refusal (attachment, "its data is damaged");

        const auto size = (juce::int64) u->bytes.getSize();

        if (attachment.kind == Attachment::Kind::file)
        {
            if (auto added = addPath ({ attachment.name }, false, cost); added.failed())
                return refusal (attachment, added.getErrorMessage());

            if (size > limits.maxEntryBytes)
                return refusal (attachment, "it is too large");

            u->pathToOpen = { attachment.name };
            // Exactly what copyCounted() will count: a file of 10000 bytes may take 4096 + 10000 =
            // 14096.
            u->allowedBytes = cost += size;
        }
        else
        {
            // The framework reads an archive from its end: anything else simply has no entries.
            u->archive = std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (u->bytes, false), true);
            const auto* b = static_cast<const char*> (u->bytes.getData());

            // An empty folder packs to the archive's end record alone.
            const bool endRecordOnly = size >= 4 && b[0] == 'P' && b[1] == 'K' && b[2] == 5 && b[3] == 6;

            // An empty archive and data that is no archive both show no entries; the end record's
            // signature tells them apart.
            if (u->archive->getNumEntries() == 0 && ! endRecordOnly)
                return refusal (attachment, "it is not a ZIP archive");

            if (auto added = addPath ({ attachment.name }, true, cost); added.failed())
                return refusal (attachment, added.getErrorMessage());

            // With the default limits an archive of 1 KiB may take 16 MiB, as 100 times its size
            // is less, and one of 1 MiB may take 100 MiB. Items count too: 4096 empty ones, the
            // attachment's own folder included, already fill 16 MiB.
            u->allowedBytes = std::max (limits.bytesBeforeExpansionCounts,
                                        (juce::int64) limits.maxExpansion * std::max<juce::int64> (size, 1));

            for (int i = 0; i < u->archive->getNumEntries(); ++i)
            {
                if (stop)
                    return juce::Result::fail (stoppedMessage);

                const auto& entry = *u->archive->getEntry (i);
                auto path = PresetAttachments::toContainedPath (entry.filename);
                // A trailing separator of either kind marks a folder; its declared size is then
                // taken as 0.
                const bool isFolder = entry.filename.endsWithChar ('/') || entry.filename.endsWithChar ('\\');

                // A link can point anywhere, so checking its own path would say nothing of where a
                // write through it lands.
                if (entry.isSymbolicLink)
                    return refusal (attachment, "it holds a link, " + quoted (entry.filename));

                if (path.isEmpty())
                    return refusal (attachment, "its entry " + quoted (entry.filename) +
                                                    " would be written outside the preset's folder");

                // Tested before it is added: a negative size would lower the cost, and a huge one
                // could overflow the sums below.
                if (entry.uncompressedSize < 0 || entry.uncompressedSize > limits.maxEntryBytes)
                    return refusal (attachment, "its entry " + quoted (entry.filename) + " is too large");

                // Puts the entry below the attachment's own folder: "Snares/a.wav" in "Kit"
                // becomes "Kit/Snares/a.wav".
                path.insert (0, attachment.name);

                if (auto added = addPath (path, isFolder, cost); added.failed())
                    return refusal (attachment, added.getErrorMessage());

                cost += isFolder ? 0 : entry.uncompressedSize;

                // The archive's own sizes, told before anything is written; writing counts again.
                if (cost > u->allowedBytes)
                    return refusal (attachment, "it would unpack to more than " + juce::String (limits.maxExpansion) +
                                                    " times its own size");

                // expectedBytes still holds just the earlier attachments here, so the sum is the
                // total so far.
                if (expectedBytes + cost > limits.maxTotalBytes)
                    return refusal (attachment, tooMuch);

                // Kept in the archive's order, so that of two files of one name the later is
                // written last and stays.
                u->entries.push_back ({ i, path, isFolder, isFolder ? 0 : entry.uncompressedSize });
            }

            if (attachment.kind == Attachment::Kind::folder && ! attachment.target.isEmpty())
            {
                auto target = attachment.target;
                target.insert (0, attachment.name);

                // Only a file of this archive is opened: a target it does not hold opens nothing.
                if (const auto found = paths.find (target.joinIntoString ("/"));
                    found != paths.end() && ! found->second)
                    u->pathToOpen = target;
            }
        }

        // For a plain file this is the one test of the total; for an archive it also covers the
        // case without entries.
        if ((expectedBytes += cost) > limits.maxTotalBytes)
            return refusal (attachment, tooMuch);

        // Added in the order of attachments, so one index serves both lists, as getPathToOpen()
        // relies on.
        unpacked.push_back (std::move (u));
    }

    checked = true;
    return juce::Result::ok();
}

juce::Result AttachmentUnpack::write (Destination& destination, const std::atomic<bool>& stop,
                                      const std::function<void (juce::int64 written)>& onWritten)
{
    if (! checked)
        return juce::Result::fail ("The preset's attached files were not checked");

    writtenBytes = 0;
    // Points at the caller's flag, which has to live as long as this call.
    stopWriting = &stop;
    onWrittenBlock = onWritten;

    for (auto& u : unpacked)
    {
        u->writtenBytes = 0;
        // Only a plain file has no archive; an unsupportedFolder is unpacked just as a folder is.
        const auto result =
            u->archive == nullptr ? writeAttachmentFile (*u, destination) : unpackAttachmentFolder (*u, destination);

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

// Gives an empty path for an index out of range or before check() has run, which the installer
// takes as nothing to open.
juce::StringArray AttachmentUnpack::getPathToOpen (size_t attachmentIndex) const
{
    return attachmentIndex < unpacked.size() ? unpacked[attachmentIndex]->pathToOpen : juce::StringArray();
}

juce::Result AttachmentUnpack::writeAttachmentFile (Unpacked& u, Destination& destination)
{
    const juce::StringArray path { u.attachment.name };
    auto out = destination.createFile (path);

    if (out == nullptr)
        return refusal (u.attachment, "it cannot be written");

    juce::MemoryInputStream in (u.bytes, false);
    auto copied = copyCounted (in, (juce::int64) u.bytes.getSize(), *out, u, u.attachment.name);
    // Closed before the size is looked at, since a file stream may still hold bytes back in its
    // buffer.
    out.reset();

    if (copied.wasOk() && ! destination.hasWholeFile (path, (juce::int64) u.bytes.getSize()))
        return refusal (u.attachment, "it could not be written whole, the disk may be full");

    return copied;
}

juce::Result AttachmentUnpack::unpackAttachmentFolder (Unpacked& u, Destination& destination)
{
    if (auto made = destination.createFolder ({ u.attachment.name }); made.failed())
        return refusal (u.attachment, "its folder cannot be made");

    // Folders the archive merely implies get no createFolder() call: the destination has to make
    // them in createFile(), as the installer's does.
    for (const auto& entry : u.entries)
    {
        if (*stopWriting)
            return juce::Result::fail (stoppedMessage);

        const auto name = entry.path.joinIntoString ("/");

        if (entry.isFolder)
        {
            if (destination.createFolder (entry.path).failed())
                return refusal (u.attachment, "the folder " + quoted (name) + " cannot be made");

            continue;
        }

        std::unique_ptr<juce::InputStream> in (u.archive->createStreamForEntry (entry.index));
        auto out = destination.createFile (entry.path);

        if (in == nullptr || out == nullptr)
            return refusal (u.attachment, quoted (name) + " cannot be written");

        auto copied = copyCounted (*in, entry.size, *out, u, name);
        out.reset();

        if (copied.failed())
            return copied;

        if (! destination.hasWholeFile (entry.path, entry.size))
            return refusal (u.attachment, quoted (name) + " could not be written whole, the disk may be full");
    }

    return juce::Result::ok();
}

// Copies one file in blocks, testing the limits before each block goes out, and succeeds only if
// the stream holds exactly size bytes. A failure or stop midway leaves a partial file for the
// caller to remove.
juce::Result AttachmentUnpack::copyCounted (juce::InputStream& in, juce::int64 size, juce::OutputStream& out,
                                            Unpacked& u, const juce::String& what)
{
    constexpr int blockSize = 1 << 16;
    juce::HeapBlock<char> block (blockSize);
    juce::int64 copied = 0;

    // The item itself, as the check counted it.
    u.writtenBytes += limits.bytesPerItem;
    // Counted without a test of its own; the first block's tests include it. An empty file skips
    // the loop, so it is counted but not reported.
    writtenBytes += limits.bytesPerItem;

    // Never more than the archive says the entry holds: what would follow is a lie, and is refused below.
    while (copied < size)
    {
        if (*stopWriting)
            return juce::Result::fail (stoppedMessage);

        // A file of 150000 bytes asks for 65536, 65536 and then 18928. A shorter read is fine, as
        // the loop goes on from what it got.
        const auto wanted = (int) std::min<juce::int64> (blockSize, size - copied);
        const auto got = in.read (block, wanted);

        if (got <= 0)
            return refusal (u.attachment, quoted (what) + " cannot be read from its archive");

        // What is written counts against the limits as it is written, whatever the archive said.
        if (copied + got > limits.maxEntryBytes)
            return refusal (u.attachment, quoted (what) + " is too large");

        if (u.writtenBytes + got > u.allowedBytes)
            return refusal (u.attachment, "it would unpack to more than " + juce::String (limits.maxExpansion) +
                                              " times its own size");

        if (writtenBytes + got > limits.maxTotalBytes)
            return refusal (u.attachment, "its files would take more than " +
                                              juce::File::descriptionOfSizeInBytes (limits.maxTotalBytes));

        if (! out.write (block, (size_t) got))
            return refusal (u.attachment, quoted (what) + " cannot be written, the disk may be full");

        copied += got;
        u.writtenBytes += got;
        writtenBytes += got;

        // Reports the running total over all attachments, item blocks included: that file, if
        // first and read in full blocks, reports 69632, 135168 and 154096.
        if (onWrittenBlock)
            onWrittenBlock (writtenBytes);
    }

    // Tries one byte past the declared size: getting one means the size the limits were checked
    // against was too small.
    if (char extra = 0; in.read (&extra, 1) > 0)
        return refusal (u.attachment, quoted (what) + " holds more than its archive says");

    out.flush();
    return juce::Result::ok();
}
