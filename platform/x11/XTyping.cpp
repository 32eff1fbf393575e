#include "platform/x11/XTyping.h"

#include "platform/SysUtils.h"
#include "platform/x11/XRawKeys.h"
#include "platform/x11/XSession.h"

#include <QScopeGuard>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>
// xcb's XKB header names a member "explicit", a C++ keyword. Only clang warns about a macro
// of that name.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// Catches X errors of the requests made while it lives: Xlib's default handler would end
// the program. The handler is process-wide, so only one guard may be active at a time.
// The guard leaves no request unanswered behind it (it waits for the server before it goes),
// so when the next one starts no error of an earlier request can still be on its way: it needs
// no round trip of its own at the start, which would delay the keys.
class TScopedXErrorHandler
{
public:
    explicit TScopedXErrorHandler(Display* xDisplay) : xDisplay_(xDisplay)
    {
        iError = 0;
        xPrevious_ = XSetErrorHandler(&HandlerF);
    }
    ~TScopedXErrorHandler()
    {
        if (!fSynced_)
            XSync(xDisplay_, False);
        XSetErrorHandler(xPrevious_);
    }
    TScopedXErrorHandler(const TScopedXErrorHandler&) = delete;
    TScopedXErrorHandler& operator=(const TScopedXErrorHandler&) = delete;

    // Waits until the server has handled every request and returns the first error's text.
    QString sErrorAfterSyncF()
    {
        XSync(xDisplay_, False);
        fSynced_ = true;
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
    bool fSynced_ = false;
};

} // namespace

TXTypingInjector::TXTypingInjector() = default;

TXTypingInjector::~TXTypingInjector() = default;

TXSession& TXTypingInjector::SessionF()
{
    if (xSession_)
        return *xSession_;
    auto xSession = std::make_unique<TXSession>(u"for typing"_s);
    int iEventBase = 0, iErrorBase = 0, iMajor = 0, iMinor = 0;
    if (!XTestQueryExtension(xSession->xDisplayF(), &iEventBase, &iErrorBase, &iMajor, &iMinor))
        throw Exception(u"The X server %1 has no XTEST extension; keys cannot be typed"_s.arg(sDisplayNameF()));
    // Layout switches (setxkbmap, a desktop's layout menu) replace the keymap; these
    // notifications say when the kept one is stale.
    constexpr std::uint16_t wKeymapEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr std::uint16_t wAllMapParts = 0xFF;
    xcb_connection_t* xXcb = xSession->xXcbF();
    xcb_generic_error_t* xSelectError = xcb_request_check(
        xXcb, xcb_xkb_select_events_checked(xXcb, static_cast<xcb_xkb_device_spec_t>(xSession->iCoreKeyboardF()),
                                            wKeymapEvents, 0, wKeymapEvents, wAllMapParts, wAllMapParts, nullptr));
    if (xSelectError != nullptr) {
        free(xSelectError);
        throw Exception(u"The X server %1 does not report keymap changes"_s.arg(sDisplayNameF()));
    }
    xSession_ = std::move(xSession);
    return *xSession_;
}

TKeyboardView TXTypingInjector::ReadKeyboardF()
{
    const TXSession& xSession = SessionF();
    xcb_connection_t* xXcb = xSession.xXcbF();
    // Both requests go out together: one round trip for the state and the held keys.
    const xcb_xkb_get_state_cookie_t xStateCookie =
        xcb_xkb_get_state(xXcb, static_cast<xcb_xkb_device_spec_t>(xSession.iCoreKeyboardF()));
    const xcb_query_keymap_cookie_t xKeysCookie = xcb_query_keymap(xXcb);
    std::unique_ptr<xcb_xkb_get_state_reply_t, decltype(&free)> xState(
        xcb_xkb_get_state_reply(xXcb, xStateCookie, nullptr), &free);
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&free)> xKeys(xcb_query_keymap_reply(xXcb, xKeysCookie, nullptr),
                                                                     &free);
    if (!xState || !xKeys)
        throw Exception(u"Cannot read the keyboard state of the X server %1"_s.arg(sDisplayNameF()));

    // Every notification the server sent before these replies is queued by now.
    bool fStale = !xKeymap_;
    while (xcb_generic_event_t* xEvent = xcb_poll_for_queued_event(xXcb)) {
        if ((xEvent->response_type & 0x7F) == xSession.iXkbEventBaseF())
            fStale = true;
        free(xEvent);
    }
    if (fStale) {
        // A failed read leaves no keymap behind, so the next job tries again.
        xKeymap_.reset();
        xKeymap_ = xSession.xReadKeymapF();
        ++iKeymapReadCount_;
    }

    TKeyboardView xView;
    xView.xKeymap = xKeymap_;
    // The server's modifier and group fields feed an xkbcommon state exactly as
    // xkb_x11_state_new_from_device does.
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> xKbState(xkb_state_new(xKeymap_.get()), &xkb_state_unref);
    if (!xKbState)
        throw Exception(u"Cannot read the keyboard state of the X server %1"_s.arg(sDisplayNameF()));
    xkb_state_update_mask(xKbState.get(), xState->baseMods, xState->latchedMods, xState->lockedMods,
                          static_cast<xkb_layout_index_t>(xState->baseGroup),
                          static_cast<xkb_layout_index_t>(xState->latchedGroup),
                          static_cast<xkb_layout_index_t>(xState->lockedGroup));
    xView.iLayout = xkb_state_serialize_layout(xKbState.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    xView.iLockedMods = xkb_state_serialize_mods(xKbState.get(), XKB_STATE_MODS_LOCKED);

    for (unsigned iKey = iXKeycodeOffset; iKey < 256; ++iKey) {
        if ((xKeys->keys[iKey / 8] & (1u << (iKey % 8))) != 0)
            xView.HeldKeys.push_back(static_cast<std::uint16_t>(iKey - iXKeycodeOffset));
    }
    return xView;
}

void TXTypingInjector::SendEventsP(const TKeyEventList& Events)
{
    for (const TKeyEvent& xEvent : Events) {
        if (xEvent.wScan + iXKeycodeOffset > 255)
            throw ERangeError(u"The key code %1 cannot be sent to an X server"_s.arg(xEvent.wScan));
    }
    Display* xDisplay = SessionF().xDisplayF();
    TScopedXErrorHandler xGuard(xDisplay);
    // Marks around the job tell the keyboard hook (XRawKeys) that these keys are our own.
    RawKeysOwnTypingBeginP(xDisplay);
    {
        auto EndMark = qScopeGuard([xDisplay] { RawKeysOwnTypingEndP(xDisplay); });
        for (const TKeyEvent& xEvent : Events) {
            // The XTest time argument is a delay, not a time stamp: never wait between events.
            if (XTestFakeKeyEvent(xDisplay, xEvent.wScan + iXKeycodeOffset, xEvent.fDown ? True : False, CurrentTime) ==
                0)
                throw Exception(u"The X server %1 refused a synthetic key event"_s.arg(sDisplayNameF()));
        }
    }
    XFlush(xDisplay);
    ++iFlushCount_;
    const QString sError = xGuard.sErrorAfterSyncF();
    if (!sError.isEmpty())
        throw Exception(u"The X server %1 rejected the typed keys: %2"_s.arg(sDisplayNameF(), sError));
}
