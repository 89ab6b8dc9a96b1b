#!/usr/bin/env python3
"""Writes the hostile presets of this folder: each one carries an attached file
or folder that would be written outside the folder a preset is unpacked into,
or data that would ask for absurd amounts of memory. Loading any of them must
refuse it with an alert and write nothing. FileData is written here in the
framework's memory-block text form, worked out from its description (the
byte count, ".", then 6 bits per character, least significant bit first)."""

import io
import os
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def encode(data):
    bits = int.from_bytes(data, "little")
    count = (8 * len(data) + 5) // 6
    return "%d." % len(data) + "".join(ALPHABET[(bits >> (6 * i)) & 63] for i in range(count))


def archive(entries):
    """A stored ZIP archive of (name, bytes, is_link) entries, names exactly as given."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as z:
        for name, data, is_link in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 5, 10, 30, 0))
            info.create_system = 3
            info.external_attr = ((0o120777 if is_link else 0o100644) << 16)
            z.writestr(info, data)
    return buffer.getvalue()


def attachment(resource_type, file_name, data, target=None):
    target_attr = ' TargetFileToLoad="%s"' % target if target is not None else ""
    return ('<ASSOCIATEDPROJECT ResourceType="%d"%s FileName="%s" FileData="%s"/>'
            % (resource_type, target_attr, file_name, data))


def preset(name, attachments):
    return ('<?xml version="1.0" encoding="UTF-8"?>\r\n'
            '<PRESET Name="%s" Creator="Someone else" Description="" KorvelVersion="2.0.5" '
            'DateCreated="Unknown Date" OS="Windows"><SCENELIST/><ASSOCIATEDPROJECTLIST>%s'
            '</ASSOCIATEDPROJECTLIST><DEVICELIST/><REQUIREMENTLIST/><TAGLIST/></PRESET>\r\n'
            % (name, "".join(attachments)))


def write(name, text):
    with open(os.path.join(here, name), "wb") as f:
        f.write(text.encode("utf-8"))


# A harmless first attachment in each: it must not be written either.
harmless = attachment(0, "notes.txt", encode(b"harmless notes\n"))
song = archive([("song.txt", b"a song\n", False)])

write("hostile-name-parent.preset", preset("Parent", [harmless, attachment(0, "../escaped.txt", encode(b"x"))]))
write("hostile-name-absolute.preset",
      preset("Absolute", [harmless, attachment(0, "/tmp/korvel-escaped.txt", encode(b"x"))]))
write("hostile-name-drive.preset",
      preset("Drive", [harmless, attachment(0, "C:\\Users\\Public\\escaped.txt", encode(b"x"))]))
write("hostile-folder-name.preset", preset("Folder", [harmless, attachment(1, "..", encode(song), "song.txt")]))
write("hostile-target.preset",
      preset("Target", [harmless, attachment(1, "Song", encode(song), "..\\..\\escaped.sh")]))
write("hostile-zip-slip.preset",
      preset("Slip", [harmless, attachment(1, "Song", encode(archive([("song.txt", b"a song\n", False),
                                                                      ("../../escaped.txt", b"x", False)])),
                                           "song.txt")]))
write("hostile-zip-absolute.preset",
      preset("ZipAbsolute", [harmless, attachment(1, "Song", encode(archive([("/tmp/korvel-escaped.txt", b"x",
                                                                               False)])), "song.txt")]))
write("hostile-zip-link.preset",
      preset("Link", [harmless, attachment(1, "Song", encode(archive([("outside", b"/tmp", True),
                                                                      ("outside/escaped.txt", b"x", False)])),
                                           "song.txt")]))
write("hostile-huge-count.preset", preset("Huge", [harmless, attachment(0, "huge.bin", "99999999999.ABCD")]))

# A folder whose name the tests replace with a home folder's ("~", "~someone"): its one entry has a name of its own,
# so that a copy of it anywhere else is found.
write("hostile-home.preset",
      preset("Home", [harmless, attachment(1, "Home", encode(archive([("korvel-escape-check.txt", b"x", False)])),
                                           "korvel-escape-check.txt")]))
# An entry that needs a folder where an earlier entry wrote a file, and the other way round.
write("hostile-file-then-folder.preset",
      preset("FileThenFolder", [harmless, attachment(1, "Song", encode(archive([("d", b"a file", False),
                                                                                 ("d/inner.txt", b"x", False)])),
                                                     "d")]))
write("hostile-folder-then-file.preset",
      preset("FolderThenFile", [harmless, attachment(1, "Song", encode(archive([("d/inner.txt", b"x", False),
                                                                                 ("d", b"a file", False)])),
                                                     "d/inner.txt")]))


def deflated_archive(entries):
    """A ZIP archive of (name, bytes) entries, each compressed as hard as deflate can."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name, date_time=(2026, 1, 5, 10, 30, 0)), data, zipfile.ZIP_DEFLATED, 9)
    return buffer.getvalue()


def with_declared_size(data, name, size):
    """The archive with the entry's size in its local header and in its directory changed to size: a lie."""
    data = bytearray(data)
    encoded = name.encode("utf-8")

    # (signature, where the name starts, where the uncompressed size lies) of local headers and directory entries
    for signature, name_at, size_at in ((b"PK\x03\x04", 30, 22), (b"PK\x01\x02", 46, 24)):
        at = data.find(signature)
        while at >= 0:
            if data[at + name_at:at + name_at + len(encoded)] == encoded:
                data[at + size_at:at + size_at + 4] = size.to_bytes(4, "little")
            at = data.find(signature, at + 4)
    return bytes(data)


# 32 MiB of zeros packed into some 32 KB: a thousandfold, told honestly by the archive, and told as 1000 bytes.
zeros = b"\0" * (32 << 20)
write("hostile-expanding.preset",
      preset("Expanding", [harmless, attachment(1, "Bomb", encode(deflated_archive([("zeros.bin", zeros)])),
                                                "zeros.bin")]))
write("hostile-expanding-untold.preset",
      preset("Untold", [harmless, attachment(1, "Bomb", encode(with_declared_size(
          deflated_archive([("first.txt", b"an honest file\n"), ("zeros.bin", zeros)]), "zeros.bin", 1000)),
          "first.txt")]))

# For the preset reader's fuzz corpus: well-formed folders, stored, compressed and empty, beside the hostile ones.
corpus = os.path.join(here, "..", "..", "fuzz", "corpus", "preset")
os.makedirs(corpus, exist_ok=True)
deflated = io.BytesIO()
with zipfile.ZipFile(deflated, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("song.txt", b"a song\n" * 40)
    z.writestr("Samples/kick.wav", b"RIFF" * 30)
for name, text in [
    ("folder.preset", preset("Folder", [harmless, attachment(1, "Song", encode(song), "song.txt")])),
    ("deflated.preset", preset("Deflated", [attachment(1, "Song", encode(deflated.getvalue()), "song.txt")])),
    ("empty-folder.preset", preset("Empty", [attachment(1, "Empty", encode(archive([])), "")])),
    ("unsupported.preset", preset("Unsupported", [attachment(2, "Song", encode(song))])),
    # Nested far deeper than a reader that recursed for each level could go.
    ("nested-beyond-the-stack.preset", preset("Deep", ["<A>" * 40000])),
]:
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(text.encode("utf-8"))
for name in os.listdir(here):
    if name.endswith(".preset"):
        with open(os.path.join(here, name), "rb") as source, open(os.path.join(corpus, name), "wb") as f:
            f.write(source.read())
