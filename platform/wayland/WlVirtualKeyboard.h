#pragma once
// Typing on wlroots compositors (sway, Hyprland, labwc, river): one virtual keyboard
// (zwp_virtual_keyboard_v1) on the seat for the program's life, which carries the seat's own
// keymap, and every text's key and modifier events sent in one flush.
//
// Which keymap, and why (measured on sway 1.7 with XWayland 22.1, tests/integration/wayland):
// - The keys must be planned on the keymap the compositor interprets them with when they
//   arrive. The virtual keyboard's keymap is ours to upload, so the plan uses exactly the
//   uploaded keymap, with the group this unit sends in `modifiers` (the compositor derives no
//   modifiers from a virtual keyboard's keys, so this unit tracks them with an xkb_state of its
//   own from the events it sends).
// - sway applies a changed `input type:keyboard xkb_layout ...` to virtual keyboards too: after
//   the user switches from German to US, a keyboard that keeps the keymap uploaded at start is
//   interpreted with the US keymap, and "-0.001" arrives as "/0.001". Every job therefore first
//   collects what the compositor sent: up to a mark sent with the keys of the job before (its
//   answer is read while the program idles; a job that follows at once waits for it) and
//   whatever arrived after it, as the X11 way reads the server's events. sway tells clients of a
//   new layout before it answers the command that set it. When the seat announced a keymap
//   other than the uploaded one, that keymap is uploaded before the plan is made on it. This
//   also holds where a compositor leaves virtual keyboards alone.
// - The seat's keymap switches to the keyboard whose keys came last and every client is told,
//   XWayland included, so the keymap flips each time the typing and the user's keyboard take
//   turns. The uploaded keymap is the seat's own text, byte for byte: the flip changes nothing a
//   client could mishandle. (An XWayland receiver stayed exact here even with a US keymap
//   uploaded on a German seat; other compositors and XWayland versions are not known to.)
// - Another program's virtual keyboard (wtype) carries a keymap of only the characters it types,
//   which sway announces as the seat's after its keys. Such a keymap is no layout of the user's:
//   only a whole keyboard's keymap (digits, Return, BackSpace, Shift) is taken over; this
//   keyboard keeps its own until then, and the compositor interprets its keys with it.
// - A seat that has no keymap to give at start (sway, after another program's virtual keyboard
//   went away, until the user presses a key) gets xkbcommon's default keymap uploaded, as sway
//   would give an unconfigured keyboard; the seat's own replaces it once the seat announces it.
// - A character the uploaded keymap cannot type is refused by the planner (ERangeError) before
//   any key goes out.
//
// When the connection breaks (the compositor ended), every call raises Exception and nothing is
// kept to be typed later; ReconnectP builds a new virtual keyboard when the compositor is back.

#include "platform/KeyInjector.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TWlVirtualKeyboardInjector final : public TKeyInjector
{
public:
    // Connects to $WAYLAND_DISPLAY, reads the seat's keymap and creates the virtual keyboard
    // with it. Raises Exception when no compositor answers, it has no seat, or it offers no
    // virtual keyboards or refuses one.
    TWlVirtualKeyboardInjector();
    ~TWlVirtualKeyboardInjector() override;
    TWlVirtualKeyboardInjector(const TWlVirtualKeyboardInjector&) = delete;
    TWlVirtualKeyboardInjector& operator=(const TWlVirtualKeyboardInjector&) = delete;

    // The uploaded keymap, its first layout, no locks, no held keys (the user's keys belong to
    // another keyboard and do not act on this one's). Raises Exception while the connection is
    // lost.
    TKeyboardView ReadKeyboardF() override;
    // Raises Exception ("Wayland-Verbindung verloren ...") while the connection is lost.
    void SendEventsP(const TKeyEventList& Events) override;

    // A new connection and virtual keyboard after a lost one; nothing when connected. Raises
    // Exception when the compositor still does not answer.
    void ReconnectP();
    bool fConnectedF() const;

    // Called from the event loop, or from a failing call, when the connection breaks.
    std::function<void(const QString& sReason)> OnLost;

    // The keymap text the virtual keyboard has now, and how many times one was uploaded.
    QByteArray sUploadedKeymapF() const;
    std::uint64_t iKeymapUploadCountF() const { return iUploadCount_; }
    // How many batches went out (one flush each).
    std::uint64_t iFlushCountF() const { return iFlushCount_; }
    // How many jobs waited for the compositor before their keys, and whether the mark sent with
    // the last job's keys is still unanswered (or unread).
    std::uint64_t iCompositorWaitCountF() const;
    bool fMarkPendingF() const;

private:
    struct TSession;
    void ConnectP();
    TSession& SessionF();
    void LostP(const QString& sReason);

    std::unique_ptr<TSession> xSession_;
    QString sLostReason_;
    std::uint64_t iUploadCount_ = 0;
    std::uint64_t iFlushCount_ = 0;
};
