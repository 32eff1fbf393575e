#include "platform/wayland/WlVirtualKeyboard.h"

#include "platform/SysUtils.h"
#include "platform/wayland/WlConnection.h"
#include "platform/wayland/WlKeymapSource.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The time field of events the planner leaves unstamped: the compositor hands it to the
// clients as the key's time, which they compare with the times of other keys.
std::uint32_t iNowMsF()
{
    timespec xNow{};
    clock_gettime(CLOCK_MONOTONIC, &xNow);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(xNow.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(xNow.tv_nsec) / 1000000u);
}

// The keymap sway gives a keyboard it has no configuration for: xkbcommon's defaults, which
// XKB_DEFAULT_LAYOUT and its siblings change. Used while the seat has no keymap to copy.
void DefaultKeymapP(QByteArray& sText, std::shared_ptr<xkb_keymap>& xKeymap)
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> xContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                        &xkb_context_unref);
    if (xContext)
        xKeymap.reset(xkb_keymap_new_from_names(xContext.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS),
                      &xkb_keymap_unref);
    char* s = xKeymap ? xkb_keymap_get_as_string(xKeymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (s == nullptr)
        throw Exception(u"Kann keine Tastaturbelegung für die virtuelle Tastatur bilden"_s);
    sText = QByteArray(s);
    free(s);
}

// Whether xKeymap is a whole keyboard's (the user's, on any layout) rather than the few keys
// another program's virtual keyboard carries: wtype, for one, uploads a keymap of just the
// characters it types, and sway announces it as the seat's until the user presses a key. Every
// keyboard layout has the ten digits, Return, BackSpace and Shift somewhere.
bool fWholeKeyboardF(xkb_keymap* xKeymap)
{
    std::array<bool, 13> Found{};
    const auto MarkP = [&](xkb_keysym_t iSym) {
        if (iSym >= XKB_KEY_0 && iSym <= XKB_KEY_9)
            Found[iSym - XKB_KEY_0] = true;
        else if (iSym == XKB_KEY_Return)
            Found[10] = true;
        else if (iSym == XKB_KEY_BackSpace)
            Found[11] = true;
        else if (iSym == XKB_KEY_Shift_L || iSym == XKB_KEY_Shift_R)
            Found[12] = true;
    };
    for (xkb_keycode_t iKey = xkb_keymap_min_keycode(xKeymap); iKey <= xkb_keymap_max_keycode(xKeymap); ++iKey)
        for (xkb_layout_index_t iLayout = 0; iLayout < xkb_keymap_num_layouts_for_key(xKeymap, iKey); ++iLayout)
            for (xkb_level_index_t iLevel = 0; iLevel < xkb_keymap_num_levels_for_key(xKeymap, iKey, iLayout);
                 ++iLevel) {
                const xkb_keysym_t* Syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(xKeymap, iKey, iLayout, iLevel, &Syms);
                for (int i = 0; i < n; ++i)
                    MarkP(Syms[i]);
            }
    return std::all_of(Found.cbegin(), Found.cend(), [](bool f) { return f; });
}

} // namespace

struct TWlVirtualKeyboardInjector::TSession
{
    std::shared_ptr<TWlConnection> xConnection;
    std::unique_ptr<TWlKeymapSource> xSeatKeymap;
    zwp_virtual_keyboard_manager_v1* xManager = nullptr;
    zwp_virtual_keyboard_v1* xKeyboard = nullptr;
    // What the virtual keyboard has: the uploaded text, compiled, and the state our events gave it.
    QByteArray sKeymapText;
    std::shared_ptr<xkb_keymap> xKeymap;
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> xState{nullptr, &xkb_state_unref};
    std::array<std::uint32_t, 4> SentMods{}; // depressed, latched, locked, group

    ~TSession()
    {
        xState.reset();
        if (xConnection->fLostF()) {
            // The connection is gone: the proxies only need freeing.
            if (xKeyboard != nullptr)
                wl_proxy_destroy(reinterpret_cast<wl_proxy*>(xKeyboard));
        } else if (xKeyboard != nullptr) {
            zwp_virtual_keyboard_v1_destroy(xKeyboard);
        }
        if (xManager != nullptr)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(xManager));
        xSeatKeymap.reset();
        if (!xConnection->fLostF())
            wl_display_flush(xConnection->xDisplayF());
    }

    // Gives the virtual keyboard the keymap sText (compiled already as xNewKeymap) and starts its
    // state afresh: no modifiers, the first layout.
    void UploadP(const QByteArray& sText, std::shared_ptr<xkb_keymap> xNewKeymap)
    {
        std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> xNewState(xkb_state_new(xNewKeymap.get()),
                                                                         &xkb_state_unref);
        if (!xNewState)
            throw Exception(
                u"Kann die Tastaturbelegung des Wayland-Compositors %1 nicht lesen"_s.arg(sWaylandDisplayNameF()));
        // The compositor maps the descriptor; a sealed memory file cannot change under it.
        const int iFd = memfd_create("tessaro-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (iFd < 0)
            throw Exception(u"Kann die Tastaturbelegung nicht an den Wayland-Compositor übergeben: %1"_s.arg(
                QString::fromLocal8Bit(std::strerror(errno))));
        struct TCloser
        {
            int iFd;
            ~TCloser() { close(iFd); }
        } xClose{iFd};
        // The keymap text goes with its terminating zero, as compositors send theirs.
        const auto iSize = static_cast<size_t>(sText.size()) + 1;
        size_t iDone = 0;
        while (iDone < iSize) {
            const ssize_t n = write(iFd, sText.constData() + iDone, iSize - iDone);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw Exception(u"Kann die Tastaturbelegung nicht an den Wayland-Compositor übergeben: %1"_s.arg(
                    QString::fromLocal8Bit(std::strerror(errno))));
            iDone += static_cast<size_t>(n);
        }
        fcntl(iFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
        zwp_virtual_keyboard_v1_keymap(xKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, iFd,
                                       static_cast<std::uint32_t>(iSize));
        sKeymapText = sText;
        xKeymap = std::move(xNewKeymap);
        xState = std::move(xNewState);
        // A new keymap starts without modifiers; the compositor learns that from us.
        SentMods = {};
        zwp_virtual_keyboard_v1_modifiers(xKeyboard, 0, 0, 0, 0);
    }

    // Follows one sent event in the state and sends the modifiers when they changed.
    void TrackP(std::uint32_t iKey, bool fDown)
    {
        xkb_state_update_key(xState.get(), iKey + iXKeycodeOffset, fDown ? XKB_KEY_DOWN : XKB_KEY_UP);
        const std::array<std::uint32_t, 4> Mods{
            xkb_state_serialize_mods(xState.get(), XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(xState.get(), XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(xState.get(), XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(xState.get(), XKB_STATE_LAYOUT_EFFECTIVE),
        };
        if (Mods != SentMods) {
            zwp_virtual_keyboard_v1_modifiers(xKeyboard, Mods[0], Mods[1], Mods[2], Mods[3]);
            SentMods = Mods;
        }
    }
};

TWlVirtualKeyboardInjector::TWlVirtualKeyboardInjector()
{
    ConnectP();
}

TWlVirtualKeyboardInjector::~TWlVirtualKeyboardInjector() = default;

void TWlVirtualKeyboardInjector::ConnectP()
{
    auto xConnection = std::make_shared<TWlConnection>();
    if (!xConnection->fHasGlobalF(zwp_virtual_keyboard_manager_v1_interface.name))
        throw Exception(
            u"Der Wayland-Compositor %1 bietet kein zwp_virtual_keyboard_manager_v1 an"_s.arg(sWaylandDisplayNameF()));
    auto xSession = std::make_unique<TSession>();
    xSession->xConnection = xConnection;
    xSession->xSeatKeymap = std::make_unique<TWlKeymapSource>(xConnection);
    xSession->xManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        xConnection->xBindF(&zwp_virtual_keyboard_manager_v1_interface, 1));
    xSession->xKeyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(xSession->xManager, xSession->xSeatKeymap->xSeatF());
    if (xSession->xSeatKeymap->fHasKeymapF() && fWholeKeyboardF(xSession->xSeatKeymap->xKeymapF().get())) {
        xSession->UploadP(xSession->xSeatKeymap->sKeymapTextF(), xSession->xSeatKeymap->xKeymapF());
    } else {
        // No keymap to copy yet (see WlKeymapSource.h), or another program's few keys. The plan is exact on any keymap
        // the virtual keyboard has; the seat's own follows once it announces one.
        QByteArray sText;
        std::shared_ptr<xkb_keymap> xKeymap;
        DefaultKeymapP(sText, xKeymap);
        xSession->UploadP(sText, xKeymap);
    }
    ++iUploadCount_;
    try {
        // The compositor has the keyboard and its keymap before the first job, or says why not.
        xConnection->RoundtripP();
    } catch (const Exception&) {
        if (xConnection->sErrorInterfaceF() == QString::fromLatin1(zwp_virtual_keyboard_manager_v1_interface.name))
            throw Exception(
                u"Der Wayland-Compositor %1 erlaubt Tessaro keine virtuelle Tastatur"_s.arg(sWaylandDisplayNameF()));
        throw;
    }
    xConnection->OnLost = [this](const QString& sReason) { LostP(sReason); };
    xSession_ = std::move(xSession);
    sLostReason_.clear();
}

void TWlVirtualKeyboardInjector::ReconnectP()
{
    if (fConnectedF())
        return;
    ConnectP();
}

bool TWlVirtualKeyboardInjector::fConnectedF() const
{
    return xSession_ && !xSession_->xConnection->fLostF();
}

void TWlVirtualKeyboardInjector::LostP(const QString& sReason)
{
    if (!sLostReason_.isEmpty())
        return;
    sLostReason_ = sReason;
    if (OnLost)
        OnLost(sReason);
}

TWlVirtualKeyboardInjector::TSession& TWlVirtualKeyboardInjector::SessionF()
{
    if (!xSession_)
        throw Exception(sLostReason_.isEmpty() ? u"Wayland-Verbindung verloren"_s : sLostReason_);
    xSession_->xConnection->CheckAliveP();
    return *xSession_;
}

std::uint64_t TWlVirtualKeyboardInjector::iCompositorWaitCountF() const
{
    return xSession_ ? xSession_->xConnection->iCatchUpWaitCountF() : 0;
}

bool TWlVirtualKeyboardInjector::fMarkPendingF() const
{
    return xSession_ && xSession_->xConnection->fMarkPendingF();
}

QByteArray TWlVirtualKeyboardInjector::sUploadedKeymapF() const
{
    return xSession_ ? xSession_->sKeymapText : QByteArray();
}

TKeyboardView TWlVirtualKeyboardInjector::ReadKeyboardF()
{
    TSession& x = SessionF();
    // Whatever the compositor sent is read: a keymap the user switched to meanwhile. Up to the
    // mark after the job before, which is normally read while the program idles, and whatever
    // came after it: no wait for the compositor before the keys, which would wait for whatever
    // it is doing (drawing a frame, say).
    x.xConnection->CatchUpP();
    const TWlKeymapSource& xSeat = *x.xSeatKeymap;
    // Another program's keyboard typed last: its keymap is not the user's layout, and this
    // keyboard keeps the one it has (the compositor interprets each keyboard's keys with its own).
    if (xSeat.fHasKeymapF() && xSeat.sKeymapTextF() != x.sKeymapText && fWholeKeyboardF(xSeat.xKeymapF().get())) {
        x.UploadP(xSeat.sKeymapTextF(), xSeat.xKeymapF());
        ++iUploadCount_;
    }
    TKeyboardView xView;
    xView.xKeymap = x.xKeymap;
    xView.iLayout = x.SentMods[3];
    xView.iLockedMods = x.SentMods[2];
    return xView;
}

void TWlVirtualKeyboardInjector::SendEventsP(const TKeyEventList& Events)
{
    TSession& x = SessionF();
    const std::uint32_t iNowMs = iNowMsF();
    for (const TKeyEvent& xEvent : Events) {
        const std::uint32_t iTimeMs = xEvent.iTimeMs != 0 ? static_cast<std::uint32_t>(xEvent.iTimeMs) : iNowMs;
        zwp_virtual_keyboard_v1_key(x.xKeyboard, iTimeMs, xEvent.wScan,
                                    xEvent.fDown ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        x.TrackP(xEvent.wScan, xEvent.fDown);
    }
    // The mark goes out with the keys and comes back once the compositor has handled them.
    x.xConnection->MarkP();
    x.xConnection->FlushP();
    ++iFlushCount_;
}
