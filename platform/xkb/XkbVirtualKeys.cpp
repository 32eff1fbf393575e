#include "platform/xkb/XkbVirtualKeys.h"

#include "platform/KeyInjector.h"
#include "platform/VirtualKeys.h"

#include <array>
#include <utility>

using namespace VirtualKeys;

namespace {

bool fKeypadSymF(xkb_keysym_t iSym)
{
    return iSym >= XKB_KEY_KP_Space && iSym <= XKB_KEY_KP_Equal;
}

// Symbols without a key of their own on a US keyboard, placed where Windows places them on
// the German, Austrian and Swiss layouts, so that every key of such a layout gets a code of
// its own instead of sharing the code of the key at its US position.
constexpr std::array<std::pair<xkb_keysym_t, std::uint16_t>, 14> NationalSyms{{
    {XKB_KEY_ssharp, VK_OEM_4},
    {XKB_KEY_udiaeresis, VK_OEM_1},
    {XKB_KEY_Udiaeresis, VK_OEM_1},
    {XKB_KEY_odiaeresis, VK_OEM_3},
    {XKB_KEY_Odiaeresis, VK_OEM_3},
    {XKB_KEY_adiaeresis, VK_OEM_7},
    {XKB_KEY_Adiaeresis, VK_OEM_7},
    {XKB_KEY_numbersign, VK_OEM_2},
    {XKB_KEY_dead_circumflex, VK_OEM_5},
    {XKB_KEY_asciicircum, VK_OEM_5},
    {XKB_KEY_dead_acute, VK_OEM_6},
    {XKB_KEY_dead_grave, VK_OEM_6},
    {XKB_KEY_section, VK_OEM_2},
    {XKB_KEY_egrave, VK_OEM_1},
}};

// First-level keysym of a key, or its keypad digit when bNumLock asks for it.
xkb_keysym_t iLevelSymF(xkb_keymap* xKeymap, xkb_keycode_t iKeycode, xkb_layout_index_t iLayout,
                        xkb_level_index_t iLevel)
{
    const xkb_keysym_t* Syms = nullptr;
    const int iCount = xkb_keymap_key_get_syms_by_level(xKeymap, iKeycode, iLayout, iLevel, &Syms);
    return iCount > 0 ? Syms[0] : XKB_KEY_NoSymbol;
}

// The symbol a keypad key gives with NumLock on: the first level that holds a keypad digit
// or decimal sign.
xkb_keysym_t iKeypadNumberSymF(xkb_keymap* xKeymap, xkb_keycode_t iKeycode, xkb_layout_index_t iLayout)
{
    const xkb_level_index_t iLevels = xkb_keymap_num_levels_for_key(xKeymap, iKeycode, iLayout);
    for (xkb_level_index_t iLevel = 0; iLevel < iLevels; ++iLevel) {
        const xkb_keysym_t iSym = iLevelSymF(xKeymap, iKeycode, iLayout, iLevel);
        if ((iSym >= XKB_KEY_KP_0 && iSym <= XKB_KEY_KP_9) || iSym == XKB_KEY_KP_Decimal ||
            iSym == XKB_KEY_KP_Separator)
            return iSym;
    }
    return XKB_KEY_NoSymbol;
}

// The virtual key a key gets through its own symbol (no positional fallback).
std::uint16_t wOwnVirtualKeyF(xkb_keymap* xKeymap, xkb_keycode_t iKeycode, xkb_layout_index_t iLayout,
                              xkb_keysym_t iSymNow, bool* pfKeypad = nullptr)
{
    const xkb_keysym_t iSym = iLevelSymF(xKeymap, iKeycode, iLayout, 0);
    const bool fKeypad = fKeypadSymF(iSym);
    if (pfKeypad)
        *pfKeypad = fKeypad;
    if (fKeypad) {
        if (iSymNow != XKB_KEY_NoSymbol)
            return wVirtualKeyOfKeysymF(iSymNow);
        const xkb_keysym_t iNumber = iKeypadNumberSymF(xKeymap, iKeycode, iLayout);
        return wVirtualKeyOfKeysymF(iNumber != XKB_KEY_NoSymbol ? iNumber : iSym);
    }
    return wVirtualKeyOfKeysymF(iSym);
}

} // namespace

TXkbKeyLayouts::TXkbKeyLayouts(xkb_keymap* xKeymap, xkb_layout_index_t iLayout)
    : xState_(xKeymap ? xkb_state_new(xKeymap) : nullptr)
{
    // The active layout as the server's locked group; the state applies each key's rule.
    if (xState_)
        xkb_state_update_mask(xState_.get(), 0, 0, 0, 0, 0, iLayout);
}

xkb_layout_index_t TXkbKeyLayouts::iLayoutOfKeyF(xkb_keycode_t iKeycode) const
{
    return xState_ ? xkb_state_key_get_layout(xState_.get(), iKeycode) : XKB_LAYOUT_INVALID;
}

std::uint16_t wVirtualKeyOfKeysymF(xkb_keysym_t iSym)
{
    if (iSym >= XKB_KEY_a && iSym <= XKB_KEY_z)
        return static_cast<std::uint16_t>(VK_A + (iSym - XKB_KEY_a));
    if (iSym >= XKB_KEY_A && iSym <= XKB_KEY_Z)
        return static_cast<std::uint16_t>(VK_A + (iSym - XKB_KEY_A));
    if (iSym >= XKB_KEY_0 && iSym <= XKB_KEY_9)
        return static_cast<std::uint16_t>(VK_0 + (iSym - XKB_KEY_0));
    if (iSym >= XKB_KEY_F1 && iSym <= XKB_KEY_F24)
        return static_cast<std::uint16_t>(VK_F1 + (iSym - XKB_KEY_F1));
    if (iSym >= XKB_KEY_KP_0 && iSym <= XKB_KEY_KP_9)
        return static_cast<std::uint16_t>(VK_NUMPAD0 + (iSym - XKB_KEY_KP_0));
    switch (iSym) {
    case XKB_KEY_BackSpace:
        return VK_BACK;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
    case XKB_KEY_KP_Tab:
        return VK_TAB;
    case XKB_KEY_Clear:
    case XKB_KEY_KP_Begin:
        return VK_CLEAR;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return VK_RETURN;
    case XKB_KEY_Pause:
        return VK_PAUSE;
    case XKB_KEY_Break:
    case XKB_KEY_Cancel:
        return VK_CANCEL;
    case XKB_KEY_Caps_Lock:
        return VK_CAPITAL;
    case XKB_KEY_Escape:
        return VK_ESCAPE;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space:
        return VK_SPACE;
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior:
        return VK_PRIOR;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next:
        return VK_NEXT;
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        return VK_END;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        return VK_HOME;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
        return VK_LEFT;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        return VK_UP;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
        return VK_RIGHT;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        return VK_DOWN;
    case XKB_KEY_Select:
        return VK_SELECT;
    case XKB_KEY_Print:
    case XKB_KEY_Sys_Req:
        return VK_SNAPSHOT;
    case XKB_KEY_Execute:
        return VK_EXECUTE;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert:
        return VK_INSERT;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
        return VK_DELETE;
    case XKB_KEY_Help:
        return VK_HELP;
    case XKB_KEY_Super_L:
        return VK_LWIN;
    case XKB_KEY_Super_R:
        return VK_RWIN;
    case XKB_KEY_Menu:
        return VK_APPS;
    case XKB_KEY_KP_Multiply:
        return VK_MULTIPLY;
    case XKB_KEY_KP_Add:
        return VK_ADD;
    case XKB_KEY_KP_Subtract:
        return VK_SUBTRACT;
    // The keypad's decimal key types a comma on German layouts; Windows calls both VK_DECIMAL.
    case XKB_KEY_KP_Decimal:
    case XKB_KEY_KP_Separator:
        return VK_DECIMAL;
    case XKB_KEY_KP_Divide:
        return VK_DIVIDE;
    case XKB_KEY_Num_Lock:
        return VK_NUMLOCK;
    case XKB_KEY_Scroll_Lock:
        return VK_SCROLL;
    case XKB_KEY_Shift_L:
        return VK_LSHIFT;
    case XKB_KEY_Shift_R:
        return VK_RSHIFT;
    case XKB_KEY_Control_L:
        return VK_LCONTROL;
    case XKB_KEY_Control_R:
        return VK_RCONTROL;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Meta_L:
        return VK_LMENU;
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_R:
    case XKB_KEY_ISO_Level3_Shift:
        return VK_RMENU;
    case XKB_KEY_semicolon:
    case XKB_KEY_colon:
        return VK_OEM_1;
    case XKB_KEY_equal:
    case XKB_KEY_plus:
        return VK_OEM_PLUS;
    case XKB_KEY_comma:
        return VK_OEM_COMMA;
    case XKB_KEY_minus:
    case XKB_KEY_underscore:
        return VK_OEM_MINUS;
    case XKB_KEY_period:
        return VK_OEM_PERIOD;
    case XKB_KEY_slash:
    case XKB_KEY_question:
        return VK_OEM_2;
    case XKB_KEY_grave:
    case XKB_KEY_asciitilde:
        return VK_OEM_3;
    case XKB_KEY_bracketleft:
    case XKB_KEY_braceleft:
        return VK_OEM_4;
    case XKB_KEY_backslash:
    case XKB_KEY_bar:
        return VK_OEM_5;
    case XKB_KEY_bracketright:
    case XKB_KEY_braceright:
        return VK_OEM_6;
    case XKB_KEY_apostrophe:
    case XKB_KEY_quotedbl:
        return VK_OEM_7;
    case XKB_KEY_less:
    case XKB_KEY_greater:
        return VK_OEM_102;
    default:
        break;
    }
    for (const auto& [iNational, wVk] : NationalSyms)
        if (iNational == iSym)
            return wVk;
    return 0;
}

std::uint16_t wGenericVirtualKeyF(std::uint16_t wVk)
{
    switch (wVk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return wVk;
    }
}

std::uint16_t wVirtualKeyOfEvdevF(std::uint16_t wEvdev)
{
    // Main block, PC/AT order (evdev code = set-1 scan code up to 88).
    static constexpr std::array<std::uint16_t, 89> MainBlock{0,
                                                             VK_ESCAPE,
                                                             '1',
                                                             '2',
                                                             '3',
                                                             '4',
                                                             '5',
                                                             '6',
                                                             '7',
                                                             '8',
                                                             '9',
                                                             '0',
                                                             VK_OEM_MINUS,
                                                             VK_OEM_PLUS,
                                                             VK_BACK,
                                                             VK_TAB,
                                                             'Q',
                                                             'W',
                                                             'E',
                                                             'R',
                                                             'T',
                                                             'Y',
                                                             'U',
                                                             'I',
                                                             'O',
                                                             'P',
                                                             VK_OEM_4,
                                                             VK_OEM_6,
                                                             VK_RETURN,
                                                             VK_LCONTROL,
                                                             'A',
                                                             'S',
                                                             'D',
                                                             'F',
                                                             'G',
                                                             'H',
                                                             'J',
                                                             'K',
                                                             'L',
                                                             VK_OEM_1,
                                                             VK_OEM_7,
                                                             VK_OEM_3,
                                                             VK_LSHIFT,
                                                             VK_OEM_5,
                                                             'Z',
                                                             'X',
                                                             'C',
                                                             'V',
                                                             'B',
                                                             'N',
                                                             'M',
                                                             VK_OEM_COMMA,
                                                             VK_OEM_PERIOD,
                                                             VK_OEM_2,
                                                             VK_RSHIFT,
                                                             VK_MULTIPLY,
                                                             VK_LMENU,
                                                             VK_SPACE,
                                                             VK_CAPITAL,
                                                             VK_F1,
                                                             VK_F1 + 1,
                                                             VK_F1 + 2,
                                                             VK_F1 + 3,
                                                             VK_F5,
                                                             VK_F1 + 5,
                                                             VK_F1 + 6,
                                                             VK_F1 + 7,
                                                             VK_F9,
                                                             VK_F1 + 9,
                                                             VK_NUMLOCK,
                                                             VK_SCROLL,
                                                             VK_NUMPAD0 + 7,
                                                             VK_NUMPAD0 + 8,
                                                             VK_NUMPAD0 + 9,
                                                             VK_SUBTRACT,
                                                             VK_NUMPAD0 + 4,
                                                             VK_NUMPAD0 + 5,
                                                             VK_NUMPAD0 + 6,
                                                             VK_ADD,
                                                             VK_NUMPAD0 + 1,
                                                             VK_NUMPAD0 + 2,
                                                             VK_NUMPAD0 + 3,
                                                             VK_NUMPAD0,
                                                             VK_DECIMAL,
                                                             0,
                                                             0,
                                                             VK_OEM_102,
                                                             VK_F1 + 10,
                                                             VK_F12};
    if (wEvdev < MainBlock.size())
        return MainBlock[wEvdev];
    if (wEvdev >= 183 && wEvdev <= 194)
        return static_cast<std::uint16_t>(VK_F1 + 12 + (wEvdev - 183));
    switch (wEvdev) {
    case 96:
        return VK_RETURN;
    case 97:
        return VK_RCONTROL;
    case 98:
        return VK_DIVIDE;
    case 99:
        return VK_SNAPSHOT;
    case 100:
        return VK_RMENU;
    case 102:
        return VK_HOME;
    case 103:
        return VK_UP;
    case 104:
        return VK_PRIOR;
    case 105:
        return VK_LEFT;
    case 106:
        return VK_RIGHT;
    case 107:
        return VK_END;
    case 108:
        return VK_DOWN;
    case 109:
        return VK_NEXT;
    case 110:
        return VK_INSERT;
    case 111:
        return VK_DELETE;
    case 119:
        return VK_PAUSE;
    case 125:
        return VK_LWIN;
    case 126:
        return VK_RWIN;
    case 127:
        return VK_APPS;
    default:
        return 0;
    }
}

std::uint16_t wScanCodeOfEvdevF(std::uint16_t wEvdev)
{
    constexpr std::uint16_t wExtended = 0x100;
    if (wEvdev > 0 && wEvdev <= 88)
        return wEvdev;
    if (wEvdev >= 183 && wEvdev <= 193)
        return static_cast<std::uint16_t>(0x64 + (wEvdev - 183));
    switch (wEvdev) {
    case 194:
        return 0x76;
    case 96:
        return wExtended | 0x1C;
    case 97:
        return wExtended | 0x1D;
    case 98:
        return wExtended | 0x35;
    case 99:
        return wExtended | 0x37;
    case 100:
        return wExtended | 0x38;
    case 102:
        return wExtended | 0x47;
    case 103:
        return wExtended | 0x48;
    case 104:
        return wExtended | 0x49;
    case 105:
        return wExtended | 0x4B;
    case 106:
        return wExtended | 0x4D;
    case 107:
        return wExtended | 0x4F;
    case 108:
        return wExtended | 0x50;
    case 109:
        return wExtended | 0x51;
    case 110:
        return wExtended | 0x52;
    case 111:
        return wExtended | 0x53;
    case 119:
        return 0x45;
    case 125:
        return wExtended | 0x5B;
    case 126:
        return wExtended | 0x5C;
    case 127:
        return wExtended | 0x5D;
    default:
        return 0;
    }
}

std::uint16_t wVirtualKeyOfKeycodeF(xkb_keymap* xKeymap, xkb_keycode_t iKeycode, xkb_layout_index_t iLayout,
                                    xkb_keysym_t iSymNow)
{
    if (xKeymap) {
        const xkb_layout_index_t iKeyLayout = TXkbKeyLayouts(xKeymap, iLayout).iLayoutOfKeyF(iKeycode);
        if (iKeyLayout != XKB_LAYOUT_INVALID) {
            if (const std::uint16_t wVk = wOwnVirtualKeyF(xKeymap, iKeycode, iKeyLayout, iSymNow))
                return wVk;
        }
    }
    if (iKeycode < iXKeycodeOffset)
        return 0;
    return wVirtualKeyOfEvdevF(static_cast<std::uint16_t>(iKeycode - iXKeycodeOffset));
}

xkb_keycode_t iKeycodeOfVirtualKeyF(xkb_keymap* xKeymap, std::uint16_t wVk, xkb_layout_index_t iLayout)
{
    if (!xKeymap || wVk == 0)
        return 0;
    const auto fMatchF = [wVk](std::uint16_t wKeyVk) {
        return wKeyVk != 0 && (wKeyVk == wVk || wGenericVirtualKeyF(wKeyVk) == wVk);
    };
    const TXkbKeyLayouts xLayouts(xKeymap, iLayout);
    const xkb_keycode_t iMin = xkb_keymap_min_keycode(xKeymap);
    const xkb_keycode_t iMax = xkb_keymap_max_keycode(xKeymap);
    // Pass 0: keys whose own symbol and US position both name wVk (the real right Alt key,
    // not the keymap's helper key that also carries ISO_Level3_Shift); pass 1: keys of the
    // main block by their own symbol; pass 2: keypad keys by their own symbol (KP_End is
    // VK_END only when no End key exists); pass 3: US positions.
    for (int iPass = 0; iPass <= 3; ++iPass) {
        for (xkb_keycode_t iKeycode = iMin; iKeycode <= iMax; ++iKeycode) {
            const xkb_layout_index_t iKeyLayout = xLayouts.iLayoutOfKeyF(iKeycode);
            if (iKeyLayout == XKB_LAYOUT_INVALID)
                continue;
            const std::uint16_t wPositionVk =
                iKeycode >= iXKeycodeOffset
                    ? wVirtualKeyOfEvdevF(static_cast<std::uint16_t>(iKeycode - iXKeycodeOffset))
                    : 0;
            bool fKeypad = false;
            const std::uint16_t wKeyVk = wOwnVirtualKeyF(xKeymap, iKeycode, iKeyLayout, XKB_KEY_NoSymbol, &fKeypad);
            if (iPass == 0) {
                if (!fKeypad && fMatchF(wKeyVk) && fMatchF(wPositionVk))
                    return iKeycode;
                continue;
            }
            if (iPass == 3) {
                if (wKeyVk == 0 && fMatchF(wPositionVk))
                    return iKeycode;
                continue;
            }
            if (fKeypad != (iPass == 2))
                continue;
            if (fMatchF(wKeyVk))
                return iKeycode;
            // With NumLock off a keypad key gives its navigation symbol.
            if (fKeypad && fMatchF(wVirtualKeyOfKeysymF(iLevelSymF(xKeymap, iKeycode, iKeyLayout, 0))))
                return iKeycode;
        }
    }
    return 0;
}

QString sKeyNameOfVirtualKeyF(xkb_keymap* xKeymap, std::uint16_t wVk, xkb_layout_index_t iLayout)
{
    const xkb_keycode_t iKeycode = iKeycodeOfVirtualKeyF(xKeymap, wVk, iLayout);
    if (iKeycode == 0)
        return {};
    const xkb_layout_index_t iKeyLayout = TXkbKeyLayouts(xKeymap, iLayout).iLayoutOfKeyF(iKeycode);
    if (iKeyLayout == XKB_LAYOUT_INVALID)
        return {};
    xkb_keysym_t iSym = iLevelSymF(xKeymap, iKeycode, iKeyLayout, 0);
    if (fKeypadSymF(iSym) && wVirtualKeyOfKeysymF(iSym) != wVk) {
        const xkb_keysym_t iNumber = iKeypadNumberSymF(xKeymap, iKeycode, iKeyLayout);
        if (iNumber != XKB_KEY_NoSymbol)
            iSym = iNumber;
    }
    if (iSym == XKB_KEY_NoSymbol)
        return {};
    if (!fKeypadSymF(iSym)) {
        const std::uint32_t iChar = xkb_keysym_to_utf32(iSym);
        // One character, upper case where it has a single-character upper case ("ß" stays).
        if (iChar > 0x20 && iChar != 0x7F) {
            const char32_t cUpper = QChar::toUpper(static_cast<char32_t>(iChar));
            return QString::fromUcs4(&cUpper, 1);
        }
    }
    std::array<char, 64> Name{};
    if (xkb_keysym_get_name(iSym, Name.data(), Name.size()) <= 0)
        return {};
    QString sName = QString::fromLatin1(Name.data());
    // "Alt_L" -> "Alt": the hotkey frame knows the Alt key by the name "ALT".
    if (wGenericVirtualKeyF(wVk) != wVk || wVk == VK_SHIFT || wVk == VK_CONTROL || wVk == VK_MENU) {
        if (sName.endsWith(QLatin1String("_L")) || sName.endsWith(QLatin1String("_R")))
            sName.chop(2);
    }
    return sName;
}

std::shared_ptr<xkb_keymap> xKeymapOfLayoutF(const char* sLayout, const char* sVariant)
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> xContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                        &xkb_context_unref);
    if (!xContext)
        return {};
    const xkb_rule_names Names{"evdev", "pc105", sLayout, sVariant, nullptr};
    xkb_keymap* xKeymap = xkb_keymap_new_from_names(xContext.get(), &Names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!xKeymap)
        return {};
    return {xKeymap, &xkb_keymap_unref};
}
