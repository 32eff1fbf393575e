#pragma once
// Matching the key events of the keyboard hook against the hotkey, for the hotkey sources that
// hear every key of the desktop (the hook library's messages: the virtual-key code and the
// keystroke flags of hook/TessaroHook.h). A key event carries no modifier state of its own but
// Alt (bit 29 of its flags), so the keys down are kept from the events seen so far: Shift and
// Ctrl count as held while a key of either side is down.

#include "platform/ShiftState.h"

#include <QSet>
#include <cstdint>

// The keys down as the key events handed in so far tell it: the stand-in of "is this key down"
// for the program's thread, which answers for the events it has handled, not for the keyboard
// now (the keys of a quick Ctrl+Shift+F5 are all up again before its first event is handled).
class THookKeyState
{
public:
    // One key event: wVk the virtual-key code, iFlags the keystroke flags (scan code, extended,
    // release). A release of a key that is not down changes nothing.
    void KeyP(std::uint16_t wVk, std::uint32_t iFlags);

    // True when wVk is down: the generic codes VK_SHIFT, VK_CONTROL, VK_MENU for either side, the
    // sided ones (VK_LSHIFT ... VK_RMENU) for one side, any other code as itself.
    bool fDownF(std::uint16_t wVk) const;

    // The modifiers of a key event with the flags iFlags: Shift and Ctrl from the keys down, Alt
    // from the event's flags.
    TShiftState eShiftStateF(std::uint32_t iFlags) const;

private:
    // Down keys as (virtual key << 16) | (extended << 8) | scan code.
    QSet<std::uint32_t> KeysDown_;
};

class THotkeyMatch
{
public:
    // The hotkey: the modifiers eShiftState (Shift, Ctrl and Alt count) and the key wShortcut,
    // compared with the key event's code as it stands: a code with the prefix bits of a stored
    // text (scShift ...) is no key of the hook's and never matches. 0: no hotkey.
    void SetHotkeyP(TShiftState eShiftState, TShortCut wShortcut);

    // One key event of the hook: it goes into the key state, and the result is true for a press
    // (a repeated one too) of the hotkey's key with exactly the hotkey's modifiers. A press whose
    // code does not fit in 16 bits raises ERangeError before it is taken in.
    bool fHotkeyF(std::uintptr_t wVk, std::uint32_t iFlags);

    const THookKeyState& KeyStateF() const { return KeyState_; }

private:
    TShiftState eShiftState_;
    TShortCut wShortcut_ = 0;
    THookKeyState KeyState_;
};
