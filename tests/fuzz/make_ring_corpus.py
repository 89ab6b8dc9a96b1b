#!/usr/bin/env python3
"""Writes the seed corpus of the ring link's fuzz target: the first byte of
each input chooses the size of the notifications the rest is cut into (1 to
64 bytes). Seeds are the ring's messages framed as it frames them (data
stream, battery, device information, button), several frames at once, frames
with groups of code 255, truncated and empty frames, overlong runs without a
delimiter and random bytes. Run from this folder; libFuzzer runs grow the
corpus further (see scripts/fuzz)."""

import os
import random
import struct

random.seed(20260101)
FOLDER = os.path.join("corpus", "ring")


def cobs(message):
    out = bytearray([0])
    code_at = 0
    for byte in message:
        if byte:
            out.append(byte)
        if byte == 0 or len(out) - code_at == 255:
            out[code_at] = len(out) - code_at
            code_at = len(out)
            out.append(0)
    out[code_at] = len(out) - code_at
    return bytes(out) + b"\0"


def message(message_id, payload):
    return struct.pack("<BBH", 2, message_id, len(payload)) + payload


def data_stream(roll, pitch, yaw, tapped, tap):
    record = bytearray(105)
    struct.pack_into("<fff", record, 68, roll, pitch, yaw)
    record[92] = 1 if tapped else 0
    struct.pack_into("<f", record, 93, tap)
    return message(1, bytes(record))


def write(name, piece, data):
    os.makedirs(FOLDER, exist_ok=True)
    with open(os.path.join(FOLDER, name), "wb") as f:
        f.write(bytes([piece - 1]) + data)


stream = cobs(data_stream(0.5, -1.0, 3.0, True, 1.7))
battery = cobs(message(2, bytes(4) + struct.pack("<f", 87.0) + bytes([1, 0, 0, 0])))
info = cobs(message(3, bytes([1, 7, 5]) + bytes(32)))
button = cobs(message(4, bytes([1, 2, 0, 0, 0, 0, 0, 0])))

write("data_stream_in_20", 20, stream)
write("data_stream_in_1", 1, stream)
write("battery_info_button_in_64", 64, battery + info + button)
write("request_split", 3, bytes.fromhex("030102010100"))
write("empty_frames", 5, b"\0\0\0" + cobs(b""))
write("short_records", 20, cobs(message(1, bytes(104))) + cobs(message(4, bytes(7))) + cobs(b"\x02\x01"))
write("long_run_code_255", 64, cobs(bytes(range(1, 256)) * 2))
write("truncated_group", 7, bytes([0x40, 1, 2, 3, 0]) + button)
write("no_delimiter_overflow", 64, bytes([0x11] * 600) + button)
write("fill_then_frame", 32, bytes([0x22] * 500) + b"\0" + stream)

for i in range(6):
    data = bytes(random.randrange(256) for _ in range(random.randrange(1, 700)))
    write("random_%d" % i, random.randrange(1, 65), data)
