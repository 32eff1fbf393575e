#include "platform/x11/XTyping.h"

#include "platform/SysUtils.h"
#include "platform/x11/XRawKeys.h"

#include <QScopeGuard>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr unsigned iXKeycodeOffset = 8;

// Catches X errors of the requests made while it lives: Xlib's default handler would end
// the program. The handler is process-wide, so only one guard may be active at a time.
class TScopedXErrorHandler
{
public:
    explicit TScopedXErrorHandler(Display* xDisplay) : xDisplay_(xDisplay)
    {
        XSync(xDisplay_, False);
        iError = 0;
        xPrevious_ = XSetErrorHandler(&HandlerF);
    }
    ~TScopedXErrorHandler() { XSetErrorHandler(xPrevious_); }
    TScopedXErrorHandler(const TScopedXErrorHandler&) = delete;
    TScopedXErrorHandler& operator=(const TScopedXErrorHandler&) = delete;

    // Waits until the server has handled every request and returns the first error's text.
    QString sErrorAfterSyncF()
    {
        XSync(xDisplay_, False);
        if (iError == 0)
            return {};
        std::array<char, 256> Text{};
        XGetErrorText(xDisplay_, iError, Text.data(), static_cast<int>(Text.size()));
        return QString::fromLocal8Bit(Text.data());
    }

private:
    static int HandlerF(Display*, XErrorEvent* xEvent)
    {
        if (iError == 0)
            iError = xEvent->error_code;
        return 0;
    }

    static inline int iError = 0;
    Display* xDisplay_;
    XErrorHandler xPrevious_ = nullptr;
};

QString sDisplayNameF()
{
    const QString s = qEnvironmentVariable("DISPLAY");
    return s.isEmpty() ? u"(DISPLAY not set)"_s : s;
}

} // namespace

TXTypingInjector::TXTypingInjector() = default;

TXTypingInjector::~TXTypingInjector()
{
    if (xContext_ != nullptr)
        xkb_context_unref(xContext_);
    if (xXcb_ != nullptr)
        xcb_disconnect(xXcb_);
    if (xDisplay_ != nullptr)
        XCloseDisplay(xDisplay_);
}

void TXTypingInjector::OpenP()
{
    if (xDisplay_ != nullptr)
        return;
    Display* xDisplay = XOpenDisplay(nullptr);
    if (xDisplay == nullptr)
        throw Exception(u"Cannot open the X display %1 for typing"_s.arg(sDisplayNameF()));
    int iEventBase = 0, iErrorBase = 0, iMajor = 0, iMinor = 0;
    if (!XTestQueryExtension(xDisplay, &iEventBase, &iErrorBase, &iMajor, &iMinor)) {
        XCloseDisplay(xDisplay);
        throw Exception(u"The X server %1 has no XTEST extension; keys cannot be typed"_s.arg(sDisplayNameF()));
    }
    xcb_connection_t* xXcb = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(xXcb) != 0) {
        xcb_disconnect(xXcb);
        XCloseDisplay(xDisplay);
        throw Exception(u"Cannot open the X display %1 for reading the keymap"_s.arg(sDisplayNameF()));
    }
    if (!xkb_x11_setup_xkb_extension(xXcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        xcb_disconnect(xXcb);
        XCloseDisplay(xDisplay);
        throw Exception(u"The X server %1 has no usable XKB extension"_s.arg(sDisplayNameF()));
    }
    const std::int32_t iDevice = xkb_x11_get_core_keyboard_device_id(xXcb);
    xkb_context* xContext = xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (iDevice < 0 || xContext == nullptr) {
        if (xContext != nullptr)
            xkb_context_unref(xContext);
        xcb_disconnect(xXcb);
        XCloseDisplay(xDisplay);
        throw Exception(u"The X server %1 reports no core keyboard"_s.arg(sDisplayNameF()));
    }
    xDisplay_ = xDisplay;
    xXcb_ = xXcb;
    xContext_ = xContext;
    iDeviceId_ = iDevice;
}

TKeyboardView TXTypingInjector::ReadKeyboardF()
{
    OpenP();
    TKeyboardView xView;
    xkb_keymap* xKeymap = xkb_x11_keymap_new_from_device(xContext_, xXcb_, iDeviceId_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (xKeymap == nullptr)
        throw Exception(u"Cannot read the keymap of the X server %1"_s.arg(sDisplayNameF()));
    xView.xKeymap.reset(xKeymap, &xkb_keymap_unref);

    xkb_state* xState = xkb_x11_state_new_from_device(xKeymap, xXcb_, iDeviceId_);
    if (xState == nullptr)
        throw Exception(u"Cannot read the keyboard state of the X server %1"_s.arg(sDisplayNameF()));
    xView.iLayout = xkb_state_serialize_layout(xState, XKB_STATE_LAYOUT_EFFECTIVE);
    xView.iLockedMods = xkb_state_serialize_mods(xState, XKB_STATE_MODS_LOCKED);
    xkb_state_unref(xState);

    xcb_generic_error_t* xError = nullptr;
    xcb_query_keymap_reply_t* xKeys = xcb_query_keymap_reply(xXcb_, xcb_query_keymap(xXcb_), &xError);
    if (xKeys == nullptr) {
        free(xError);
        throw Exception(u"Cannot read the pressed keys of the X server %1"_s.arg(sDisplayNameF()));
    }
    for (unsigned iKey = iXKeycodeOffset; iKey < 256; ++iKey) {
        if ((xKeys->keys[iKey / 8] & (1u << (iKey % 8))) != 0)
            xView.HeldKeys.push_back(static_cast<std::uint16_t>(iKey - iXKeycodeOffset));
    }
    free(xKeys);
    return xView;
}

void TXTypingInjector::SendEventsP(const TKeyEventList& Events)
{
    for (const TKeyEvent& xEvent : Events) {
        if (xEvent.wScan + iXKeycodeOffset > 255)
            throw ERangeError(u"The key code %1 cannot be sent to an X server"_s.arg(xEvent.wScan));
    }
    OpenP();
    TScopedXErrorHandler xGuard(xDisplay_);
    // Marks around the job tell the keyboard hook (XRawKeys) that these keys are our own.
    RawKeysOwnTypingBeginP(xDisplay_);
    {
        auto EndMark = qScopeGuard([this] { RawKeysOwnTypingEndP(xDisplay_); });
        for (const TKeyEvent& xEvent : Events) {
            // The XTest time argument is a delay, not a time stamp: never wait between events.
            if (XTestFakeKeyEvent(xDisplay_, xEvent.wScan + iXKeycodeOffset, xEvent.fDown ? True : False,
                                  CurrentTime) == 0)
                throw Exception(u"The X server %1 refused a synthetic key event"_s.arg(sDisplayNameF()));
        }
    }
    XFlush(xDisplay_);
    ++iFlushCount_;
    const QString sError = xGuard.sErrorAfterSyncF();
    if (!sError.isEmpty())
        throw Exception(u"The X server %1 rejected the typed keys: %2"_s.arg(sDisplayNameF(), sError));
}

std::shared_ptr<TKeyInjector> xNewDefaultKeyInjectorF()
{
    return std::make_shared<TXTypingInjector>();
}
