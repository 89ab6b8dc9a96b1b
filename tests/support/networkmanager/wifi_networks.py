#!/usr/bin/python3
"""Wi-Fi networks on a mock NetworkManager: the Wi-Fi analyser's peer without a radio.

Starts python-dbusmock's NetworkManager template on the system bus that DBUS_SYSTEM_BUS_ADDRESS
names (or, without one, on a private bus of its own, whose address it prints as "bus ADDRESS":
start Korvel with DBUS_SYSTEM_BUS_ADDRESS set to it). It adds one Wi-Fi device, wlan0, with no
access point, and prints "ready".

Then it takes commands on its standard input, one a line, each answered by "ok" once done:

  ap SSID FREQUENCY STRENGTH   wlan0 hears a network: its name (no blanks), its frequency in MHz
                               and its strength in percent, as NetworkManager reports them
  quit                         ends it (so does the end of the input)
"""

import os
import signal
import subprocess
import sys
import time

import dbus

MANAGER = '/org/freedesktop/NetworkManager'
NAME = 'org.freedesktop.NetworkManager'
MOCK = 'org.freedesktop.DBus.Mock'


def wait_for_name(bus, name, timeout=20.0):
    end = time.monotonic() + timeout
    while not bus.name_has_owner(name):
        if time.monotonic() > end:
            raise RuntimeError(f'{name} did not appear on the bus')
        time.sleep(0.05)


def main():
    # Ended by a signal, it still takes down the mock it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    daemon = None
    address = os.environ.get('DBUS_SYSTEM_BUS_ADDRESS')
    if not address:
        daemon = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--print-address=1'],
                                  stdout=subprocess.PIPE, text=True)
        address = daemon.stdout.readline().strip()
        os.environ['DBUS_SYSTEM_BUS_ADDRESS'] = address
        print('bus', address, flush=True)

    mock = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--system', '--template', 'networkmanager'],
                            stdout=subprocess.DEVNULL)
    try:
        bus = dbus.bus.BusConnection(address)
        wait_for_name(bus, NAME)
        manager = dbus.Interface(bus.get_object(NAME, MANAGER), MOCK)
        device = manager.AddWiFiDevice('wlan0', 'wlan0', dbus.UInt32(100))
        print('ready', flush=True)

        count = 0
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            if words[0] == 'quit':
                break
            if words[0] == 'ap' and len(words) == 4:
                count += 1
                manager.AddAccessPoint(device, f'ap{count}', words[1], f'00:11:22:33:44:{count:02x}',
                                       dbus.UInt32(2), dbus.UInt32(int(words[2])), dbus.UInt32(54000),
                                       dbus.Byte(int(words[3])), dbus.UInt32(0))
            else:
                print('unknown', line.strip(), flush=True)
                continue
            print('ok', flush=True)
    finally:
        mock.terminate()
        mock.wait()
        if daemon is not None:
            daemon.terminate()
            daemon.wait()


if __name__ == '__main__':
    main()
