#!/usr/bin/python3
"""A Bluetooth LE peripheral on a mock BlueZ: the Bluetooth LE adapter's peer without a radio.

Starts python-dbusmock's BlueZ template on the system bus that DBUS_SYSTEM_BUS_ADDRESS names
(or, without one, on a private bus of its own, whose address it prints as "bus ADDRESS": start
Korvel with DBUS_SYSTEM_BUS_ADDRESS set to it). It adds the adapter hci0 and one peripheral that
advertises and carries a battery service and the ring's API service with its API characteristic
(write with response, notify). Connecting to it resolves its services at once.

The peripheral is a Halo ring (simulated_ring.py): it answers the battery and device-information
requests written to it, and keeps every message written to it.

Then it takes commands on its standard input, one a line, each answered by "ok" once done (or by
its own lines):

  power on|off        switches the adapter's radio
  notify HEX          the API characteristic notifies these bytes
  stream R P Y [TAP]  the ring sends a data-stream record: roll, pitch and yaw in radians, and a
                      detected tap of that value when one is given
  button B A          the ring sends a button record: button B (0 A, 1 B, 2 C), action A
  mtu N               the link's ATT MTU becomes N
  drop                the link is lost
  fail-writes on|off  writes are refused from now on, or taken again
  writes              "write HEX" for each write so far, in order, then "end"
  frames              "frame HEX" for each message the ring was sent, decoded, in order, then "end"
  notifying           "notifying yes" or "notifying no"
  quit                ends it (so does the end of the input)
"""

import argparse
import os
import signal
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simulated_ring  # noqa: E402

MOCK = 'org.freedesktop.DBus.Mock'
ADAPTER = 'org.bluez.Adapter1'
DEVICE = 'org.bluez.Device1'
SERVICE = 'org.bluez.GattService1'
CHARACTERISTIC = 'org.bluez.GattCharacteristic1'
TEST = 'org.korvel.Test'

BATTERY_SERVICE = '0000180f-0000-1000-8000-00805f9b34fb'
API_SERVICE = '65e9296c-8dfb-11ea-bc55-0242ac130003'
API_CHARACTERISTIC = '65e92bb1-8dfb-11ea-bc55-0242ac130003'

# BlueZ connects, then reads the services: both are told at once here.
CONNECT = ("self.UpdateProperties('org.bluez.Device1', "
           "{'Connected': dbus.Boolean(True), 'ServicesResolved': dbus.Boolean(True)})")
DISCONNECT = ("self.UpdateProperties('org.bluez.Device1', "
              "{'Connected': dbus.Boolean(False), 'ServicesResolved': dbus.Boolean(False)})")
START_NOTIFY = "self.UpdateProperties('org.bluez.GattCharacteristic1', {'Notifying': dbus.Boolean(True)})"
STOP_NOTIFY = "self.UpdateProperties('org.bluez.GattCharacteristic1', {'Notifying': dbus.Boolean(False)})"
WRITE_VALUE = ("if self.props['org.korvel.Test']['FailWrites']:\n"
               "    raise dbus.exceptions.DBusException('refused', name='org.bluez.Error.Failed')\n"
               "import sys\n"
               f"sys.path.insert(0, {os.path.dirname(os.path.abspath(__file__))!r})\n"
               "import simulated_ring\n"
               "simulated_ring.written(self, bytes(args[0]))")


def start_private_bus():
    daemon = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--print-address=1'],
                              stdout=subprocess.PIPE, text=True)
    return daemon, daemon.stdout.readline().strip()


def wait_for_name(bus, name, timeout=20.0):
    end = time.monotonic() + timeout
    while not bus.name_has_owner(name):
        if time.monotonic() > end:
            raise RuntimeError(f'{name} did not appear on the bus')
        time.sleep(0.05)


def emit_added(bus, path, interface, properties):
    manager = dbus.Interface(bus.get_object('org.bluez', '/'), MOCK)
    manager.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesAdded', 'oa{sa{sv}}',
                       [dbus.ObjectPath(path), dbus.Dictionary({interface: dbus.Dictionary(properties, signature='sv')},
                                                               signature='sa{sv}')])


def add_object(bus, path, interface, properties, methods):
    root = dbus.Interface(bus.get_object('org.bluez', '/'), MOCK)
    root.AddObject(path, interface, dbus.Dictionary(properties, signature='sv'), methods)
    emit_added(bus, path, interface, properties)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--address', default='01:23:45:67:89:AB', help='the peripheral\'s Bluetooth address')
    parser.add_argument('--name', default='Halo 12', help='the name it advertises')
    parser.add_argument('--firmware', default='1.7.5', help='the firmware version the ring reports')
    parser.add_argument('--battery', type=float, default=87.0, help='the battery level it reports, in percent')
    options = parser.parse_args()

    # Ended by a signal, it still takes down the mock it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    daemon = None
    address = os.environ.get('DBUS_SYSTEM_BUS_ADDRESS')
    if not address:
        daemon, address = start_private_bus()
        os.environ['DBUS_SYSTEM_BUS_ADDRESS'] = address
        print('bus', address, flush=True)

    mock = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--system', '--template', 'bluez5'],
                            stdout=subprocess.DEVNULL)
    try:
        bus = dbus.bus.BusConnection(address)
        wait_for_name(bus, 'org.bluez')

        bluez = dbus.Interface(bus.get_object('org.bluez', '/'), 'org.bluez.Mock')
        adapter_path = bluez.AddAdapter('hci0', 'korvel-test')
        device_path = bluez.AddDevice('hci0', options.address, options.name)

        device = dbus.Interface(bus.get_object('org.bluez', device_path), MOCK)
        device.AddMethod(DEVICE, 'Connect', '', '', CONNECT)
        device.AddMethod(DEVICE, 'Disconnect', '', '', DISCONNECT)
        device.UpdateProperties(DEVICE, {'UUIDs': dbus.Array([BATTERY_SERVICE, API_SERVICE], signature='s')})

        battery_path = device_path + '/service000c'
        add_object(bus, battery_path, SERVICE,
                   {'UUID': BATTERY_SERVICE, 'Primary': dbus.Boolean(True), 'Device': dbus.ObjectPath(device_path),
                    'Includes': dbus.Array([], signature='o')}, [])

        service_path = device_path + '/service0010'
        add_object(bus, service_path, SERVICE,
                   {'UUID': API_SERVICE, 'Primary': dbus.Boolean(True), 'Device': dbus.ObjectPath(device_path),
                    'Includes': dbus.Array([], signature='o')}, [])

        characteristic_path = service_path + '/char0011'
        add_object(bus, characteristic_path, CHARACTERISTIC,
                   {'UUID': API_CHARACTERISTIC, 'Service': dbus.ObjectPath(service_path),
                    'Value': dbus.Array([], signature='y'), 'Notifying': dbus.Boolean(False),
                    'Flags': dbus.Array(['write', 'notify'], signature='s'), 'MTU': dbus.UInt16(23)},
                   [('StartNotify', '', '', START_NOTIFY), ('StopNotify', '', '', STOP_NOTIFY),
                    ('WriteValue', 'aya{sv}', '', WRITE_VALUE), ('ReadValue', 'a{sv}', 'ay',
                                                                 "ret = self.props['org.bluez.GattCharacteristic1']"
                                                                 "['Value']")])
        characteristic = dbus.Interface(bus.get_object('org.bluez', characteristic_path), MOCK)
        characteristic.AddProperty(TEST, 'FailWrites', dbus.Boolean(False))
        characteristic.AddProperty(TEST, 'Frames', dbus.Array([], signature='s'))
        characteristic.AddProperty(TEST, 'Battery', dbus.Double(options.battery))
        characteristic.AddProperty(TEST, 'Firmware', dbus.String(options.firmware))
        characteristic_properties = dbus.Interface(bus.get_object('org.bluez', characteristic_path),
                                                   'org.freedesktop.DBus.Properties')

        adapter = dbus.Interface(bus.get_object('org.bluez', adapter_path), MOCK)
        print('ready', flush=True)

        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            command, arguments = words[0], words[1:]

            if command == 'quit':
                break
            if command == 'power':
                adapter.UpdateProperties(ADAPTER, {'Powered': dbus.Boolean(arguments[0] == 'on')})
            elif command == 'notify':
                characteristic.UpdateProperties(CHARACTERISTIC, {
                    'Value': dbus.Array(bytes.fromhex(arguments[0]), signature='y')})
            elif command in ('stream', 'button'):
                if command == 'stream':
                    values = [float(a) for a in arguments]
                    ring_message = simulated_ring.data_stream(*values[:3], len(values) > 3, *values[3:4])
                else:
                    ring_message = simulated_ring.button(int(arguments[0]), int(arguments[1]))
                mtu = int(characteristic_properties.Get(CHARACTERISTIC, 'MTU'))
                for piece in simulated_ring.pieces({'MTU': mtu}, simulated_ring.cobs_encode(ring_message)):
                    characteristic.UpdateProperties(CHARACTERISTIC, {'Value': dbus.Array(piece, signature='y')})
            elif command == 'frames':
                for frame in characteristic_properties.Get(TEST, 'Frames'):
                    print('frame', frame, flush=True)
                print('end', flush=True)
                continue
            elif command == 'mtu':
                characteristic.UpdateProperties(CHARACTERISTIC, {'MTU': dbus.UInt16(int(arguments[0]))})
            elif command == 'drop':
                device.UpdateProperties(DEVICE, {'Connected': dbus.Boolean(False),
                                                 'ServicesResolved': dbus.Boolean(False)})
            elif command == 'fail-writes':
                characteristic_properties.Set(TEST, 'FailWrites', dbus.Boolean(arguments[0] == 'on'))
            elif command == 'writes':
                for _, args in characteristic.GetMethodCalls('WriteValue'):
                    print('write', bytes(args[0]).hex(), flush=True)
                print('end', flush=True)
                continue
            elif command == 'notifying':
                notifying = characteristic_properties.Get(CHARACTERISTIC, 'Notifying')
                print('notifying', 'yes' if notifying else 'no', flush=True)
                continue
            else:
                print('unknown command', command, flush=True)
                continue
            print('ok', flush=True)
    finally:
        mock.terminate()
        mock.wait()
        if daemon:
            daemon.terminate()
            daemon.wait()


if __name__ == '__main__':
    main()
