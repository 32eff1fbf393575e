#include "platform/wayland/WlKeymapSource.h"

#include "platform/SysUtils.h"
#include "platform/wayland/WlConnection.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Version 7 makes the keymap descriptor private to the client (mapped MAP_PRIVATE); later
// versions add nothing this unit reads.
constexpr std::uint32_t iSeatMaxVersion = 7;

} // namespace

struct TWlKeymapSource::TListeners
{
    static void Capabilities(void* xData, wl_seat*, std::uint32_t iCaps)
    {
        static_cast<TWlKeymapSource*>(xData)->CapabilitiesP(iCaps);
    }
    static void Name(void*, wl_seat*, const char*) {}

    static void Keymap(void* xData, wl_keyboard*, std::uint32_t iFormat, std::int32_t iFd, std::uint32_t iSize)
    {
        static_cast<TWlKeymapSource*>(xData)->KeymapP(iFormat, iFd, iSize);
    }
    static void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
    static void Key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void Modifiers(void* xData, wl_keyboard*, std::uint32_t, std::uint32_t iDepressed, std::uint32_t iLatched,
                          std::uint32_t iLocked, std::uint32_t iGroup)
    {
        auto* xThis = static_cast<TWlKeymapSource*>(xData);
        xThis->iDepressedMods_ = iDepressed;
        xThis->iLatchedMods_ = iLatched;
        xThis->iLockedMods_ = iLocked;
        xThis->iGroup_ = iGroup;
    }
    static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

    static constexpr wl_seat_listener xSeat = {.capabilities = &Capabilities, .name = &Name};
    static constexpr wl_keyboard_listener xKeyboard = {.keymap = &Keymap,
                                                       .enter = &Enter,
                                                       .leave = &Leave,
                                                       .key = &Key,
                                                       .modifiers = &Modifiers,
                                                       .repeat_info = &RepeatInfo};
};

TWlKeymapSource::TWlKeymapSource() : TWlKeymapSource(std::make_shared<TWlConnection>()) {}

TWlKeymapSource::TWlKeymapSource(std::shared_ptr<TWlConnection> xConnection)
    : xConnection_(std::move(xConnection)), xContext_(xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref)
{
    if (!xContext_)
        throw Exception(u"Kann keinen xkbcommon-Kontext anlegen"_s);
    try {
        SetUpP();
    } catch (...) {
        if (xKeyboard_ != nullptr)
            wl_keyboard_destroy(xKeyboard_);
        if (xSeat_ != nullptr)
            wl_seat_destroy(xSeat_);
        throw;
    }
}

void TWlKeymapSource::SetUpP()
{
    if (!xConnection_->fHasGlobalF("wl_seat"))
        throw Exception(u"Der Wayland-Compositor %1 bietet keinen Sitz (wl_seat) an"_s.arg(sWaylandDisplayNameF()));
    xSeat_ = static_cast<wl_seat*>(xConnection_->xBindF(&wl_seat_interface, iSeatMaxVersion, &iSeatVersion_));
    wl_seat_add_listener(xSeat_, &TListeners::xSeat, this);
    // The first round trip brings the capabilities (and with them the keyboard object), the
    // second the keymap the compositor sends to a new keyboard object.
    xConnection_->RoundtripP();
    xConnection_->RoundtripP();
    fStarted_ = true;
}

QString TWlKeymapSource::sNoKeymapF() const
{
    if (!sKeymapError_.isEmpty())
        return sKeymapError_;
    if (xKeyboard_ == nullptr)
        return u"Der Sitz des Wayland-Compositors %1 hat keine Tastatur"_s.arg(sWaylandDisplayNameF());
    return u"Der Wayland-Compositor %1 hat keine Tastaturbelegung gesendet"_s.arg(sWaylandDisplayNameF());
}

TWlKeymapSource::~TWlKeymapSource()
{
    if (xConnection_->fLostF()) {
        // The proxies are freed with the connection; requests on them would go nowhere.
        if (xKeyboard_ != nullptr)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(xKeyboard_));
        if (xSeat_ != nullptr)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(xSeat_));
        return;
    }
    if (xKeyboard_ != nullptr) {
        if (wl_keyboard_get_version(xKeyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(xKeyboard_);
        else
            wl_keyboard_destroy(xKeyboard_);
    }
    if (xSeat_ != nullptr) {
        if (wl_seat_get_version(xSeat_) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(xSeat_);
        else
            wl_seat_destroy(xSeat_);
    }
    wl_display_flush(xConnection_->xDisplayF());
}

TKeyboardView TWlKeymapSource::ReadKeyboardF()
{
    xConnection_->CheckAliveP();
    if (!xKeymap_)
        throw Exception(sNoKeymapF());
    TKeyboardView xView;
    xView.xKeymap = xKeymap_;
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> xState(xkb_state_new(xKeymap_.get()), &xkb_state_unref);
    if (!xState)
        throw Exception(
            u"Kann die Tastaturbelegung des Wayland-Compositors %1 nicht lesen"_s.arg(sWaylandDisplayNameF()));
    xkb_state_update_mask(xState.get(), iDepressedMods_, iLatchedMods_, iLockedMods_, 0, 0, iGroup_);
    xView.iLayout = xkb_state_serialize_layout(xState.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    xView.iLockedMods = xkb_state_serialize_mods(xState.get(), XKB_STATE_MODS_LOCKED);
    return xView;
}

void TWlKeymapSource::CapabilitiesP(std::uint32_t iCaps)
{
    const bool fKeyboard = (iCaps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (fKeyboard && xKeyboard_ == nullptr) {
        xKeyboard_ = wl_seat_get_keyboard(xSeat_);
        wl_keyboard_add_listener(xKeyboard_, &TListeners::xKeyboard, this);
    } else if (!fKeyboard && xKeyboard_ != nullptr) {
        // The last keymap stays: the keyboard may come back with the same one, and until then
        // nothing is typed on the seat anyway.
        if (wl_keyboard_get_version(xKeyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(xKeyboard_);
        else
            wl_keyboard_destroy(xKeyboard_);
        xKeyboard_ = nullptr;
    }
}

void TWlKeymapSource::KeymapP(std::uint32_t iFormat, int iFd, std::uint32_t iSize)
{
    struct TCloser
    {
        int iFd;
        ~TCloser() { close(iFd); }
    } xClose{iFd};
    if (iFormat != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || iSize == 0) {
        sKeymapError_ =
            u"Der Wayland-Compositor %1 sendet eine Tastaturbelegung in einem unbekannten Format (%2)"_s.arg(
                sWaylandDisplayNameF(), QString::number(iFormat));
        return;
    }
    // Private and read-only: from wl_seat version 7 on the compositor may hand the same
    // descriptor to every client.
    void* xMap = mmap(nullptr, iSize, PROT_READ, MAP_PRIVATE, iFd, 0);
    if (xMap == MAP_FAILED) {
        sKeymapError_ =
            u"Kann die Tastaturbelegung des Wayland-Compositors %1 nicht lesen"_s.arg(sWaylandDisplayNameF());
        return;
    }
    // The text ends with a zero byte that belongs to no keymap.
    QByteArray sText(static_cast<const char*>(xMap),
                     static_cast<qsizetype>(strnlen(static_cast<const char*>(xMap), iSize)));
    munmap(xMap, iSize);
    if (xKeymapBefore_ && sText == sKeymapTextBefore_) {
        std::swap(xKeymap_, xKeymapBefore_);
        std::swap(sKeymapText_, sKeymapTextBefore_);
    } else if (!xKeymap_ || sText != sKeymapText_) {
        xkb_keymap* xKeymap = xkb_keymap_new_from_string(xContext_.get(), sText.constData(),
                                                         XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (xKeymap == nullptr) {
            sKeymapError_ =
                u"Kann die Tastaturbelegung des Wayland-Compositors %1 nicht übersetzen"_s.arg(sWaylandDisplayNameF());
            return;
        }
        ++iCompileCount_;
        xKeymapBefore_ = std::exchange(xKeymap_, std::shared_ptr<xkb_keymap>(xKeymap, &xkb_keymap_unref));
        sKeymapTextBefore_ = std::exchange(sKeymapText_, std::move(sText));
    }
    sKeymapError_.clear();
    ++iKeymapCount_;
    // A new keymap starts with no modifiers and the first group until the compositor says more.
    iDepressedMods_ = iLatchedMods_ = iLockedMods_ = iGroup_ = 0;
    if (fStarted_ && OnKeymapChanged)
        OnKeymapChanged();
}
