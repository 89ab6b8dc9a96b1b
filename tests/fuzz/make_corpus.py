#!/usr/bin/env python3
"""Writes the seed corpora of the OSC and SLIP fuzz targets: well-formed
packets of every type tag, nested bundles, every truncation of a few of them,
oversized and random packets. Run from this folder; libFuzzer runs grow the
corpora further (see scripts/fuzz)."""

import os
import random
import struct

random.seed(20240901)


def pad(b):
    return b + b"\0" * (4 - len(b) % 4)


def blob(b):
    return struct.pack(">i", len(b)) + b + b"\0" * (-len(b) % 4)


def message(address, tags, data=b""):
    return pad(address) + pad(b"," + tags) + data


def bundle(time_tag, *elements):
    out = b"#bundle\0" + struct.pack(">Q", time_tag)
    for e in elements:
        out += struct.pack(">i", len(e)) + e
    return out


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def slip(frame):
    return frame.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc") + b"\xc0"


every_tag = message(b"/all", b"ifsSbhtdcrmTFNI[]",
                    struct.pack(">i", -1) + struct.pack(">f", 1.0) + pad(b"text") + pad(b"sym")
                    + blob(b"\x01\x02\x03\x04\x05") + struct.pack(">q", -2) + struct.pack(">Q", 3)
                    + struct.pack(">d", 2.5) + b"\0\0\0A" + b"\x11\x22\x33\x44" + b"\0\x90\x3c\x64")

valid = {
    "empty_address_args": message(b"/a", b""),
    "four_char_address": message(b"/abc", b""),
    "int": message(b"/a", b"i", struct.pack(">i", 7)),
    "every_tag": every_tag,
    "empty_string": message(b"/a", b"s", b"\0\0\0\0"),
    "padding_junk": b"/a\0x,i\0\0" + struct.pack(">i", 7),
    "trailing_bytes": message(b"/a", b"i", struct.pack(">i", 1)) + b"\xde\xad\xbe\xef",
    "empty_bundle": bundle(1),
    "nested_bundle": bundle(1, message(b"/one", b"i", struct.pack(">i", 1)),
                            bundle(2, message(b"/two", b"f", struct.pack(">f", 2.0)), message(b"/three", b"s", pad(b"3"))),
                            message(b"/four", b"")),
}

malformed = {
    "unknown_tag": message(b"/a", b"xi", struct.pack(">i", 1)),
    "negative_blob": message(b"/a", b"b", struct.pack(">i", -1)),
    "huge_blob": message(b"/a", b"b", struct.pack(">i", 0x7fffffff)),
    "blob_past_end": message(b"/a", b"b", struct.pack(">i", 5) + b"1234"),
    "string_unterminated": message(b"/a", b"s", b"abcd"),
    "tags_unterminated": b"/a\0\0,iii",
    "no_comma": b"/a\0\0xxxx",
    "address_unterminated": b"/abcdefg",
    "bundle_size_zero": bundle(0) + b"\0\0\0\0",
    "bundle_negative_size": bundle(0) + struct.pack(">i", -4) + b"/a\0\0",
    "bundle_size_past_end": bundle(0) + struct.pack(">i", 8),
    "bundle_bad_identifier": b"#bundlE\0" + b"\0" * 8,
    "bundle_element_not_osc": bundle(0, b"x\0\0\0"),
    "bundle_second_truncated": bundle(0, message(b"/a", b""), b"/a\0\0,i\0\0"),
    "bundle_nested_fails": bundle(0, bundle(0, message(b"/a", b"x"))),
}

osc = "corpus/osc"
for name, data in {**valid, **malformed}.items():
    write(osc, name, data)

# Every truncation of a few packets.
for name in ("every_tag", "nested_bundle"):
    data = valid[name]
    for n in range(0, len(data), 3 if name == "every_tag" else 5):
        write(osc, "%s_cut_%d" % (name, n), data[:n])

# Oversized: the largest datagram, a larger one, a blob claiming more, deep nesting.
write(osc, "oversized_message", message(b"/big", b"b", blob(b"\xc0" * 65500)))
write(osc, "oversized_70000", message(b"/big", b"s", pad(b"x" * 69980)))
deep = message(b"/deep", b"i", struct.pack(">i", 1))
while len(deep) + 20 <= 65535:
    deep = bundle(9, deep)
write(osc, "deepest_bundle", deep)

for i in range(20):
    n = random.choice([4, 8, 12, 16, 20, 32, 64, 128, 7, 13])
    head = random.choice([b"/", b"#bundle\0", b""])
    write(osc, "random_%02d" % i, (head + bytes(random.getrandbits(8) for _ in range(n)))[: max(n, len(head))])

# SLIP: the first byte picks the chunk size (1 + 17 * byte).
slp = "corpus/slip"
for name in ("int", "every_tag", "nested_bundle", "empty_bundle"):
    write(slp, name, b"\0" + slip(valid[name]))
    write(slp, name + "_one_chunk", b"\xff" + b"\xc0" + slip(valid[name]))
write(slp, "escapes", b"\x03" + slip(message(b"/e", b"b", blob(b"\xc0\xdb\xc0\xdb"))))
write(slp, "bad_escape", b"\x00" + b"/a\0\0\xdb\x41,\0\0\0\xc0" + slip(valid["int"]))
write(slp, "escape_before_end", b"\x00" + b"\xdb\xc0" + slip(valid["int"]))
write(slp, "doubled_ends", b"\x01" + b"\xc0\xc0\xc0" + slip(valid["int"]) + b"\xc0")
write(slp, "unknown_first_byte", b"\x00" + slip(b"xyz\0"))
write(slp, "bad_message", b"\x00" + slip(malformed["unknown_tag"]) + slip(malformed["bundle_second_truncated"]))
write(slp, "unfinished", b"\x00" + slip(valid["every_tag"])[:-5])
write(slp, "overflow", b"\xff" + b"\x11" * 65534 + b"\xc0" + slip(valid["int"]))
write(slp, "longest_frame", b"\xff" + b"/" + b"a" * 65532 + b"\xc0")
for i in range(10):
    n = random.choice([16, 64, 256, 1024])
    write(slp, "random_%02d" % i,
          bytes(random.choice([0xc0, 0xdb, 0xdc, 0xdd, 0x2f, 0x23, random.getrandbits(8)]) for _ in range(n)))

# The 2019 glove's messages, well formed and not, as its driver and discovery read them.
def f32(*values):
    return b"".join(struct.pack(">f", v) for v in values)


def i32(*values):
    return b"".join(struct.pack(">i", v) for v in values)


duver = {
    "quaternion": message(b"/quaternion", b"ffff", f32(1, 0, 0, 0)),
    "quaternion_short": message(b"/quaternion", b"f", f32(0.5)),
    "quaternion_not_unit": message(b"/quaternion", b"ffff", f32(0.8, 0, -0.8, 0)),
    "sensors": message(b"/sensors", b"fffffffff", f32(*range(9))),
    "sensors_eight": message(b"/sensors", b"ffffffff", f32(*range(8))),
    "battery": message(b"/battery", b"ffffs", f32(80, 120, 3.9, 150) + pad(b"Charging")),
    "battery_ints": message(b"/battery", b"iiiis", i32(1, 2, 3, 4) + pad(b"charging")),
    "echo": message(b"/echo", b"d", struct.pack(">d", 1234.5)),
    "echo_empty": message(b"/echo", b""),
    "bend": message(b"/glove/bend", b"ffffffff", f32(*[i / 10 for i in range(1, 9)])),
    "bend_nine": message(b"/glove/bend", b"fffffffff", f32(*range(9))),
    "button": message(b"/glove/button", b"T"),
    "left_int": message(b"/glove/left", b"i", i32(1)),
    "left_two": message(b"/glove/left", b"TF"),
    "ahoy_wifi": message(b"/ahoy", b"siis", pad(b"192.168.1.23") + i32(9000, 8000) + pad(b"Ondo Glove (Right) - AB12CD34")),
    "ahoy_wifi_ondo": message(b"/ahoy", b"siis", pad(b"10.0.0.9") + i32(1, 2) + pad(b"ON.DO Glove (Left) - 12345678")),
    "ahoy_wifi_utf8": message(b"/ahoy", b"siis", pad(b"1.2.3.4") + i32(1, 2) + pad("Ondo Glove (Left) - 1234567\u00e9".encode())),
    "ahoy_wifi_short_serial": message(b"/ahoy", b"siis", pad(b"x") + i32(1, 2) + pad(b"Ondo Glove (Left) - 1234567")),
    "ahoy_wifi_bad_ip": message(b"/ahoy", b"siis", pad(b"not an address") + i32(-1, 70000) + pad(b"Ondo Glove (Left) - 12345678")),
    "ahoy_usb": message(b"/ahoy", b"s", pad(b"Ondo Glove (Right) - AB12CD34")),
    "ahoy_usb_prefix_only": message(b"/ahoy", b"s", pad(b"Ondo Glove (Right) - ")),
    "name": message(b"/name", b"s", pad(b"Ondo Glove (Right)")),
    "bundle": bundle(5, message(b"/quaternion", b"ffff", f32(1, 0, 0, 0)), message(b"/glove/bend", b"ffffffff", f32(*range(8)))),
}
for name, data in duver.items():
    write("corpus/duver", name, data)
for n in range(0, len(duver["ahoy_wifi"]), 4):
    write("corpus/duver", "ahoy_wifi_cut_%d" % n, duver["ahoy_wifi"][:n])

# The OSC remote control's port: each of its requests, with the arguments it takes and others, the datagram
# that once ended the program there, and a bundle it drops.
control = {
    "scene_int": message(b"/scene", b"i", i32(2)),
    "scene_float": message(b"/scene", b"f", f32(2.9)),
    "scene_lowest": message(b"/scene", b"i", i32(-2**31)),
    "scene_string": message(b"/scene", b"s", pad(b"2")),
    "scene_next": message(b"/scene/next", b""),
    "scene_previous": message(b"/scene/previous", b""),
    "always_active": message(b"/scene/alwaysactive", b"ii", i32(2, 1)),
    "exclusive_float": message(b"/scene/exclusive", b"fi", f32(2.0) + i32(1)),
    "exclusive_one_argument": message(b"/scene/exclusive", b"i", i32(2)),
    "initialisers": message(b"/scene/send/initialisers", b""),
    "exit_messages": message(b"/scene/send/exitmessages", b""),
    "arrangement": message(b"/arrangement", b"f", f32(1.5)),
    "arrangement_next": message(b"/arrangement/next", b""),
    "arrangement_previous": message(b"/arrangement/previous", b""),
    "mute": message(b"/global/mute", b"i", i32(1)),
    "mute_float": message(b"/global/mute", b"f", f32(1.0)),
    "mute_two": message(b"/global/mute", b"ii", i32(1, 1)),
    "pattern": message(b"/global/*", b"i", i32(1)),
    "address_byte_af": b"/\xaf\0\0,\0\0\0",
    "bundle": bundle(1, message(b"/global/mute", b"i", i32(1))),
}
for name, data in control.items():
    write("corpus/osc_control", name, data)
