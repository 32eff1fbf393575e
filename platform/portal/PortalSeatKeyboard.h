#pragma once
// The compositor's keyboard as the portal way reads it: the keymap and group of TWlKeymapSource,
// and whether the seat has a keyboard at this moment. A compositor without a keyboard of its own
// (mutter headless, a desktop reached only remotely) gets one only with the first event of a
// remote-desktop session and loses it when the session ends. Its clients take keys only after
// they were told of it and have asked for the keyboard in turn; keys that come before are lost
// to them. When this client sees the keyboard come, the window that is to receive the reading
// may not have been scheduled yet (measured on mutter 43 under load: the first reading right
// after this client saw the keyboard went missing in about one session start of sixty), so a
// keyboard counts as there only after a pause. A keyboard that was there from the start (a
// desktop with a keyboard of its own) counts at once. TWlKeymapSource keeps the last keymap when
// the keyboard goes, so the keyboard's presence is watched here, on a seat object of its own on
// the same connection.

#include "platform/KeyInjector.h"

#include <QElapsedTimer>
#include <cstdint>
#include <memory>

class TWlConnection;
class TWlKeymapSource;
struct wl_seat;

class TPortalSeatKeyboard
{
public:
    // Connects to $WAYLAND_DISPLAY. Raises Exception when no compositor answers or it announces
    // no seat; a seat without a keyboard is no error. A keyboard that comes later counts as
    // there iSettleMs after this client saw it come.
    explicit TPortalSeatKeyboard(int iSettleMs = 1000);
    ~TPortalSeatKeyboard();
    TPortalSeatKeyboard(const TPortalSeatKeyboard&) = delete;
    TPortalSeatKeyboard& operator=(const TPortalSeatKeyboard&) = delete;

    // Asks the compositor first (a round trip, two when the keyboard has just come), then gives
    // the keymap and group. Raises Exception when the seat has no keyboard now or it came less
    // than the pause ago, no keymap came, or the connection is lost.
    TKeyboardView ReadKeyboardF();

    // As of the last round trip.
    bool fHasKeyboardF() const { return fKeyboard_; }

private:
    struct TListeners;

    std::shared_ptr<TWlConnection> xConnection_;
    std::unique_ptr<TWlKeymapSource> xKeymap_;
    wl_seat* xSeat_ = nullptr;
    bool fKeyboard_ = false;
    // Counts the keyboard's arrivals, so that a read sees the keymap that came with it.
    std::uint64_t iArrivals_ = 0;
    std::uint64_t iArrivalsRead_ = 0;
    int iSettleMs_;
    // Since the keyboard's last arrival; invalid while the keyboard counts as there.
    QElapsedTimer xSinceArrival_;
};
