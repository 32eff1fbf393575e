"""python3-dbusmock template of systemd-localed (org.freedesktop.locale1) for the portal tests.

mutter takes its keyboard layout from locale1 on the system bus when nothing else sets one;
with-portal.sh runs this template on a private system bus with the layout of
$TESSARO_TEST_LAYOUT, passed as the parameter "X11Layout" (and optionally "X11Variant").
SetX11Keyboard changes the properties and announces the change, as localed does.
"""

import dbus

BUS_NAME = 'org.freedesktop.locale1'
MAIN_OBJ = '/org/freedesktop/locale1'
MAIN_IFACE = 'org.freedesktop.locale1'
SYSTEM_BUS = True


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'Locale': dbus.Array(['LANG=C.UTF-8'], signature='s'),
        'VConsoleKeymap': parameters.get('X11Layout', 'us'),
        'VConsoleKeymapToggle': '',
        'X11Layout': parameters.get('X11Layout', 'us'),
        'X11Model': parameters.get('X11Model', 'pc105'),
        'X11Variant': parameters.get('X11Variant', ''),
        'X11Options': parameters.get('X11Options', ''),
    }, signature='sv'))
    mock.AddMethods(MAIN_IFACE, [
        ('SetLocale', 'asb', '', ''),
        ('SetVConsoleKeyboard', 'ssbb', '', ''),
        ('SetX11Keyboard', 'ssssbb', '',
         'self.Set("org.freedesktop.locale1", "X11Layout", args[0]); '
         'self.Set("org.freedesktop.locale1", "X11Model", args[1]); '
         'self.Set("org.freedesktop.locale1", "X11Variant", args[2]); '
         'self.Set("org.freedesktop.locale1", "X11Options", args[3])'),
    ])
