#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

/**
    The files a preset carries, unpacked as one whole: every name and kind
    read strictly, every archive's entries checked against each other and
    against the limits before anything is written, then each file streamed
    out a block at a time with what is actually written counted against the
    same limits. Knows no threads: the installer runs it on one of its own,
    and the fuzz target into a count.
*/
class AttachmentUnpack
{
public:
    /** How much a preset's files may take. */
    struct Limits
    {
        juce::int64 maxEntryBytes = (juce::int64) 1 << 30;
        juce::int64 maxTotalBytes = (juce::int64) 1 << 31;

        // What an archive may unpack to beyond its own size: the program stores its archives uncompressed, and
        // ordinary files shrink far less than this, while an archive built to fill the disk grows a thousandfold.
        int maxExpansion = 100;
        juce::int64 bytesBeforeExpansionCounts = (juce::int64) 16 << 20;

        // Each file and folder counts as at least a block of the disk, so that a swarm of empty ones is no cheaper.
        juce::int64 bytesPerItem = 4096;
    };

    /** One ASSOCIATEDPROJECT of the preset, read. */
    struct Attachment
    {
        enum class Kind
        {
            file,             // ResourceType 0, or any number but 1 and 2
            folder,           // 1: a packed folder with a file to open
            unsupportedFolder // 2: unpacked, and told it is for another system
        };

        Kind kind = Kind::file;
        juce::String name;
        juce::StringArray target; // a folder's file to open, as the parts of its path; may be empty
        juce::String data;        // FileData as stored
    };

    /** Where the files go: a new folder of the program's own, or only a count. */
    class Destination
    {
    public:
        virtual ~Destination() = default;

        /** Makes the folder the parts name (and those above it), or finds it made. */
        virtual juce::Result createFolder (const juce::StringArray& path) = 0;

        /** Opens the file the parts name for writing from its start, replacing one of that name; nullptr on failure. */
        virtual std::unique_ptr<juce::OutputStream> createFile (const juce::StringArray& path) = 0;

        /**
            Whether the file, its stream closed, holds all the bytes it was
            given: a stream does not always tell of a write the disk cut short.
        */
        virtual bool hasWholeFile (const juce::StringArray& path, juce::int64 size) = 0;
    };

    /**
        Reads a node: its kind must be a whole number, its name a plain file
        name, a folder's file to open a path inside it. The reason names the
        attachment when it fails.
    */
    static juce::Result readAttachment (const juce::ValueTree& node, Attachment& attachment);

    explicit AttachmentUnpack (std::vector<Attachment> attachments);
    AttachmentUnpack (std::vector<Attachment> attachments, Limits limits);
    ~AttachmentUnpack();

    /**
        Decodes every attachment and checks every archive entry, writing
        nothing: a link, a name that would leave its folder, a file where
        another entry needs a folder, an entry or a whole over its limit, or
        damaged data fails it, with the reason. Looks at stop between entries.
    */
    juce::Result check (const std::atomic<bool>& stop);

    /** What writing will count, once checked: the bytes of every file and the blocks of every item. */
    juce::int64 getExpectedBytes() const noexcept { return expectedBytes; }

    /**
        Writes every attachment, once checked, in order, telling onWritten what
        it has counted so far after each block; stops at the first failure, at
        a limit the archive's own sizes did not tell, or when stop is set. What
        it wrote is left for the caller to remove.
    */
    juce::Result write (Destination& destination, const std::atomic<bool>& stop,
                        const std::function<void (juce::int64 written)>& onWritten = {});

    /** The path, inside the destination, of what there is to open for each attachment once written; may be empty. */
    juce::StringArray getPathToOpen (size_t attachmentIndex) const;

    const std::vector<Attachment>& getAttachments() const noexcept { return attachments; }

private:
    struct Unpacked;

    juce::Result addPath (const juce::StringArray& path, bool isFolder, juce::int64& cost);
    juce::Result writeAttachmentFile (Unpacked&, Destination&);
    juce::Result unpackAttachmentFolder (Unpacked&, Destination&);
    juce::Result copyCounted (juce::InputStream& in, juce::int64 size, juce::OutputStream& out, Unpacked& unpacked,
                              const juce::String& what);

    std::vector<Attachment> attachments;
    Limits limits;
    std::vector<std::unique_ptr<Unpacked>> unpacked;
    std::map<juce::String, bool> paths; // every path written, joined with "/", and whether it is a folder
    juce::int64 expectedBytes = 0;
    juce::int64 writtenBytes = 0;
    bool checked = false;

    // Of the write under way.
    const std::atomic<bool>* stopWriting = nullptr;
    std::function<void (juce::int64)> onWrittenBlock;

    JUCE_DECLARE_NON_COPYABLE (AttachmentUnpack)
};
