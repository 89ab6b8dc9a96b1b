#!/usr/bin/env python3
"""Writes the seed corpus of the boot-loader host's Intel-HEX fuzz target: the
first byte picks the device (even: PIC32MX470F512H, odd: PIC32MZ0512EFE064),
the rest is a hex file: good files over both flash regions, every record type,
comments and lower case, and the bad lines the reader refuses. Run from this
folder; libFuzzer runs grow the corpus further (see scripts/fuzz)."""

import os
import random

random.seed(20250412)
FOLDER = os.path.join("corpus", "hex")


def record(kind, address, data):
    body = bytes([len(data), address >> 8 & 0xFF, address & 0xFF, kind]) + bytes(data)
    check = -sum(body) & 0xFF
    return ":" + (body + bytes([check])).hex().upper() + "\r\n"


def linear(upper):
    return record(4, 0, [upper >> 8, upper & 0xFF])


def blocks(parts, per_line=16):
    text, upper = "", None
    for start, data in parts:
        for i in range(0, len(data), per_line):
            address = start + i
            if address >> 16 != upper:
                upper = address >> 16
                text += linear(upper)
            text += record(0, address & 0xFFFF, data[i:i + per_line])
    return text + ":00000001FF\r\n"


def noise(n):
    return [random.randrange(0, 255) for _ in range(n)]


SEEDS = {
    "mx_small": (0, blocks([(0x1D000000, noise(40))])),
    "mz_two_regions": (1, blocks([(0x1D000000, noise(64)), (0x1D07FFC0, noise(64)), (0x1FC00000, noise(32))])),
    "mx_boot_flash": (0, blocks([(0x1FC02FF0, noise(16))])),
    "mz_32_per_line": (1, blocks([(0x1D004000, noise(96))], 32)),
    "record_types": (1, linear(0x1D00) + record(0, 0x10, noise(8)) + record(10, 0, noise(8)) +
                     record(9, 0, [3, 2, 0, 2, 0]) + record(2, 0, [0x12, 0x34]) + record(0, 0x10, [1]) +
                     record(3, 0, [0, 0, 0, 0]) + record(5, 0, [0, 0, 0, 0]) + ":00000001FF\r\n"),
    "after_end_of_file": (0, ":00000001FF\r\n" + linear(0x1D00) + record(0, 0, noise(4))),
    "comments_lower_case": (1, "# comment\r\n; another\n" + blocks([(0x1D000100, noise(20))]).lower()),
    "crosses_64k": (1, linear(0x1D00) + record(0, 0xFFF8, noise(16)) + ":00000001FF\r\n"),
    "past_region_end": (0, linear(0x1D07) + record(0, 0xFFFC, noise(8)) + ":00000001FF\r\n"),
    "unknown_addresses": (1, linear(0) + "".join(record(0, i * 16, [i]) for i in range(8)) + ":00000001FF\r\n"),
    "unaligned": (1, linear(0x1D00) + record(0, 0x3FFE, noise(6)) + ":00000001FF\r\n"),
    "bad_checksum": (0, ":0400000001020304" + "00\r\n"),
    "bad_length": (0, ":0400000001020304F2FF\r\n"),
    "bad_character": (1, ":04000000010203G4F2\r\n"),
    "long_line": (1, ":60000000" + "0" * 192 + "A0\r\n"),
    "trailing_empty_line": (0, blocks([(0x1D000000, noise(8))]) + "\r\n"),
    "no_line_end": (1, linear(0x1D00) + record(0, 0, noise(4)).rstrip()),
    # Carriage returns end only a line's text: several before a line feed, and one alone inside a line.
    "carriage_returns": (0, blocks([(0x1D000000, list(range(40)))]).replace("\r\n", "\r\r\n") +
                         record(0, 0, [1, 2]).rstrip() + "\r" + record(0, 0x10, [3]).rstrip() + "\r\r\n"),
}

os.makedirs(FOLDER, exist_ok=True)
for name, (device, text) in SEEDS.items():
    with open(os.path.join(FOLDER, name), "wb") as f:
        f.write(bytes([device]) + text.encode("ascii"))
