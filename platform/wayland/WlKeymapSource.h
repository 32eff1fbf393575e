#pragma once
// The keyboard of a Wayland seat as the compositor describes it to its clients: the keymap of
// wl_keyboard.keymap (compiled with xkbcommon) and the group and locks of wl_keyboard.modifiers.
// Every backend that types on a Wayland desktop needs the keymap the compositor uses (the
// virtual keyboard of wlroots compositors; the desktop portal, whose keysyms the compositor maps
// on its own keymap), so this unit has no part of either.
//
// A client without a window never has the keyboard focus: the compositor sends it the keymap
// (when the seat gets a keyboard and whenever the keymap changes) but no modifiers, so the group
// stays 0 and no key is known to be held until a modifiers event comes.

#include "platform/KeyInjector.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TWlConnection;
struct wl_keyboard;
struct wl_seat;
struct xkb_context;

class TWlKeymapSource
{
public:
    // A connection of its own to $WAYLAND_DISPLAY. Waits for the seat's keymap (two round trips);
    // raises Exception when no compositor answers or it announces no seat. A seat may have no
    // keymap to give yet: when it has no keyboard, and on sway also after the keyboard whose keys
    // came last went away (another program's virtual keyboard) until the user presses a key.
    TWlKeymapSource();
    // On a connection shared with other units (it must outlive this object).
    explicit TWlKeymapSource(std::shared_ptr<TWlConnection> xConnection);
    ~TWlKeymapSource();
    TWlKeymapSource(const TWlKeymapSource&) = delete;
    TWlKeymapSource& operator=(const TWlKeymapSource&) = delete;

    // The keymap and group as the compositor sent them last; no held keys. Raises Exception when
    // the connection is lost or no keymap came.
    TKeyboardView ReadKeyboardF();
    bool fHasKeymapF() const { return xKeymap_ != nullptr; }

    // The keymap's text as the compositor sent it, for a unit that passes it on unchanged.
    const QByteArray& sKeymapTextF() const { return sKeymapText_; }
    const std::shared_ptr<xkb_keymap>& xKeymapF() const { return xKeymap_; }
    // How many keymaps arrived so far (the first included), and how many of them were compiled:
    // a text that came before as one of the last two is not compiled again.
    std::uint64_t iKeymapCountF() const { return iKeymapCount_; }
    std::uint64_t iCompileCountF() const { return iCompileCount_; }

    TWlConnection& ConnectionF() const { return *xConnection_; }
    wl_seat* xSeatF() const { return xSeat_; }

    // Called from the event loop after a keymap arrived (the first one in the constructor is not
    // reported).
    std::function<void()> OnKeymapChanged;

private:
    struct TListeners;
    void SetUpP();
    QString sNoKeymapF() const;
    void KeymapP(std::uint32_t iFormat, int iFd, std::uint32_t iSize);
    void CapabilitiesP(std::uint32_t iCaps);

    std::shared_ptr<TWlConnection> xConnection_;
    wl_seat* xSeat_ = nullptr;
    std::uint32_t iSeatVersion_ = 0;
    wl_keyboard* xKeyboard_ = nullptr;
    std::unique_ptr<xkb_context, void (*)(xkb_context*)> xContext_;
    std::shared_ptr<xkb_keymap> xKeymap_;
    QByteArray sKeymapText_;
    // The keymap before the current one: the seat's keymap goes back and forth between the
    // keyboards whose keys come (the user's, this program's, another program's), and compiling
    // one takes milliseconds of the event loop.
    std::shared_ptr<xkb_keymap> xKeymapBefore_;
    QByteArray sKeymapTextBefore_;
    QString sKeymapError_;
    std::uint64_t iKeymapCount_ = 0;
    std::uint64_t iCompileCount_ = 0;
    std::uint32_t iDepressedMods_ = 0;
    std::uint32_t iLatchedMods_ = 0;
    std::uint32_t iLockedMods_ = 0;
    std::uint32_t iGroup_ = 0;
    bool fStarted_ = false;
};
