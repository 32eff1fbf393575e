#pragma once
// Translation between X11 keys (keycodes, keysyms of an xkbcommon keymap) and the program's
// own key codes, the Windows virtual-key codes of platform/VirtualKeys.h.
//
// A key's virtual key follows the symbol it types on its first level in the active layout,
// as Windows layouts do (the key right of T is Z on a German keyboard); keys whose symbol
// has no virtual key fall back to their position on a US keyboard. Keypad keys follow the
// symbol they give now (KP_1 with NumLock on, KP_End with it off).

#include <QString>
#include <cstdint>
#include <memory>
#include <xkbcommon/xkbcommon.h>

// The virtual key of a keysym; modifiers get their sided codes (VK_LSHIFT, VK_RCONTROL,
// VK_LMENU; right Alt and ISO_Level3_Shift give VK_RMENU). 0 when the keysym has none.
std::uint16_t wVirtualKeyOfKeysymF(xkb_keysym_t iSym);

// VK_SHIFT for VK_LSHIFT and VK_RSHIFT, VK_CONTROL and VK_MENU likewise; every other code
// unchanged. Keyboard hooks and key events report the generic codes.
std::uint16_t wGenericVirtualKeyF(std::uint16_t wVk);

// The virtual key of the key at evdev code wEvdev on a US keyboard (sided modifiers); 0 when
// unknown.
std::uint16_t wVirtualKeyOfEvdevF(std::uint16_t wEvdev);

// Windows scan code (bits 0-7) and extended-key flag (bit 8) of the key at evdev code wEvdev,
// as keyboard hooks report them in bits 16-24 of the keystroke flags; 0 when unknown.
std::uint16_t wScanCodeOfEvdevF(std::uint16_t wEvdev);

// The layout each key uses while layout iLayout of xKeymap is active. A key that carries fewer
// layouts follows its own out-of-range rule from the keymap (wrap, clamp or redirect to a
// fixed layout), exactly as the server translates it. The planner and the translations below
// all look keys up through it.
class TXkbKeyLayouts
{
public:
    TXkbKeyLayouts(xkb_keymap* xKeymap, xkb_layout_index_t iLayout);
    // XKB_LAYOUT_INVALID for a key without layouts or without a keymap.
    xkb_layout_index_t iLayoutOfKeyF(xkb_keycode_t iKeycode) const;

private:
    struct TStateUnref
    {
        void operator()(xkb_state* x) const { xkb_state_unref(x); }
    };
    std::unique_ptr<xkb_state, TStateUnref> xState_;
};

// The virtual key (sided modifiers) of X keycode iKeycode while layout iLayout of xKeymap is
// active (the key's own layout through TXkbKeyLayouts).
// iSymNow is the symbol the key gives in the current keyboard state; it decides keypad keys
// (NumLock). XKB_KEY_NoSymbol takes NumLock as on. 0 when the key has no virtual key.
std::uint16_t wVirtualKeyOfKeycodeF(xkb_keymap* xKeymap, xkb_keycode_t iKeycode, xkb_layout_index_t iLayout,
                                    xkb_keysym_t iSymNow = XKB_KEY_NoSymbol);

// The X keycode that gives the virtual key wVk while layout iLayout is active (a generic code such as
// VK_SHIFT finds the left key); 0 when the layout has no such key. Keys whose own symbol
// names wVk win over keys found through their US position.
xkb_keycode_t iKeycodeOfVirtualKeyF(xkb_keymap* xKeymap, std::uint16_t wVk, xkb_layout_index_t iLayout);

// The name of the key of wVk while layout iLayout is active: the upper-case character of its first-level
// symbol ("Ü", ",", "#"), else the symbol's name (keypad symbols always by name, "KP_Add";
// side suffixes of modifier names dropped, "Alt"). "" when the layout has no such key.
QString sKeyNameOfVirtualKeyF(xkb_keymap* xKeymap, std::uint16_t wVk, xkb_layout_index_t iLayout);

// A keymap built offline from the system's XKB data for layout sLayout (and variant), as an
// X server would load it with setxkbmap (rules evdev, model pc105). Empty when unknown.
std::shared_ptr<xkb_keymap> xKeymapOfLayoutF(const char* sLayout, const char* sVariant = "");
