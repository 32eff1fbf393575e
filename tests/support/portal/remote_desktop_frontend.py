#!/usr/bin/python3
# The client's side of org.freedesktop.portal.RemoteDesktop as a newer desktop portal offers it
# (interface version 2, xdg-desktop-portal 1.17 and later: persist_mode and restore tokens),
# for the tests of the program's part of that exchange. The frontend of this machine's Debian
# (1.16) speaks version 1 only, so the version-2 road cannot be run against the real one here.
# Every request is answered at once and approved; every approved Start hands out a new restore
# token ("token-1", "token-2", ...), as the portal does (a token is good for one session).
#
#   remote_desktop_frontend.py [--version N]
#
# Prints "READY" once it owns org.freedesktop.portal.Desktop, then one JSON line per call
# (method, options) on standard output. Needs Debian's python3-dbus and python3-gi.

import argparse
import json
import sys

import dbus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.RemoteDesktop"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"


def plain(value):
    """A D-Bus value as plain JSON-able Python data."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    return value


class Frontend(dbus.service.Object):
    def __init__(self, bus, version):
        super().__init__(bus, PATH)
        self.bus = bus
        self.version = version
        self.tokens = 0

    def record(self, method, options):
        print(json.dumps({"method": method, "options": plain(options)}), flush=True)

    def respond(self, sender, options, results):
        """The request path of the portal's convention, answered once the call has returned."""
        token = str(options.get("handle_token", "t"))
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)

        def send():
            signal = dbus.lowlevel.SignalMessage(path, REQUEST, "Response")
            signal.append(dbus.UInt32(0), dbus.Dictionary(results, signature="sv"), signature="ua{sv}")
            self.bus.send_message(signal)
            return False

        GLib.idle_add(send)
        return dbus.ObjectPath(path)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != IFACE:
            raise dbus.exceptions.DBusException("no such interface", name="org.freedesktop.DBus.Error.UnknownInterface")
        return {"version": dbus.UInt32(self.version), "AvailableDeviceTypes": dbus.UInt32(7)}

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.record("CreateSession", options)
        session = "/org/freedesktop/portal/desktop/session/%s/%s" % (
            sender[1:].replace(".", "_"), options.get("session_handle_token", "s"))
        return self.respond(sender, options, {"session_handle": dbus.String(session)})

    @dbus.service.method(IFACE, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender=None):
        self.record("SelectDevices", options)
        return self.respond(sender, options, {})

    @dbus.service.method(IFACE, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent, options, sender=None):
        self.record("Start", options)
        results = {"devices": dbus.UInt32(1)}
        if self.version >= 2:
            self.tokens += 1
            results["restore_token"] = dbus.String("token-%d" % self.tokens)
        return self.respond(sender, options, results)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", type=int, default=2)
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    frontend = Frontend(bus, args.version)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("READY", flush=True)
    GLib.MainLoop().run()
    del frontend, name


if __name__ == "__main__":
    sys.exit(main())
