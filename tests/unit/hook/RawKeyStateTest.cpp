// The raw key source's bookkeeping on an offline US keymap: what it reports for a stream of
// raw events from a physical keyboard and from the XTest device, with and without the marks
// of the program's own typing.

#include "platform/VirtualKeys.h"
#include "platform/x11/XRawKeys.h"
#include "platform/xkb/XkbVirtualKeys.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VirtualKeys;

namespace {

constexpr int iKeyboard = 10; // a physical keyboard
constexpr int iXTest = 5;     // the XTEST keyboard

// X keycodes of the US keymap.
constexpr std::uint32_t kcCtrl = 37;
constexpr std::uint32_t kcShift = 50;
constexpr std::uint32_t kcAlt = 64;
constexpr std::uint32_t kcF5 = 71;
constexpr std::uint32_t kc1 = 10;
constexpr std::uint32_t kcRightCtrl = 105;
constexpr std::uint32_t kcAltHelper = 204; // the keymap's second key bound to Alt

struct TEvent
{
    int iDevice;
    std::uint32_t iKeycode;
    bool fPress;
    bool fOwn;
    // Expected report: 0 = none.
    std::uint16_t wVk;
    std::uint32_t iFlags;
};

constexpr std::uint32_t iRelease = KeystrokeFlags::iRelease | KeystrokeFlags::iWasDown;
constexpr std::uint32_t iAlt = KeystrokeFlags::iAltDown;

constexpr std::uint32_t iScanF(std::uint32_t iScan)
{
    return 1u | (iScan << 16);
}

struct TSequence
{
    const char* sName;
    std::vector<TEvent> Events;
    TShiftState eAfter;
};

} // namespace

TEST(RawKeyState, Sequences)
{
    const std::vector<TSequence> Cases{
        {"Ctrl+Shift+F5 from the keyboard",
         {{iKeyboard, kcCtrl, true, false, VK_CONTROL, iScanF(0x1D)},
          {iKeyboard, kcShift, true, false, VK_SHIFT, iScanF(0x2A)},
          {iKeyboard, kcF5, true, false, VK_F5, iScanF(0x3F)},
          {iKeyboard, kcF5, false, false, VK_F5, iScanF(0x3F) | iRelease},
          {iKeyboard, kcShift, false, false, VK_SHIFT, iScanF(0x2A) | iRelease},
          {iKeyboard, kcCtrl, false, false, VK_CONTROL, iScanF(0x1D) | iRelease}},
         {}},
        {"Alt is in the flags while it is down, its own release included not",
         {{iKeyboard, kcAlt, true, false, VK_MENU, iScanF(0x38) | iAlt},
          {iKeyboard, kcF5, true, false, VK_F5, iScanF(0x3F) | iAlt},
          {iKeyboard, kcF5, false, false, VK_F5, iScanF(0x3F) | iRelease | iAlt},
          {iKeyboard, kcAlt, false, false, VK_MENU, iScanF(0x38) | iRelease}},
         {}},
        {"right Ctrl is an extended key",
         {{iKeyboard, kcRightCtrl, true, false, VK_CONTROL, iScanF(0x1D) | KeystrokeFlags::iExtended}},
         TShiftState(ssCtrl)},
        {"a repeated press has the was-down bit",
         {{iKeyboard, kc1, true, false, VK_0 + 1, iScanF(0x02)},
          {iKeyboard, kc1, true, false, VK_0 + 1, iScanF(0x02) | KeystrokeFlags::iWasDown}},
         {}},
        {"a release of a key that was never pressed is no event",
         {{iXTest, kcAltHelper, false, false, 0, 0}, {iXTest, kcF5, false, false, 0, 0}},
         {}},
        // The hotkey's modifiers are still held when the value is typed: the typing releases
        // them (own keys, not reported) and the user's later release is still reported.
        {"own typing while the user holds Ctrl and Shift",
         {{iKeyboard, kcCtrl, true, false, VK_CONTROL, iScanF(0x1D)},
          {iKeyboard, kcShift, true, false, VK_SHIFT, iScanF(0x2A)},
          {iXTest, kcShift, false, true, 0, 0},
          {iXTest, kcCtrl, false, true, 0, 0},
          {iXTest, kc1, true, true, 0, 0},
          {iXTest, kc1, false, true, 0, 0},
          {iKeyboard, kcShift, false, false, VK_SHIFT, iScanF(0x2A) | iRelease},
          {iKeyboard, kcCtrl, false, false, VK_CONTROL, iScanF(0x1D) | iRelease}},
         {}},
        {"XTest keys without the marks are reported",
         {{iXTest, kc1, true, false, VK_0 + 1, iScanF(0x02)},
          {iXTest, kc1, false, false, VK_0 + 1, iScanF(0x02) | iRelease}},
         {}},
    };
    const std::shared_ptr<xkb_keymap> xKeymap = xKeymapOfLayoutF("us");
    ASSERT_TRUE(xKeymap);
    for (const TSequence& c : Cases) {
        SCOPED_TRACE(c.sName);
        TXRawKeyState State;
        State.SetKeymapP(xKeymap, nullptr);
        for (std::size_t i = 0; i < c.Events.size(); ++i) {
            SCOPED_TRACE(i);
            const TEvent& e = c.Events[i];
            const std::optional<TXRawKeyState::TKey> Key = State.KeyF(e.iDevice, e.iKeycode, e.fPress, e.fOwn);
            ASSERT_EQ(Key.has_value(), e.wVk != 0);
            if (Key) {
                EXPECT_EQ(Key->wVk, e.wVk);
                EXPECT_EQ(Key->iFlags, e.iFlags) << std::hex << Key->iFlags;
            }
        }
        EXPECT_EQ(State.eShiftStateF(), c.eAfter);
    }
}

// Own typing changes the modifier state as it changes the server's: Shift typed for a capital
// is down in between, and nothing stays held.
TEST(RawKeyState, OwnTypingMovesTheState)
{
    const std::shared_ptr<xkb_keymap> xKeymap = xKeymapOfLayoutF("us");
    ASSERT_TRUE(xKeymap);
    TXRawKeyState State;
    State.SetKeymapP(xKeymap, nullptr);
    EXPECT_FALSE(State.KeyF(iXTest, kcShift, true, true));
    EXPECT_EQ(State.eShiftStateF(), TShiftState(ssShift));
    EXPECT_FALSE(State.KeyF(iXTest, kcShift, false, true));
    EXPECT_EQ(State.eShiftStateF(), TShiftState());
}

// Keys held when the source starts: their release is reported.
TEST(RawKeyState, KeysHeldAtStart)
{
    const std::shared_ptr<xkb_keymap> xKeymap = xKeymapOfLayoutF("us");
    ASSERT_TRUE(xKeymap);
    TXRawKeyState State;
    State.SetKeymapP(xKeymap, nullptr);
    std::bitset<256> Down;
    Down.set(kcF5);
    State.SetKeysDownP(Down);
    const auto Key = State.KeyF(iKeyboard, kcF5, false, false);
    ASSERT_TRUE(Key);
    EXPECT_EQ(Key->wVk, VK_F5);
    EXPECT_EQ(Key->iFlags, iScanF(0x3F) | iRelease);
}
