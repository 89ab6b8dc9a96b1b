#!/usr/bin/env python3
"""Writes the corpora of the reader of XML from outside (corpus/xml) and of the
settings store (corpus/settings): documents as the program and others write
them, each way of writing XML the reader must take or refuse, and settings
files as an earlier run, a hand or a damaged disk leaves them. The folders
also keep inputs the fuzz targets found, as found."""

import os

here = os.path.dirname(os.path.abspath(__file__))


def writer(folder):
    out = os.path.join(here, "corpus", folder)
    os.makedirs(out, exist_ok=True)

    def write(name, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    return write


def nested(tag, depth, inner=""):
    return "<%s>" % tag * depth + inner + "</%s>" % tag * depth


header = '<?xml version="1.0" encoding="UTF-8"?>\n'

xml = writer("xml")
xml("element.xml", "<A/>")
xml("attributes.xml", header + '<A b="1" c=\'two\' d="&lt;&amp;&gt;&quot;&apos;" e="&#10;&#x41;"/>')
xml("children.xml", header + '<A>\n  <B x="1"/>\n  <C><D/></C>\n</A>\n')
xml("mixed-text.xml", "<A>x<B><C/></B>y<D>z</D></A>")
xml("text-only.xml", "<A>some text &amp; more</A>")
xml("cdata.xml", "<A><![CDATA[ <not> & element ]]><B/><![CDATA[ ]]></A>")
xml("comments-and-instructions.xml", header + "<!-- before --><A><!-- inside --><?pi data?><B/></A><!-- after -->")
xml("doctype.xml", '<?xml version="1.0"?>\n<!DOCTYPE A [ <!ELEMENT A ANY> ]>\n<A/>')
xml("entity-defined.xml", '<!DOCTYPE A [ <!ENTITY e "x"> ]><A>&e;</A>')
xml("utf16.xml", ('<?xml version="1.0" encoding="UTF-16"?><A b="\u00e9"/>').encode("utf-16"))
xml("code-page.xml", b'<A b="caf\xe9">\xe9t\xe9</A>')
xml("not-utf8.xml", b'<A b="\xff \xf0\x9f\x98\x80 \xed\xa0\x80 \xc0\xaf \xe0\x80\xaf \xf4\x90\x80\x80">\xe4\xb8</A>')
xml("utf16-pairs.xml", b"\xff\xfe" + '<A b="\U0001F600"/>'.encode("utf-16-le") + b"\x00\xdc\x41")
xml("surrogate-reference.xml", '<A b="&#xD800;">&#55296;</A>')
xml("unicode-names.xml", "<\u00c4\u00df b\u00e9=\"1\"><\u65e5\u672c/></\u00c4\u00df>")
xml("crlf-text.xml", "<A>one\r\ntwo\rthree</A>")
xml("deep-512.xml", nested("A", 512))
xml("deep-513.xml", nested("A", 513))
xml("unclosed.xml", "<A><B></A>")
xml("cut-in-attribute.xml", '<A b="1')
xml("two-documents.xml", "<A/><B/>")
xml("binary-value.xml", '<A b="bytes" base64:c="AAEC"/>')
xml("empty.xml", "")

settings = writer("settings")

defaults = [
    ("UITheme", "0"), ("RecentFiles", ""), ("ShowWelcomeWindowOnStartup", "1"), ("SceneSwitchMidiChannel", "1"),
    ("ArrangementSwitchMidiChannel", "2"), ("AgreedToEULA", "1"), ("UserFeedbackEmail", ""),
    ("UserFeedbackName", ""), ("DuverConfigRouterName", ""), ("EnableXsensSuitDevice", "0"),
    ("EnableRoridoDevice", "0"), ("EnableSensorModuleDevice", "0"), ("EnableDuvororevo", "0"),
    ("EnableIMUMocapDevice", "0"), ("EnableOndoGlovesV2Device", "0"), ("MappingOutputInitialContent", "0"),
    ("SceneNotesFontSize", "14"), ("DuverZaridUouterRegion", "2"), ("DuverGloveEnableMagnetometer", "1"),
    ("DefaultGloveType", ""), ("DuverGloveHealthCheckTesterName", ""), ("GloveHealthCheckTestType", "1"),
    ("DuverGloveUseDUVERCase", "0"), ("OscOutputsDefaultType", "1"), ("UserInterfaceScale", "1.0"),
    ("ConsentToCrashReports", "2"), ("DeveloperKey", ""),
]


def settings_file(values):
    return header + "<PROPERTIES>\n" + "".join("  " + v + "\n" for v in values) + "</PROPERTIES>\n"


def value(name, text):
    return '<VALUE name="%s" val="%s"/>' % (name, text)


def element_value(name, element):
    return '<VALUE name="%s">%s</VALUE>' % (name, element)


destinations = ('<OSCDESTINATIONLIST><OSCDESTINATION Name="Lights" IPAddress="127.0.0.1" Port="9000" '
                'UniqueId="d1"/></OSCDESTINATIONLIST>')

settings("defaults.settings", settings_file(value(k, v) for k, v in defaults))
settings("trees.settings", settings_file([value("UITheme", "1"), element_value("OscDestinationList", destinations),
                                          element_value("SidebarState", '<SIDEBAR Open="1"><PAGE Index="2"/></SIDEBAR>')]))
settings("text-before-element.settings", settings_file([element_value("D", "<a>x<b><c/></b></a>")]))
settings("text-value.settings", settings_file([element_value("D", "just text"), element_value("E", "x<b/>")]))
settings("repeated-key.settings", settings_file([value("SceneNotesFontSize", "14"), value("SceneNotesFontSize", "18")]))
settings("recent-files.settings", settings_file([value("RecentFiles", "/a.korvel&#10;/b b.korvel")]))
settings("xml-as-text.settings", settings_file([value("DuverConfigRouterName", "&lt;a&gt;&lt;/a&gt;")]))
settings("scale-nan.settings", settings_file([value("UserInterfaceScale", "nan"), value("UITheme", "1")]))
settings("no-name.settings", settings_file(['<VALUE val="1"/>', '<VALUE name="">x</VALUE>', "<OTHER/>"]))
settings("deep-value.settings", settings_file([value("UITheme", "1"), element_value("SidebarState", nested("S", 600)),
                                               value("AgreedToEULA", "1")]))
settings("cut-short.settings", settings_file([value("AgreedToEULA", "1")])[:-40])
settings("not-settings.settings", '<KORVEL version="2.0.5"/>')
settings("utf16.settings", settings_file([value("DefaultGloveType", "\u00e9")]).replace("UTF-8", "UTF-16")
         .encode("utf-16"))
settings("empty.settings", "")
settings("not-utf8-value.settings", settings_file([value("RecentFiles", "/R\u00e9glage \u4e2d\U0001F600.korvel"),
                                                   value("DuverConfigRouterName", "Caf@")]).encode("utf-8")
         .replace(b"@", b"\xe9"))
