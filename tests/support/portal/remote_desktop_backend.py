#!/usr/bin/python3
"""Test backend of the desktop portal's remote desktop, for Tessaro's portal tests.

The real xdg-desktop-portal frontend routes org.freedesktop.portal.RemoteDesktop to this
backend (org.freedesktop.impl.portal.RemoteDesktop); an approved session becomes a session of
mutter's own org.gnome.Mutter.RemoteDesktop, and the keyboard events of the portal session go
there unchanged (evdev codes), so they reach the focused Wayland client as keys of the
compositor's layout.

The user's answer to the approval dialog comes from $TESSARO_PORTAL_APPROVE (default "yes")
and can be changed while running through the control interface org.tessaro.PortalTest at
/org/tessaro/PortalTest on the backend's bus name:
  SetApproval(s answer)        the answer to the next Start: "yes" (response 0), "no" (the user
                               cancelled, response 1), "other" (the dialog ended otherwise, 2)
  SetGrantedDevices(u types)   the devices an approval grants (default: those asked for); 0 is
                               an approval in which the user took the keyboard away
  CloseSessions()              ends every session as the desktop would (the client gets Closed)
  Hold(b on)                   on: the answers to CreateSession, SelectDevices and Start are kept
                               back (the client's request stays pending); off: the kept ones go
                               out, in order, and later ones at once
  Stats() -> a{sv}             counts: created (sessions), starts (asked), refused (starts not
                               approved), active (sessions), keys (key events forwarded),
                               keys_done (of those, the ones mutter has answered), held (answers
                               kept back now)
A mutter session ends when this process leaves the bus (mutter drops the sessions of a client
that disconnects), so killing the backend ends the typing for real. The sessions of a frontend
that leaves the bus are ended as well: its clients cannot close them any more, and a key it left
pressed would stay down (and repeat) in mutter for as long as the session lives.

Run by Debian's /usr/bin/python3 (python3-dbus, python3-gi):
  remote_desktop_backend.py [--name BUS_NAME]   (default org.freedesktop.impl.portal.desktop.tessarotest)
Prints "ready" when the name is taken.
"""

import argparse
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

sys.dont_write_bytecode = True  # no compiled files in the source tree
from held_answers import HeldAnswers  # noqa: E402  (beside this script)

IMPL_IFACE = 'org.freedesktop.impl.portal.RemoteDesktop'
SESSION_IFACE = 'org.freedesktop.impl.portal.Session'
REQUEST_IFACE = 'org.freedesktop.impl.portal.Request'
CONTROL_IFACE = 'org.tessaro.PortalTest'
MUTTER_NAME = 'org.gnome.Mutter.RemoteDesktop'
MUTTER_PATH = '/org/gnome/Mutter/RemoteDesktop'
MUTTER_SESSION_IFACE = 'org.gnome.Mutter.RemoteDesktop.Session'
DEVICE_KEYBOARD = 1
RESPONSE_SUCCESS = 0
RESPONSE_CANCELLED = 1
RESPONSE_OTHER = 2
ANSWERS = {'yes': RESPONSE_SUCCESS, 'no': RESPONSE_CANCELLED, 'other': RESPONSE_OTHER}


def log(text):
    print('remote_desktop_backend: ' + text, file=sys.stderr, flush=True)


class Session(dbus.service.Object):
    """One portal session (impl side) and, once started, its mutter session."""

    def __init__(self, backend, path):
        super().__init__(backend.bus, path)
        self.backend = backend
        self.path = path
        self.devices = 0
        self.mutter = None  # proxy of the mutter session once started
        self.frontend = None  # unique name of the frontend that asked for the session
        self.closed = False

    def start_mutter(self):
        bus = self.backend.bus
        rd = bus.get_object(MUTTER_NAME, MUTTER_PATH)
        mutter_path = rd.CreateSession(dbus_interface='org.gnome.Mutter.RemoteDesktop')
        self.mutter = dbus.Interface(bus.get_object(MUTTER_NAME, mutter_path), MUTTER_SESSION_IFACE)
        self.mutter.connect_to_signal('Closed', self.on_mutter_closed)
        self.mutter.Start()

    def on_mutter_closed(self):
        log('mutter ended the session ' + self.path)
        self.mutter = None
        self.end(emit=True)

    def end(self, emit):
        if self.closed:
            return
        self.closed = True
        if self.mutter is not None:
            try:
                self.mutter.Stop()
            except dbus.DBusException as error:
                log('stopping the mutter session: ' + str(error))
            self.mutter = None
        self.backend.sessions.pop(self.path, None)
        if emit:
            self.Closed()
        self.remove_from_connection()

    @dbus.service.method(SESSION_IFACE, in_signature='', out_signature='')
    def Close(self):
        self.end(emit=False)

    @dbus.service.signal(SESSION_IFACE, signature='')
    def Closed(self):
        pass


class Backend(dbus.service.Object, HeldAnswers):
    def __init__(self, bus, approve):
        super().__init__(bus, '/org/freedesktop/portal/desktop')
        self.bus = bus
        self.approve = approve
        self.granted = None  # None: what the client asked for
        self.sessions = {}
        self.counts = {'created': 0, 'starts': 0, 'refused': 0, 'keys': 0, 'keys_done': 0}
        self.frontends = set()  # unique names of the frontends whose sessions are watched
        HeldAnswers.__init__(self)

    # org.freedesktop.impl.portal.RemoteDesktop

    @dbus.service.method(IMPL_IFACE, in_signature='oosa{sv}', out_signature='ua{sv}', sender_keyword='sender',
                         async_callbacks=('reply', 'error'))
    def CreateSession(self, handle, session_handle, app_id, options, sender=None, reply=None, error=None):
        self.counts['created'] += 1
        session = Session(self, str(session_handle))
        session.frontend = sender
        self.sessions[str(session_handle)] = session
        if sender not in self.frontends:
            self.frontends.add(sender)
            self.bus.watch_name_owner(sender, lambda owner, name=sender: self.on_frontend_owner(name, owner))
        self.answer(reply, RESPONSE_SUCCESS, {})

    def on_frontend_owner(self, name, owner):
        if owner:
            return
        for session in [s for s in self.sessions.values() if s.frontend == name]:
            log('the frontend left; ending ' + session.path)
            session.end(emit=False)

    def key_done(self):
        self.counts['keys_done'] += 1

    @dbus.service.method(IMPL_IFACE, in_signature='oosa{sv}', out_signature='ua{sv}',
                         async_callbacks=('reply', 'error'))
    def SelectDevices(self, handle, session_handle, app_id, options, reply=None, error=None):
        session = self.sessions.get(str(session_handle))
        if session is None:
            self.answer(reply, RESPONSE_OTHER, {})
            return
        session.devices = int(options.get('types', DEVICE_KEYBOARD))
        self.answer(reply, RESPONSE_SUCCESS, {})

    @dbus.service.method(IMPL_IFACE, in_signature='oossa{sv}', out_signature='ua{sv}',
                         async_callbacks=('reply', 'error'))
    def Start(self, handle, session_handle, app_id, parent_window, options, reply=None, error=None):
        self.answer(reply, *self.start(session_handle))

    def start(self, session_handle):
        """The answer to Start: the response and its results."""
        self.counts['starts'] += 1
        session = self.sessions.get(str(session_handle))
        if session is None:
            return RESPONSE_OTHER, {}
        if self.approve != 'yes':
            self.counts['refused'] += 1
            log('the session %s was not approved (%s)' % (session_handle, self.approve))
            return ANSWERS[self.approve], {}
        try:
            session.start_mutter()
        except dbus.DBusException as error:
            log('mutter refused the session: ' + str(error))
            return RESPONSE_OTHER, {}
        devices = session.devices if self.granted is None else self.granted
        return RESPONSE_SUCCESS, {'devices': dbus.UInt32(devices)}

    @dbus.service.method(IMPL_IFACE, in_signature='oa{sv}iu', out_signature='')
    def NotifyKeyboardKeycode(self, session_handle, options, keycode, state):
        session = self.sessions.get(str(session_handle))
        if session is None or session.mutter is None:
            raise dbus.DBusException('no started session ' + str(session_handle),
                                     name='org.freedesktop.portal.Error.Failed')
        self.counts['keys'] += 1
        # Asynchronous, in order: the portal frontend does not wait for this backend either.
        session.mutter.NotifyKeyboardKeycode(dbus.UInt32(keycode), dbus.Boolean(state != 0),
                                             reply_handler=self.key_done,
                                             error_handler=lambda e: log('key not taken: ' + str(e)))

    @dbus.service.method(IMPL_IFACE, in_signature='oa{sv}iu', out_signature='')
    def NotifyKeyboardKeysym(self, session_handle, options, keysym, state):
        session = self.sessions.get(str(session_handle))
        if session is None or session.mutter is None:
            raise dbus.DBusException('no started session ' + str(session_handle),
                                     name='org.freedesktop.portal.Error.Failed')
        self.counts['keys'] += 1
        session.mutter.NotifyKeyboardKeysym(dbus.UInt32(keysym), dbus.Boolean(state != 0),
                                            reply_handler=self.key_done,
                                            error_handler=lambda e: log('key not taken: ' + str(e)))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v')
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}')
    def GetAll(self, interface):
        if interface != IMPL_IFACE:
            return dbus.Dictionary({}, signature='sv')
        return dbus.Dictionary({'AvailableDeviceTypes': dbus.UInt32(DEVICE_KEYBOARD),
                                'version': dbus.UInt32(1)}, signature='sv')


class Control(dbus.service.Object):
    def __init__(self, bus, backend):
        super().__init__(bus, '/org/tessaro/PortalTest')
        self.backend = backend

    @dbus.service.method(CONTROL_IFACE, in_signature='s', out_signature='')
    def SetApproval(self, answer):
        if answer not in ANSWERS:
            raise dbus.DBusException('answer must be yes, no or other', name='org.freedesktop.DBus.Error.InvalidArgs')
        self.backend.approve = str(answer)

    @dbus.service.method(CONTROL_IFACE, in_signature='u', out_signature='')
    def SetGrantedDevices(self, types):
        self.backend.granted = int(types)

    @dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='')
    def CloseSessions(self):
        for session in list(self.backend.sessions.values()):
            session.end(emit=True)

    @dbus.service.method(CONTROL_IFACE, in_signature='b', out_signature='')
    def Hold(self, on):
        self.backend.set_hold(bool(on))

    @dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='a{sv}')
    def Stats(self):
        stats = {key: dbus.UInt32(value) for key, value in self.backend.counts.items()}
        stats['active'] = dbus.UInt32(sum(1 for s in self.backend.sessions.values() if s.mutter is not None))
        stats['held'] = dbus.UInt32(len(self.backend.held))
        return dbus.Dictionary(stats, signature='sv')


def main():
    parser = argparse.ArgumentParser(description='Remote-desktop backend of the portal tests')
    parser.add_argument('--name', default='org.freedesktop.impl.portal.desktop.tessarotest',
                        help='the bus name to take')
    bus_name = parser.parse_args().name
    approve = os.environ.get('TESSARO_PORTAL_APPROVE', 'yes')
    if approve not in ANSWERS:
        log('TESSARO_PORTAL_APPROVE must be yes, no or other, not ' + approve)
        return 2
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    backend = Backend(bus, approve)
    control = Control(bus, backend)
    name = dbus.service.BusName(bus_name, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    bus.add_signal_receiver(loop.quit, signal_name='Disconnected', dbus_interface='org.freedesktop.DBus.Local',
                            path='/org/freedesktop/DBus/Local')
    print('ready', flush=True)
    loop.run()
    del name, control
    return 0


if __name__ == '__main__':
    sys.exit(main())
