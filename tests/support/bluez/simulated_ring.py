"""The ring's side of its API, for the peripheral on the mock BlueZ (ble_peripheral.py).

Messages are a 4-byte header (type, id, little-endian payload size) and a payload, each framed
with Consistent Overhead Byte Stuffing and ended by a 0x00, in both directions. The ring answers
a battery request (id 2) with a 12-byte battery record and a device-information request (id 3)
with a 35-byte record starting with the firmware version; it keeps every message the host sent
(Set Forwards, id 7, and LED displays, id 8, among them) in the characteristic's test property
"Frames", as hexadecimal text.

written() runs inside the mock, as the API characteristic's WriteValue; the rest also serves the
peripheral's own commands.
"""

import struct

import dbus

CHARACTERISTIC = 'org.bluez.GattCharacteristic1'
TEST = 'org.korvel.Test'

DATA_STREAM, BATTERY, DEVICE_INFORMATION, BUTTON = 1, 2, 3, 4


def cobs_encode(message):
    """Groups of a code byte and up to 254 non-zero bytes; a 0x00 or a full group closes one."""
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
    return bytes(out) + b'\0'


def cobs_decode(frame):
    out = bytearray()
    i = 0
    while i < len(frame):
        code = frame[i]
        i += 1
        out += frame[i:i + code - 1]
        i += code - 1
        if i < len(frame) and code != 0xff:
            out.append(0)
    return bytes(out)


def message(message_id, payload):
    return struct.pack('<BBH', 2, message_id, len(payload)) + payload


def data_stream(roll, pitch, yaw, tapped=False, tap=0.0):
    record = bytearray(105)
    struct.pack_into('<fff', record, 68, roll, pitch, yaw)
    record[92] = 1 if tapped else 0
    struct.pack_into('<f', record, 93, tap)
    return message(DATA_STREAM, bytes(record))


def button(index, action):
    return message(BUTTON, bytes([index, action, 0, 0, 0, 0, 0, 0]))


def pieces(characteristic_props, frame):
    """The frame cut to the link's payload size: the characteristic's MTU less 3."""
    size = max(1, int(characteristic_props.get('MTU', 23)) - 3)
    return [frame[i:i + size] for i in range(0, len(frame), size)]


def notify(mock, payload_message):
    """Notifies a message from inside the mock's characteristic object."""
    for piece in pieces(mock.props[CHARACTERISTIC], cobs_encode(payload_message)):
        mock.UpdateProperties(CHARACTERISTIC, {'Value': dbus.Array(piece, signature='y')})


def answer(mock, request):
    test = mock.props[TEST]
    if request[1] == BATTERY:
        record = bytearray(12)
        struct.pack_into('<f', record, 4, float(test['Battery']))
        notify(mock, message(BATTERY, bytes(record)))
    elif request[1] == DEVICE_INFORMATION:
        record = bytearray(35)
        record[0:3] = bytes(int(part) for part in str(test['Firmware']).split('.'))
        notify(mock, message(DEVICE_INFORMATION, bytes(record)))


def written(mock, data):
    """One write to the API characteristic: the frames it completes are kept and answered."""
    pending = getattr(mock, 'ring_pending', b'') + data
    while b'\0' in pending:
        frame, pending = pending.split(b'\0', 1)
        decoded = cobs_decode(frame)
        if not decoded:
            continue
        mock.props[TEST]['Frames'].append(dbus.String(decoded.hex()))
        if len(decoded) >= 4:
            answer(mock, decoded)
    mock.ring_pending = pending
