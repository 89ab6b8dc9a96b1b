#!/usr/bin/env python3
"""Writes the seed corpora of the suit packet and inertial mocap fuzz targets:
data packets (resting, turned, with infinities and NaNs, starting "reply"),
replies of several lengths, the program's own handshake, and JSON texts with
every part, parts of the wrong shape, non-objects and broken text. Run from
this folder."""

import os
import struct

SUIT = os.path.join("corpus", "xsens")
MOCAP = os.path.join("corpus", "mocap_json")


def record(q=(0, 0, 0, 0x3C00), p=(0.0, 0.0, 0.0)):
    return struct.pack("<4H3fhH", *q, *p, -1, 0)


def packet(records, header=b"\xab" * 8):
    body = b"".join(records)
    return header + body + b"\xab" * (1376 - 8 - len(body))


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


write(SUIT, "resting", packet([record(p=(1.0, 2.0, 3.0))] * 23))
write(SUIT, "hips_turned", packet([record(q=(0, 0x3C00, 0, 0))] + [record(p=(0.5, 1.5, -2.0))] * 22))
write(SUIT, "infinities_and_nans", packet([record(q=(0x7C00, 0xFC00, 0x7E01, 0x0001), p=(float("inf"), float("nan"), -0.0))] * 23))
write(SUIT, "subnormals", packet([record(q=(0x03FF, 0x8001, 0x0001, 0x8000))] * 23))
write(SUIT, "data_starting_reply", packet([record()] * 23, header=b"reply\x00\x07\x00"))
write(SUIT, "reply_7", b"reply\x00\x07")
write(SUIT, "reply_8", b"reply\x00\x07\x00")
write(SUIT, "reply_255", b"reply\x00\xff\x00extra")
write(SUIT, "reply_1375", b"reply\x00\x03" + b"\x00" * 1368)
write(SUIT, "handshake", b"SimpleConnecting\x01\x0f\x27\x00\x00")
write(SUIT, "one_byte_too_long", b"\x00" * 1377)
write(SUIT, "empty", b"")

write(MOCAP, "full_pose", """{"neck": {"alpha": 0, "beta": 0, "gamma": 0}, "torso": {"alpha": 10, "beta": 0, "gamma": 0},
 "left_shoulder": {"alpha": 0, "beta": 0, "gamma": 0}, "right_shoulder": {"alpha": 0, "beta": 0, "gamma": 0},
 "left_elbow": {"alpha": 90, "gamma": 0}, "right_elbow": {"alpha": 90, "gamma": 0},
 "left_hand_xyz": [0.1, 0.2, 0.8], "right_hand_xyz": [0.3, 0.2, 0.4], "left_hand_distance": 0.2,
 "right_hand_distance": 0.7, "hands_distance": 0.5, "left_glove": [1, 0, 0, 0], "right_glove": [0.7, 0, 0, 0.7]}""")
write(MOCAP, "wrong_shapes", """{"neck": 3, "left_hand_xyz": [1, 2, 3, 4], "left_glove": [1, 0, 0], "hands_distance": "far",
 "torso": {"alpha": "x"}, "right_glove": {"w": 1}}""")
write(MOCAP, "repeated_keys", """{"neck": {"alpha": 1}, "neck": {"alpha": 2}, "other": 5}""")
write(MOCAP, "huge_numbers", """{"hands_distance": 1e400, "left_hand_xyz": [-1e400, 1e-400, 0]}""")
write(MOCAP, "array", """[{"neck": {}}]""")
write(MOCAP, "number", "42")
write(MOCAP, "broken", """{"neck": {"alpha": """)
write(MOCAP, "not_utf8", b"{\"neck\xff\": {}}")
write(MOCAP, "empty_object", "{}")
# Found by the fuzzer: an exponent the framework's reader would add up past an int.
write(MOCAP, "long_exponent", """{"hands_distance": 1e400, "left_hand_xyz": [-1e400, 1e-400999999999999999999999999999999999999999999999999999999999999999999, 0]}""")
