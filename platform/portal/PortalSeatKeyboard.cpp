#include "platform/portal/PortalSeatKeyboard.h"

#include "platform/SysUtils.h"
#include "platform/wayland/WlConnection.h"
#include "platform/wayland/WlKeymapSource.h"

#include <wayland-client.h>

using namespace Qt::Literals::StringLiterals;

struct TPortalSeatKeyboard::TListeners
{
    static void Capabilities(void* xData, wl_seat*, std::uint32_t iCaps)
    {
        auto* xThis = static_cast<TPortalSeatKeyboard*>(xData);
        const bool fKeyboard = (iCaps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
        if (fKeyboard && !xThis->fKeyboard_) {
            ++xThis->iArrivals_;
            xThis->xSinceArrival_.start();
        }
        xThis->fKeyboard_ = fKeyboard;
    }
    static void Name(void*, wl_seat*, const char*) {}

    static constexpr wl_seat_listener xSeat = {.capabilities = &Capabilities, .name = &Name};
};

TPortalSeatKeyboard::TPortalSeatKeyboard(int iSettleMs)
    : xConnection_(std::make_shared<TWlConnection>()), xKeymap_(std::make_unique<TWlKeymapSource>(xConnection_)),
      iSettleMs_(iSettleMs)
{
    // Version 1 has the capabilities; this object asks for nothing else.
    xSeat_ = static_cast<wl_seat*>(xConnection_->xBindF(&wl_seat_interface, 1));
    wl_seat_add_listener(xSeat_, &TListeners::xSeat, this);
    xConnection_->RoundtripP();
    iArrivalsRead_ = iArrivals_;
    // Every client has known this keyboard for long.
    xSinceArrival_.invalidate();
}

TPortalSeatKeyboard::~TPortalSeatKeyboard()
{
    xKeymap_.reset();
    if (xConnection_->fLostF()) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(xSeat_));
        return;
    }
    wl_seat_destroy(xSeat_);
    wl_display_flush(xConnection_->xDisplayF());
}

TKeyboardView TPortalSeatKeyboard::ReadKeyboardF()
{
    xConnection_->RoundtripP();
    if (!fKeyboard_)
        throw Exception(u"Der Sitz des Wayland-Compositors %1 hat keine Tastatur"_s.arg(sWaylandDisplayNameF()));
    if (iArrivalsRead_ != iArrivals_) {
        // The keymap source asked for the new keyboard in the same round trip; its keymap is the
        // answer to that.
        xConnection_->RoundtripP();
        iArrivalsRead_ = iArrivals_;
    }
    if (xSinceArrival_.isValid()) {
        if (!xSinceArrival_.hasExpired(iSettleMs_))
            throw Exception(u"Die Tastatur des Wayland-Compositors %1 ist eben erst gekommen; andere Programme "
                            u"nehmen ihre Tasten vielleicht noch nicht an"_s.arg(sWaylandDisplayNameF()));
        xSinceArrival_.invalidate();
    }
    return xKeymap_->ReadKeyboardF();
}
