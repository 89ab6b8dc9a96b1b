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
]:
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(text.encode("utf-8"))
for name in os.listdir(here):
    if name.endswith(".preset"):
        with open(os.path.join(here, name), "rb") as source, open(os.path.join(corpus, name), "wb") as f:
            f.write(source.read())
