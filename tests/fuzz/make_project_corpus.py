#!/usr/bin/env python3
"""Writes the corpus of damaged project files into corpus/project: each one a
way a project file can arrive broken (cut off, not a project, absurd values,
cords to nodes that do not exist, the oldest forms). Opening any of them must
give a clear error or a usable project, and never a crash. The folder also
keeps inputs the fuzz target found (invalid-utf8-in-tag.korvel), as found."""

import os
import re

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus", "project")
source = os.path.join(here, "..", "data", "projects", "LiveSet.korvel")
os.makedirs(out, exist_ok=True)

with open(source, "rb") as f:
    live_set = f.read()


def write(name, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def scene(body, colour=""):
    return ('<SCENE Title="S" IsGlobal="0" IgnoreGlobalScenes="0" IsStartUpScene="0" Description="" Colour="%s">%s'
            "</SCENE>" % (colour, body))


def project(arrangement_body, devices="", root='version="2.0.5" GlobalMute="0" PerformMode="0"'):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<KORVEL %s><ARRANGEMENTMANAGER CurrentArrangement="0">'
            '<ARRANGEMENT Name="A" NumScenes="1" CurrentScene="0">%s</ARRANGEMENT></ARRANGEMENTMANAGER>'
            "<DEVICEMANGER>%s</DEVICEMANGER></KORVEL>" % (root, arrangement_body, devices))


# Cut off: half-way, inside an attribute, after the root's opening tag.
write("truncated-half.korvel", live_set[: len(live_set) // 2])
write("truncated-in-attribute.korvel", live_set[: live_set.index(b'UniqueId="') + 14])
write("truncated-after-root.korvel", live_set[: live_set.index(b"<ARRANGEMENTMANAGER")])
write("empty.korvel", b"")
write("not-xml.korvel", bytes(range(256)) * 4)
write("utf16-garbage.korvel", "\ufeff<KORVEL>".encode("utf-16"))

# The right syntax, the wrong thing.
write("wrong-root-arrangement.korvel", re.sub(rb"KORVEL", b"ARRANGEMENT", live_set))
write("wrong-root-preset.korvel", '<?xml version="1.0"?>\n<PRESET Name="P"><KORVEL/></PRESET>')
write("two-roots.korvel", '<KORVEL version="2.0.5"/><KORVEL version="2.0.5"/>')

# Absurd sizes and numbers.
huge = "f" * 50000
write("huge-attributes.korvel", project(
    scene('<MAPPINGINPUTLIST><MAPPINGINPUT UniqueId="%s" LabelColour="%s" Name="%s"/></MAPPINGINPUTLIST>'
          '<MAPPINGOUTPUTLIST><MAPPINGOUTPUT UniqueId="%s" LabelColour="-1"/></MAPPINGOUTPUTLIST>'
          % ("9" * 40, huge, "n" * 20000, "9" * 40), colour=huge),
    devices='<DEVICE DeviceType="%s" DeviceUniqueId="99999999999999999999"/>'
            '<DEVICE DeviceType="TestDevice" DeviceUniqueId="-5"/>' % ("D" * 20000),
    root='version="%s.1.1" GlobalMute="%s" PerformMode="maybe"' % ("9" * 30, "x" * 1000)))
write("huge-device-indexes.korvel", project(
    scene('<MAPPINGINPUTLIST><MAPPINGINPUT UniqueId="1"><INPUTCOMBINATION>'
          '<INPUTIDENTIFIER DeviceIndex="2147483647" InputId="Event1"/>'
          '<INPUTIDENTIFIER DeviceIndex="-2147483648" InputId="Event1"/>'
          '<INPUTIDENTIFIER DeviceIndex="not a number" InputId="Event1"/>'
          "</INPUTCOMBINATION></MAPPINGINPUT></MAPPINGINPUTLIST>"
          '<MAPPINGOUTPUTLIST><MAPPINGOUTPUT UniqueId="2"><DEVICEFEEDBACKOUTPUT DeviceIndex="99999999999"/>'
          "</MAPPINGOUTPUT></MAPPINGOUTPUTLIST>")))

# Cords to nodes that do not exist, out of range ports, cords to themselves.
write("cords-to-missing-nodes.korvel", project(
    scene('<MAPPINGINPUTLIST><MAPPINGINPUT UniqueId="10"/></MAPPINGINPUTLIST>'
          '<MAPPINGOUTPUTLIST><MAPPINGOUTPUT UniqueId="20"/></MAPPINGOUTPUTLIST>'
          "<CONNECTEDNODELIST>"
          '<CONNECTEDNODE SourceUniqueId="10" DestinationUniqueId="404" SourcePortNumber="0" DestinationPortNumber="0"/>'
          '<CONNECTEDNODE SourceUniqueId="404" DestinationUniqueId="20" SourcePortNumber="0" DestinationPortNumber="0"/>'
          '<CONNECTEDNODE SourceUniqueId="10" DestinationUniqueId="20" SourcePortNumber="999" DestinationPortNumber="-1"/>'
          '<CONNECTEDNODE SourceUniqueId="20" DestinationUniqueId="10"/>'
          '<CONNECTEDNODE SourceUniqueId="10" DestinationUniqueId="10"/>'
          "<CONNECTEDNODE/>"
          "</CONNECTEDNODELIST>")))

# The oldest forms, all at once, with the same id on an input and two outputs.
write("old-form-shared-ids.korvel", project(
    scene('<MAPPINGINPUTLIST><MAPPINGINPUT UniqueId="5"><INPUTCOMBINATION>'
          '<INPUTIDENTIFIER DeviceIndex="1" InputId="Event1"/></INPUTCOMBINATION></MAPPINGINPUT></MAPPINGINPUTLIST>'
          '<MAPPINGOUTPUTLIST><MAPPINGOUTPUT UniqueId="5"/><MAPPINGOUTPUT UniqueId="5"/></MAPPINGOUTPUTLIST>'
          '<CONNECTEDNODELIST><CONNECTEDNODE MappingInputUniqueId="5" MappingOutputUniqueId="5"'
          ' MappingInputPortNumber="0"/></CONNECTEDNODELIST>'
          '<INSTRUMENTLIST><INSTRUMENT Type="NOTEMATRIX"><NOTES><NOTE/><NOTE/></NOTES><INPUTCOMBINATION/>'
          "</INSTRUMENT></INSTRUMENTLIST>", colour="ff123456"),
    devices='<DEVICE DeviceType="OndoGloveDevice"/><DEVICE DeviceType="OndoGloveDevice"/>',
    root='version="1.0"'))

# Nodes where nothing of the kind belongs, and lists holding the wrong children.
write("misplaced-nodes.korvel", project(
    "<SCENE/><SCENE><SCENE/></SCENE>" + scene(
        "<MAPPINGINPUTLIST><SCENE/><DEVICE/></MAPPINGINPUTLIST><MAPPINGOUTPUTLIST><CONNECTEDNODE/></MAPPINGOUTPUTLIST>"
        "<CONNECTEDNODELIST><MAPPINGINPUT/></CONNECTEDNODELIST>"),
    devices="<DEVICE/><ARRANGEMENT/><DEVICE DeviceType=\"\"/>"))
# A title in the Windows code page (a lone 0xE9) inside a tag: read as that code page, it is a project still.
write("windows-text-in-tag.korvel", project(scene("")).encode("utf-8").replace(b'Title="S"', b'Title="Caf\xe9"'))
write("deep-nesting.korvel", project(scene("<A>" * 200 + "</A>" * 200)))
# Nested far deeper than a reader that recursed for each level could go: refused before anything reads it.
write("nested-beyond-the-stack.korvel", project(scene("<A>" * 40000)))

print("Wrote %d files into %s" % (len(os.listdir(out)), out))
