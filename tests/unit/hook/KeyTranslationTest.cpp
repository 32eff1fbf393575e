// Virtual keys on X11 keymaps built offline for the US and German layouts: keys by their
// symbol, keypad keys by NumLock, the modifier keys, names, and the way back.

#include "platform/VirtualKeys.h"
#include "platform/xkb/XkbVirtualKeys.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;

namespace {

struct TKeyCase
{
    const char* sLayout;
    std::uint16_t wVk;
    xkb_keycode_t iKeycode; // X keycode = evdev code + 8
    QString sName;
};

} // namespace

TEST(KeyTranslation, KeysAndNamesOfVirtualKeys)
{
    const std::vector<TKeyCase> Cases{
        {"us", VK_A, 38, u"A"_s},
        {"us", VK_A + 25, 52, u"Z"_s},
        {"de", VK_A + 25, 29, u"Z"_s}, // the German z sits where the US y is
        {"de", VK_A + 24, 52, u"Y"_s},
        {"us", VK_F5, 71, u"F5"_s},
        {"us", VK_OEM_MINUS, 20, u"-"_s},
        {"de", VK_OEM_MINUS, 61, u"-"_s},
        {"de", VK_OEM_4, 20, u"ß"_s},
        {"de", VK_OEM_1, 34, u"Ü"_s},
        {"de", VK_OEM_3, 47, u"Ö"_s},
        {"de", VK_OEM_7, 48, u"Ä"_s},
        {"de", VK_OEM_2, 51, u"#"_s},
        {"de", VK_OEM_PLUS, 35, u"+"_s},
        {"de", VK_OEM_5, 49, u"dead_circumflex"_s},
        {"us", VK_OEM_COMMA, 59, u","_s},
        {"de", VK_OEM_PERIOD, 60, u"."_s},
        {"de", VK_OEM_102, 94, u"<"_s},
        {"us", VK_SHIFT, 50, u"Shift"_s},
        {"us", VK_RSHIFT, 62, u"Shift"_s},
        {"us", VK_CONTROL, 37, u"Control"_s},
        {"us", VK_RCONTROL, 105, u"Control"_s},
        {"us", VK_MENU, 64, u"Alt"_s}, // the hotkey frame knows Alt by this name
        {"us", VK_RMENU, 108, u"Alt"_s},
        {"de", VK_RMENU, 108, u"ISO_Level3_Shift"_s},
        {"us", VK_NUMPAD0 + 1, 87, u"KP_1"_s},
        {"us", VK_DECIMAL, 91, u"KP_Decimal"_s},
        {"de", VK_DECIMAL, 91, u"KP_Separator"_s},
        {"us", VK_ADD, 86, u"KP_Add"_s},
        {"us", VK_END, 115, u"End"_s}, // the End key, not the keypad's 1
        {"us", VK_RETURN, 36, u"Return"_s},
        {"us", VK_LWIN, 133, u"Super_L"_s},
        {"us", VK_OEM_8, 0, u""_s}, // no such key
    };
    for (const TKeyCase& c : Cases) {
        SCOPED_TRACE(std::string(c.sLayout) + " " + std::to_string(c.wVk));
        const std::shared_ptr<xkb_keymap> xKeymap = xKeymapOfLayoutF(c.sLayout);
        ASSERT_TRUE(xKeymap);
        EXPECT_EQ(iKeycodeOfVirtualKeyF(xKeymap.get(), c.wVk, 0), c.iKeycode);
        EXPECT_EQ(sKeyNameOfVirtualKeyF(xKeymap.get(), c.wVk, 0), c.sName);
    }
}

TEST(KeyTranslation, VirtualKeysOfKeycodes)
{
    struct TCase
    {
        const char* sLayout;
        xkb_keycode_t iKeycode;
        xkb_keysym_t iSymNow;
        std::uint16_t wVk;
    };
    const std::vector<TCase> Cases{
        {"de", 29, XKB_KEY_NoSymbol, VK_A + 25},
        {"us", 29, XKB_KEY_NoSymbol, VK_A + 24},
        {"us", 10, XKB_KEY_exclam, VK_0 + 1}, // Shift+1 is still the key 1
        {"de", 87, XKB_KEY_KP_1, VK_NUMPAD0 + 1},
        {"de", 87, XKB_KEY_KP_End, VK_END},
        {"de", 87, XKB_KEY_NoSymbol, VK_NUMPAD0 + 1},
        {"de", 108, XKB_KEY_NoSymbol, VK_RMENU},
        {"us", 64, XKB_KEY_NoSymbol, VK_LMENU},
        {"de", 20, XKB_KEY_NoSymbol, VK_OEM_4},
        {"us", 191, XKB_KEY_NoSymbol, VK_F1 + 12}, // F13 carries XF86Tools; its position decides
        {"us", 3, XKB_KEY_NoSymbol, 0},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(std::string(c.sLayout) + " " + std::to_string(c.iKeycode));
        const std::shared_ptr<xkb_keymap> xKeymap = xKeymapOfLayoutF(c.sLayout);
        ASSERT_TRUE(xKeymap);
        EXPECT_EQ(wVirtualKeyOfKeycodeF(xKeymap.get(), c.iKeycode, 0, c.iSymNow), c.wVk);
    }
}

// Every virtual key that has a key comes back from that key (generic modifier codes aside):
// no two codes share a key, so the hook reports what the typing sends.
TEST(KeyTranslation, WayBack)
{
    for (const char* sLayout : {"us", "de"}) {
        const std::shared_ptr<xkb_keymap> xKeymap = xKeymapOfLayoutF(sLayout);
        ASSERT_TRUE(xKeymap);
        for (std::uint16_t wVk = VK_BACK; wVk <= 0xFE; ++wVk) {
            const xkb_keycode_t iKeycode = iKeycodeOfVirtualKeyF(xKeymap.get(), wVk, 0);
            // VK_CLEAR lives on the keypad's 5 and comes back as VK_NUMPAD5 with NumLock on.
            if (iKeycode == 0 || wVk == VK_CLEAR)
                continue;
            SCOPED_TRACE(std::string(sLayout) + " " + std::to_string(wVk));
            EXPECT_EQ(wGenericVirtualKeyF(wVirtualKeyOfKeycodeF(xKeymap.get(), iKeycode, 0)), wGenericVirtualKeyF(wVk));
        }
    }
}

TEST(KeyTranslation, ScanCodesOfTheHookFlags)
{
    EXPECT_EQ(wScanCodeOfEvdevF(63), 0x3F);         // F5
    EXPECT_EQ(wScanCodeOfEvdevF(29), 0x1D);         // left Ctrl
    EXPECT_EQ(wScanCodeOfEvdevF(97), 0x100 | 0x1D); // right Ctrl, extended
    EXPECT_EQ(wScanCodeOfEvdevF(100), 0x100 | 0x38);
    EXPECT_EQ(wScanCodeOfEvdevF(107), 0x100 | 0x4F); // End
    EXPECT_EQ(wScanCodeOfEvdevF(183), 0x64);         // F13
    EXPECT_EQ(wScanCodeOfEvdevF(0), 0);
    EXPECT_EQ(wScanCodeOfEvdevF(240), 0);
}
