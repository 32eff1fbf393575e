#!/usr/bin/python3
# A desktop's side of the GlobalShortcuts portal for the tests: the real xdg-desktop-portal
# frontend routes org.freedesktop.portal.GlobalShortcuts to this backend
# (org.freedesktop.impl.portal.GlobalShortcuts) through a .portal file. It records every call,
# grants the preferred trigger of each shortcut (or the text of --grant), and lets the test
# press a shortcut (Activated) or change its trigger (ShortcutsChanged) through a control
# interface of its own.
#
#   global_shortcuts_backend.py [--name BUS_NAME] [--grant TEXT] [--bind-response N]
#
# Control interface com.velmora.TessaroTest.GlobalShortcuts at /com/velmora/TessaroTest:
#   Calls() -> s              every call so far, as JSON lines (method, session, options, shortcuts)
#   Activate(s id) -> b       Activated and Deactivated of the shortcut in the newest open session;
#                             false when no open session has bound it
#   ChangeTrigger(s id, s t)  ShortcutsChanged with trigger_description t
#   Hold(b on)                on: the answers to CreateSession and BindShortcuts are kept back
#                             (the client's request stays pending); off: the kept ones go out, in
#                             order, and later ones at once
#   Held() -> u               answers kept back now
# "READY <bus name>" on standard output once the names are owned.
#
# Needs Debian's python3-dbus and python3-gi (run it with /usr/bin/python3).

import argparse
import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

sys.dont_write_bytecode = True  # no compiled files in the source tree
from held_answers import HeldAnswers  # noqa: E402  (beside this script)

IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
IMPL_SESSION = "org.freedesktop.impl.portal.Session"
CONTROL = "com.velmora.TessaroTest.GlobalShortcuts"
PORTAL_PATH = "/org/freedesktop/portal/desktop"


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
    if isinstance(value, dbus.Double):
        return float(value)
    return value


class Session(dbus.service.Object):
    """The backend's session object; the frontend closes it through Close."""

    def __init__(self, backend, path):
        super().__init__(backend.bus_conn, path)
        self.backend = backend
        self.path = path
        self.shortcuts = []  # [(id, {description, trigger_description})]
        self.closed = False

    @dbus.service.method(IMPL_SESSION, in_signature="", out_signature="")
    def Close(self):
        self.closed = True
        self.backend.record({"method": "Close", "session": self.path})
        self.remove_from_connection()

    @dbus.service.signal(IMPL_SESSION, signature="")
    def Closed(self):
        pass


class Backend(dbus.service.Object, HeldAnswers):
    def __init__(self, bus_conn, grant, bind_response):
        super().__init__(bus_conn, PORTAL_PATH)
        self.bus_conn = bus_conn
        self.grant = grant
        self.bind_response = bind_response
        self.calls = []
        self.sessions = {}
        HeldAnswers.__init__(self)

    def record(self, entry):
        self.calls.append(entry)
        print("call " + json.dumps(entry), flush=True)

    def granted(self, shortcuts):
        out = []
        for shortcut_id, values in shortcuts:
            trigger = self.grant if self.grant is not None else str(values.get("preferred_trigger", ""))
            out.append((str(shortcut_id), {"description": str(values.get("description", "")),
                                           "trigger_description": trigger}))
        return out

    @staticmethod
    def as_dbus(shortcuts):
        return dbus.Array([dbus.Struct((sid, dbus.Dictionary(values, signature="sv")), signature="sa{sv}")
                           for sid, values in shortcuts], signature="(sa{sv})")

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}", async_callbacks=("reply", "error"))
    def CreateSession(self, handle, session_handle, app_id, options, reply=None, error=None):
        self.record({"method": "CreateSession", "session": str(session_handle), "app_id": str(app_id),
                     "options": plain(options)})
        self.sessions[str(session_handle)] = Session(self, str(session_handle))
        self.answer(reply, 0, {})

    @dbus.service.method(IMPL, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}",
                         async_callbacks=("reply", "error"))
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options, reply=None, error=None):
        self.record({"method": "BindShortcuts", "session": str(session_handle), "shortcuts": plain(shortcuts),
                     "parent_window": str(parent_window), "options": plain(options)})
        if self.bind_response != 0:
            self.answer(reply, self.bind_response, {})
            return
        session = self.sessions.get(str(session_handle))
        bound = self.granted(shortcuts)
        if session is not None:
            session.shortcuts = bound
        self.answer(reply, 0, {"shortcuts": self.as_dbus(bound)})

    @dbus.service.method(IMPL, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        self.record({"method": "ListShortcuts", "session": str(session_handle)})
        session = self.sessions.get(str(session_handle))
        bound = session.shortcuts if session is not None else []
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": self.as_dbus(bound)}, signature="sv")

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass

    def open_session_with(self, shortcut_id):
        for session in reversed(list(self.sessions.values())):
            if not session.closed and any(sid == shortcut_id for sid, _ in session.shortcuts):
                return session
        return None


class Control(dbus.service.Object):
    def __init__(self, bus_conn, backend):
        super().__init__(bus_conn, "/com/velmora/TessaroTest")
        self.backend = backend

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Calls(self):
        return "\n".join(json.dumps(c) for c in self.backend.calls)

    @dbus.service.method(CONTROL, in_signature="s", out_signature="b")
    def Activate(self, shortcut_id):
        session = self.backend.open_session_with(str(shortcut_id))
        if session is None:
            return False
        stamp = dbus.UInt64(int(time.monotonic() * 1000))
        empty = dbus.Dictionary({}, signature="sv")
        self.backend.Activated(dbus.ObjectPath(session.path), shortcut_id, stamp, empty)
        self.backend.Deactivated(dbus.ObjectPath(session.path), shortcut_id, stamp, empty)
        return True

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def Hold(self, on):
        self.backend.set_hold(bool(on))

    @dbus.service.method(CONTROL, in_signature="", out_signature="u")
    def Held(self):
        return dbus.UInt32(len(self.backend.held))

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="b")
    def ChangeTrigger(self, shortcut_id, trigger):
        session = self.backend.open_session_with(str(shortcut_id))
        if session is None:
            return False
        session.shortcuts = [(sid, dict(values, trigger_description=str(trigger)) if sid == shortcut_id else values)
                             for sid, values in session.shortcuts]
        self.backend.ShortcutsChanged(dbus.ObjectPath(session.path), Backend.as_dbus(session.shortcuts))
        return True


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--name", default="org.freedesktop.impl.portal.desktop.tessarotest")
    parser.add_argument("--grant", default=None, help="trigger_description of every bound shortcut")
    parser.add_argument("--bind-response", type=int, default=0, help="response code of BindShortcuts")
    args = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    backend = Backend(bus, args.grant, args.bind_response)
    Control(bus, backend)
    name = dbus.service.BusName(args.name, bus, do_not_queue=True)
    print("READY " + name.get_name(), flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
