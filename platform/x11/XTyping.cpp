#include "platform/x11/XTyping.h"

#include "platform/SysUtils.h"
#include "platform/x11/XRawKeys.h"
#include "platform/x11/XSession.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply
#include <xcb/xinput.h>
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
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>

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

// The answers to one pair of questions about the keyboard state.
struct TXTypingInjector::TState
{
    xcb_xkb_get_state_cookie_t xStateCookie{};
    xcb_query_keymap_cookie_t xKeysCookie{};
    // Events the server made after it answered (their sequence at least this) may have changed it.
    std::uint32_t iAskedSequence = 0;
    bool fStale = false;
    // Each answer taken (possibly while the program idled); an answer can be taken only once.
    bool fStateTaken = false;
    bool fKeysTaken = false;
    std::unique_ptr<xcb_xkb_get_state_reply_t, decltype(&free)> xState{nullptr, &free};
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&free)> xKeys{nullptr, &free};
    // The view made from the answers and the keymap it names.
    std::optional<TKeyboardView> xView;
};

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
    // State changes (locks, the active group) make the kept keyboard state stale.
    constexpr std::uint16_t wXkbEvents = wKeymapEvents | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    xcb_connection_t* xXcb = xSession->xXcbF();
    xcb_generic_error_t* xSelectError = xcb_request_check(
        xXcb, xcb_xkb_select_events_checked(xXcb, static_cast<xcb_xkb_device_spec_t>(xSession->iCoreKeyboardF()),
                                            wXkbEvents, 0, wXkbEvents, wAllMapParts, wAllMapParts, nullptr));
    if (xSelectError != nullptr) {
        free(xSelectError);
        throw Exception(u"The X server %1 does not report keymap changes"_s.arg(sDisplayNameF()));
    }
    // Every key press and release of the master keyboards, as raw events: a held key changes
    // nothing else that the server reports (a second Shift while one is down).
    const xcb_query_extension_reply_t* xXi = xcb_get_extension_data(xXcb, &xcb_input_id);
    if (xXi == nullptr || !xXi->present)
        throw Exception(u"The X server %1 has no XInput extension"_s.arg(sDisplayNameF()));
    std::unique_ptr<xcb_input_xi_query_version_reply_t, decltype(&free)> xVersion(
        xcb_input_xi_query_version_reply(xXcb, xcb_input_xi_query_version(xXcb, 2, 2), nullptr), &free);
    if (!xVersion || xVersion->major_version < 2)
        throw Exception(u"The X server %1 has no XInput 2"_s.arg(sDisplayNameF()));
    struct
    {
        xcb_input_event_mask_t xHead;
        std::uint32_t iMask;
    } xRawKeys{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    const xcb_window_t iRoot = xcb_setup_roots_iterator(xcb_get_setup(xXcb)).data->root;
    xSelectError = xcb_request_check(xXcb, xcb_input_xi_select_events_checked(xXcb, iRoot, 1, &xRawKeys.xHead));
    if (xSelectError != nullptr) {
        free(xSelectError);
        throw Exception(u"The X server %1 does not report raw key events"_s.arg(sDisplayNameF()));
    }
    iXiOpcode_ = xXi->major_opcode;
    // Events would pile up in the server while the program waits for the next reading.
    if (QCoreApplication::instance() != nullptr) {
        xNotifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(xXcb), QSocketNotifier::Read);
        QObject::connect(xNotifier_.get(), &QSocketNotifier::activated, xNotifier_.get(), [this] {
            TakeEventsP();
            // Asked again now, while nothing waits: the next reading finds the answer in the
            // connection instead of waiting for the server before its keys.
            if (xState_ && xState_->fStale) {
                AskStateP();
                ++iStateRenewCount_;
            }
            PrepareP();
        });
    }
    xSession_ = std::move(xSession);
    return *xSession_;
}

void TXTypingInjector::AskStateP()
{
    xcb_connection_t* xXcb = xSession_->xXcbF();
    // Answers nobody took any more would stay in the connection's queue.
    if (xState_ && !xState_->fStateTaken)
        xcb_discard_reply(xXcb, xState_->xStateCookie.sequence);
    if (xState_ && !xState_->fKeysTaken)
        xcb_discard_reply(xXcb, xState_->xKeysCookie.sequence);
    auto xNew = std::make_unique<TState>();
    xNew->xStateCookie = xcb_xkb_get_state(xXcb, static_cast<xcb_xkb_device_spec_t>(xSession_->iCoreKeyboardF()));
    xNew->xKeysCookie = xcb_query_keymap(xXcb);
    xNew->iAskedSequence = xNew->xStateCookie.sequence;
    xcb_flush(xXcb);
    xState_ = std::move(xNew);
}

void TXTypingInjector::TakeEventsP()
{
    if (!xSession_)
        return;
    xcb_connection_t* xXcb = xSession_->xXcbF();
    while (xcb_generic_event_t* xEvent = xcb_poll_for_event(xXcb)) {
        const std::uint8_t iType = xEvent->response_type & 0x7F;
        bool fChange = false;
        if (iType == xSession_->iXkbEventBaseF()) {
            // The XKB event's own type is its second byte.
            const std::uint8_t iXkbType = xEvent->pad0;
            if (iXkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || iXkbType == XCB_XKB_MAP_NOTIFY)
                xKeymap_.reset();
            fChange = true;
        } else if (iType == XCB_GE_GENERIC) {
            fChange = reinterpret_cast<const xcb_ge_generic_event_t*>(xEvent)->extension == iXiOpcode_;
        }
        // A change the server made before it answered is in the answer.
        if (fChange && xState_ && xEvent->full_sequence >= xState_->iAskedSequence)
            xState_->fStale = true;
        free(xEvent);
    }
}

const TXTypingInjector::TState& TXTypingInjector::StateF()
{
    xcb_connection_t* xXcb = SessionF().xXcbF();
    // Whether an answer came is judged when the view is made.
    const auto AnswerP = [this, xXcb] {
        if (!std::exchange(xState_->fStateTaken, true))
            xState_->xState.reset(xcb_xkb_get_state_reply(xXcb, xState_->xStateCookie, nullptr));
        if (!std::exchange(xState_->fKeysTaken, true))
            xState_->xKeys.reset(xcb_query_keymap_reply(xXcb, xState_->xKeysCookie, nullptr));
    };
    // The answer asked for after the last job is in the socket by now; the events read with it
    // tell whether it still holds.
    if (xState_ && !xState_->fStale) {
        AnswerP();
        TakeEventsP();
    }
    if (!xState_ || xState_->fStale) {
        AskStateP();
        ++iStateWaitCount_;
        AnswerP();
        // Every notification the server sent before this answer is queued by now.
        TakeEventsP();
        xState_->fStale = false;
    }
    return *xState_;
}

void TXTypingInjector::PrepareP()
{
    if (!xSession_ || !xState_ || xState_->fStale || xState_->xView)
        return;
    xcb_connection_t* xXcb = xSession_->xXcbF();
    // Only what has come: nothing here waits for the server.
    const auto TakeP = [xXcb](auto xCookie, bool& fTaken, auto& xReply) {
        if (fTaken)
            return;
        void* xAnswer = nullptr;
        xcb_generic_error_t* xError = nullptr;
        if (xcb_poll_for_reply(xXcb, xCookie.sequence, &xAnswer, &xError) == 0)
            return;
        fTaken = true;
        free(xError);
        xReply.reset(static_cast<typename std::remove_reference_t<decltype(xReply)>::pointer>(xAnswer));
    };
    TakeP(xState_->xStateCookie, xState_->fStateTaken, xState_->xState);
    TakeP(xState_->xKeysCookie, xState_->fKeysTaken, xState_->xKeys);
    if (!xState_->fStateTaken || !xState_->fKeysTaken)
        return;
    try {
        ViewF();
    } catch (const Exception&) {
        // The next reading asks again and says why.
    }
}

bool TXTypingInjector::fStateReadyF() const
{
    return xState_ && !xState_->fStale && xState_->xView;
}

TKeyboardView TXTypingInjector::ReadKeyboardF()
{
    StateF();
    return ViewF();
}

const TKeyboardView& TXTypingInjector::ViewF()
{
    const TXSession& xSession = SessionF();
    TState& xAnswer = *xState_;
    if (!xAnswer.xState || !xAnswer.xKeys) {
        xState_.reset();
        throw Exception(u"Cannot read the keyboard state of the X server %1"_s.arg(sDisplayNameF()));
    }
    const xcb_xkb_get_state_reply_t& xState = *xAnswer.xState;
    if (!xKeymap_) {
        xKeymap_ = xSession.xReadKeymapF();
        ++iKeymapReadCount_;
    }
    if (xAnswer.xView && xAnswer.xView->xKeymap == xKeymap_)
        return *xAnswer.xView;

    TKeyboardView xView;
    xView.xKeymap = xKeymap_;
    // The server's modifier and group fields feed an xkbcommon state exactly as
    // xkb_x11_state_new_from_device does.
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> xKbState(xkb_state_new(xKeymap_.get()), &xkb_state_unref);
    if (!xKbState)
        throw Exception(u"Cannot read the keyboard state of the X server %1"_s.arg(sDisplayNameF()));
    xkb_state_update_mask(xKbState.get(), xState.baseMods, xState.latchedMods, xState.lockedMods,
                          static_cast<xkb_layout_index_t>(xState.baseGroup),
                          static_cast<xkb_layout_index_t>(xState.latchedGroup),
                          static_cast<xkb_layout_index_t>(xState.lockedGroup));
    xView.iLayout = xkb_state_serialize_layout(xKbState.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    xView.iLockedMods = xkb_state_serialize_mods(xKbState.get(), XKB_STATE_MODS_LOCKED);

    for (unsigned iKey = iXKeycodeOffset; iKey < 256; ++iKey) {
        if ((xAnswer.xKeys->keys[iKey / 8] & (1u << (iKey % 8))) != 0)
            xView.HeldKeys.push_back(static_cast<std::uint16_t>(iKey - iXKeycodeOffset));
    }
    return xAnswer.xView.emplace(std::move(xView));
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
    // The server has handled the keys: the state after them, for the next job.
    AskStateP();
    if (!sError.isEmpty())
        throw Exception(u"The X server %1 rejected the typed keys: %2"_s.arg(sDisplayNameF(), sError));
}
