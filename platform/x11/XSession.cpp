#include "platform/x11/XSession.h"

#include "platform/SysUtils.h"

#include <QScopeGuard>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

using namespace Qt::Literals::StringLiterals;

QString sDisplayNameF()
{
    const QString s = qEnvironmentVariable("DISPLAY");
    return s.isEmpty() ? u"(DISPLAY not set)"_s : s;
}

TXSession::TXSession(const QString& sPurpose)
{
    xDisplay_ = XOpenDisplay(nullptr);
    if (xDisplay_ == nullptr)
        throw Exception(u"Cannot open the X display %1 %2"_s.arg(sDisplayNameF(), sPurpose));
    // The members hold what is open so far; the destructor does not run for a throwing
    // constructor.
    auto CloseAll = qScopeGuard([this] { CloseP(); });
    xXcb_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(xXcb_) != 0)
        throw Exception(u"Cannot open the X display %1 for reading the keymap"_s.arg(sDisplayNameF()));
    if (!xkb_x11_setup_xkb_extension(xXcb_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &iXkbEventBase_, nullptr))
        throw Exception(u"The X server %1 has no usable XKB extension"_s.arg(sDisplayNameF()));
    iCoreKeyboard_ = xkb_x11_get_core_keyboard_device_id(xXcb_);
    if (iCoreKeyboard_ < 0)
        throw Exception(u"The X server %1 reports no core keyboard"_s.arg(sDisplayNameF()));
    // The server's keymap is complete: no include path and no environment are needed.
    xContext_ = xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (xContext_ == nullptr)
        throw Exception(u"Cannot create an xkbcommon context for the X server %1"_s.arg(sDisplayNameF()));
    CloseAll.dismiss();
}

TXSession::~TXSession()
{
    CloseP();
}

void TXSession::CloseP()
{
    if (xContext_ != nullptr)
        xkb_context_unref(xContext_);
    if (xXcb_ != nullptr)
        xcb_disconnect(xXcb_);
    if (xDisplay_ != nullptr)
        XCloseDisplay(xDisplay_);
    xContext_ = nullptr;
    xXcb_ = nullptr;
    xDisplay_ = nullptr;
}

std::shared_ptr<xkb_keymap> TXSession::xReadKeymapF() const
{
    xkb_keymap* xKeymap = xkb_x11_keymap_new_from_device(xContext_, xXcb_, iCoreKeyboard_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (xKeymap == nullptr)
        throw Exception(u"Cannot read the keymap of the X server %1"_s.arg(sDisplayNameF()));
    return {xKeymap, &xkb_keymap_unref};
}
