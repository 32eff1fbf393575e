#pragma once
// A Windows keyboard layout as an xkbcommon keymap, so that the keystroke planner plans on it as
// it plans on an X server's or a compositor's keymap. Windows answers per key what it types on
// its four levels (none, Shift, AltGr, Shift+AltGr); this unit turns those answers into a keymap
// whose keys carry the evdev codes of the PC scan codes and whose third level is reached the way
// Windows reaches it when a program injects keys: left Ctrl and left Alt together (a Windows
// layout takes Ctrl+Alt for AltGr), never right Alt alone.
//
// Pure: reading the answers from the system is the Windows way's part (platform/windows/).

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct xkb_keymap;

// What one key of the main block types.
struct TWinKeyLevels
{
    // PC scan code (set 1) of a key that is not an extended key: the evdev code of the key.
    std::uint16_t wScan = 0;
    // The character of each level: none, Shift, AltGr (Ctrl+Alt), Shift+AltGr; 0 where the level
    // types nothing, or only an accent that waits for the next key (a dead key), or more than one
    // character. Control characters only on the first level (Enter, Tab).
    std::array<char32_t, 4> Chars{};
    // Caps Lock turns the first level into the second (the letters of most layouts).
    bool fCapsLock = false;
    // The key's virtual key on this layout (0: the system named none); the keymap does not keep
    // it, the Windows way sends it beside the scan code.
    std::uint16_t wVk = 0;

    friend bool operator==(const TWinKeyLevels&, const TWinKeyLevels&) = default;
};

// The keymap of the keys Keys, named sName (the planner names the layout so in its messages).
// The modifier keys are added: left and right Shift, left and right Ctrl, left and right Alt.
// Raises Exception when xkbcommon refuses the keymap; keys with a scan code outside the main
// block (0 or above 0x7F) are left out.
std::shared_ptr<xkb_keymap> xWindowsLayoutKeymapF(const std::vector<TWinKeyLevels>& Keys, const QString& sName);

// The keymap's text as xkbcommon reads it (for the log when it is refused).
QString sWindowsLayoutKeymapTextF(const std::vector<TWinKeyLevels>& Keys, const QString& sName);
