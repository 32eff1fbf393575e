// Matching the keyboard hook's key events against the hotkey: the modifiers from the keys held
// (either side), Alt from the event's flags, presses only (a held key's repeats too), the key
// code as it stands, and codes beyond 16 bits refused.

#include "platform/HotkeyMatch.h"
#include "hook/TessaroHook.h"
#include "platform/SysUtils.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VirtualKeys;

namespace {

// The scan codes of the keys the cases press (the main block's, as a PC keyboard sends them).
constexpr std::uint32_t iScanShiftL = 0x2A;
constexpr std::uint32_t iScanShiftR = 0x36;
constexpr std::uint32_t iScanCtrl = 0x1D;
constexpr std::uint32_t iScanAlt = 0x38;
constexpr std::uint32_t iScanF5 = 0x3F;
constexpr std::uint32_t iScanF9 = 0x43;
constexpr std::uint32_t iScan1 = 0x02;
constexpr std::uint32_t iScanKeypad1 = 0x4F;

struct TKey
{
    std::uint16_t wVk;
    std::uint32_t iFlags;
    bool fHotkey; // the event is a press of the hotkey
};

// A press of the key with scan code iScan (extended: the right Ctrl or Alt), and its release.
constexpr std::uint32_t iDownF(std::uint32_t iScan, bool fExtended = false)
{
    return 1u | (iScan << 16) | (fExtended ? KeystrokeFlags::iExtended : 0u);
}
constexpr std::uint32_t iUpF(std::uint32_t iScan, bool fExtended = false)
{
    return iDownF(iScan, fExtended) | KeystrokeFlags::iWasDown | KeystrokeFlags::iRelease;
}
constexpr std::uint32_t iAlt = KeystrokeFlags::iAltDown;
constexpr std::uint32_t iRepeat = KeystrokeFlags::iWasDown;

const TShiftState eNone;
const TShiftState eShift = ssShift;
const TShiftState eCtrlShift = TShiftState(ssCtrl) | ssShift;
const TShiftState eAlt = ssAlt;

struct TCase
{
    const char* sWhat;
    TShiftState eHotkey;
    TShortCut wHotkey;
    std::vector<TKey> Keys;
};

} // namespace

TEST(HotkeyMatch, KeyEventsAgainstTheHotkey)
{
    const std::vector<TCase> Cases{
        {"F9 alone: the press, not the release",
         eNone,
         VK_F9,
         {{VK_F9, iDownF(iScanF9), true}, {VK_F9, iUpF(iScanF9), false}}},
        {"a held key's repeated presses each count",
         eNone,
         VK_F9,
         {{VK_F9, iDownF(iScanF9), true}, {VK_F9, iDownF(iScanF9) | iRepeat, true}, {VK_F9, iUpF(iScanF9), false}}},
        {"Ctrl and Shift held, then F5",
         eCtrlShift,
         VK_F5,
         {{VK_CONTROL, iDownF(iScanCtrl), false},
          {VK_SHIFT, iDownF(iScanShiftL), false},
          {VK_F5, iDownF(iScanF5), true},
          {VK_F5, iUpF(iScanF5), false}}},
        {"one modifier missing",
         eCtrlShift,
         VK_F5,
         {{VK_CONTROL, iDownF(iScanCtrl), false}, {VK_F5, iDownF(iScanF5), false}}},
        {"one modifier too many",
         eNone,
         VK_F9,
         {{VK_CONTROL, iDownF(iScanCtrl), false}, {VK_F9, iDownF(iScanF9), false}}},
        {"a modifier released before the key no longer counts",
         eShift,
         VK_F5,
         {{VK_SHIFT, iDownF(iScanShiftL), false},
          {VK_SHIFT, iUpF(iScanShiftL), false},
          {VK_F5, iDownF(iScanF5), false}}},
        {"the right Ctrl is Ctrl",
         TShiftState(ssCtrl),
         VK_F5,
         {{VK_CONTROL, iDownF(iScanCtrl, true), false}, {VK_F5, iDownF(iScanF5), true}}},
        {"Shift stays held while the other side's Shift is down",
         eShift,
         VK_F5,
         {{VK_SHIFT, iDownF(iScanShiftL), false},
          {VK_SHIFT, iDownF(iScanShiftR), false},
          {VK_SHIFT, iUpF(iScanShiftL), false},
          {VK_F5, iDownF(iScanF5), true},
          {VK_SHIFT, iUpF(iScanShiftR), false},
          {VK_F5, iDownF(iScanF5) | iRepeat, false}}},
        {"Alt comes from the event's flags",
         eAlt,
         VK_F9,
         {{VK_MENU, iDownF(iScanAlt) | iAlt, false}, {VK_F9, iDownF(iScanF9) | iAlt, true}}},
        {"an Alt key without the Alt flag (AltGr) is no Alt",
         eNone,
         VK_F9,
         {{VK_MENU, iDownF(iScanAlt, true), false}, {VK_F9, iDownF(iScanF9), true}}},
        {"the Alt flag alone makes Alt", eNone, VK_F9, {{VK_F9, iDownF(iScanF9) | iAlt, false}}},
        {"another key", eNone, VK_F9, {{VK_F5, iDownF(iScanF5), false}}},
        {"the top-row 1 is not the keypad 1",
         eNone,
         VK_0 + 1,
         {{VK_NUMPAD0 + 1, iDownF(iScanKeypad1), false}, {VK_0 + 1, iDownF(iScan1), true}}},
        {"no hotkey matches nothing, not even a key without code",
         eNone,
         0,
         {{0, iDownF(0), false}, {VK_F9, iDownF(iScanF9), false}}},
        {"modifiers alone are no hotkey",
         TShiftState(ssCtrl),
         0,
         {{VK_CONTROL, iDownF(iScanCtrl), false}, {VK_F9, iDownF(iScanF9), false}}},
        {"a stored text's prefix bits are no key of the hook's",
         eNone,
         static_cast<TShortCut>(scShift | VK_F5),
         {{VK_SHIFT, iDownF(iScanShiftL), false}, {VK_F5, iDownF(iScanF5), false}}},
        {"other members of the hotkey's modifiers are ignored",
         eCtrlShift | ssLeft | ssAltGr,
         VK_F5,
         {{VK_CONTROL, iDownF(iScanCtrl), false},
          {VK_SHIFT, iDownF(iScanShiftL), false},
          {VK_F5, iDownF(iScanF5), true}}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        THotkeyMatch xMatch;
        xMatch.SetHotkeyP(c.eHotkey, c.wHotkey);
        for (std::size_t i = 0; i < c.Keys.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(xMatch.fHotkeyF(c.Keys[i].wVk, c.Keys[i].iFlags), c.Keys[i].fHotkey);
        }
    }
}

// A new hotkey counts from the next event on, with the keys still held.
TEST(HotkeyMatch, ANewHotkeyKeepsTheKeysHeld)
{
    THotkeyMatch xMatch;
    xMatch.SetHotkeyP(eNone, VK_F9);
    EXPECT_FALSE(xMatch.fHotkeyF(VK_CONTROL, iDownF(iScanCtrl)));
    EXPECT_FALSE(xMatch.fHotkeyF(VK_F9, iDownF(iScanF9)));
    xMatch.SetHotkeyP(TShiftState(ssCtrl), VK_F9);
    EXPECT_TRUE(xMatch.fHotkeyF(VK_F9, iDownF(iScanF9) | iRepeat));
}

// A code the hook cannot have sent is refused when pressed, before it changes the keys held; a
// release of it is only taken in.
TEST(HotkeyMatch, CodesBeyond16BitsAreRefused)
{
    THotkeyMatch xMatch;
    xMatch.SetHotkeyP(eNone, VK_F9);
    EXPECT_THROW(xMatch.fHotkeyF(0x10000 + VK_SHIFT, iDownF(iScanShiftL)), ERangeError);
    EXPECT_FALSE(xMatch.KeyStateF().fDownF(VK_SHIFT));
    EXPECT_FALSE(xMatch.fHotkeyF(0x10000 + VK_F9, iUpF(iScanF9)));
    EXPECT_TRUE(xMatch.fHotkeyF(VK_F9, iDownF(iScanF9)));
}

TEST(HotkeyMatch, KeysDownBySide)
{
    struct TCase
    {
        const char* sWhat;
        std::vector<std::pair<std::uint16_t, std::uint32_t>> Keys;
        std::vector<std::uint16_t> Down;
        std::vector<std::uint16_t> Up;
    };
    const std::vector<TCase> Cases{
        {"left Shift", {{VK_SHIFT, iDownF(iScanShiftL)}}, {VK_SHIFT, VK_LSHIFT}, {VK_RSHIFT, VK_CONTROL}},
        {"right Ctrl", {{VK_CONTROL, iDownF(iScanCtrl, true)}}, {VK_CONTROL, VK_RCONTROL}, {VK_LCONTROL}},
        {"right Alt", {{VK_MENU, iDownF(iScanAlt, true)}}, {VK_MENU, VK_RMENU}, {VK_LMENU}},
        {"released again", {{VK_SHIFT, iDownF(iScanShiftR)}, {VK_SHIFT, iUpF(iScanShiftR)}}, {}, {VK_SHIFT, VK_RSHIFT}},
        {"a release of a key never pressed", {{VK_F5, iUpF(iScanF5)}}, {}, {VK_F5}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        THookKeyState xState;
        for (const auto& [wVk, iFlags] : c.Keys)
            xState.KeyP(wVk, iFlags);
        for (const std::uint16_t wVk : c.Down)
            EXPECT_TRUE(xState.fDownF(wVk)) << wVk;
        for (const std::uint16_t wVk : c.Up)
            EXPECT_FALSE(xState.fDownF(wVk)) << wVk;
    }
}
