#!/usr/bin/env python3
"""Writes the seed corpus of the inertial-board decoder's fuzz target: good
quaternion, sensor and battery packets, streams of them, damaged packets,
packets after junk (so that the decoder slides) and streams long enough to
wrap its ring. Run from this folder; libFuzzer runs grow the corpus further
(see scripts/fuzz)."""

import os
import random
import struct

random.seed(20250301)
FOLDER = os.path.join("corpus", "imuboard")


def packet(header, body):
    data = bytes([header]) + body
    check = 0
    for b in data:
        check ^= b
    return data + bytes([check])


def q(w, x, y, z):
    return packet(ord("Q"), struct.pack(">hhhh", w, x, y, z) + b"\0")


def s(*values):
    return packet(ord("S"), struct.pack(">9h", *values) + b"\0")


def b():
    return packet(ord("B"), b"\x01\x02")


def write(name, data):
    os.makedirs(FOLDER, exist_ok=True)
    with open(os.path.join(FOLDER, name), "wb") as f:
        f.write(data)


seeds = {
    "q_identity": q(10000, 0, 0, 0),
    "q_extremes": q(32767, -32768, 1, -1),
    "s_values": s(-200, 0, 200, 1000, -1000, 0, 32767, -32768, 5),
    "b_packet": b(),
    "stream": q(10000, 0, 0, 0) + s(*range(9)) + b() + q(0, 10000, 0, 0),
    "bad_checksum_then_good": q(10000, 0, 0, 0)[:-1] + b"\x00" + q(7071, 7071, 0, 0),
    "junk_then_packets": bytes(random.randrange(256) for _ in range(40)) + q(10000, 0, 0, 0) + s(*[1] * 9),
    "wrapping_stream": b"\x55" * 250 + q(10000, 0, 0, 0) * 3,
    "truncated_s": s(*range(9))[:15],
}

for name, data in seeds.items():
    write(name, data)

for i in range(8):
    write("random_%d" % i, bytes(random.randrange(256) for _ in range(random.randrange(1, 300))))
