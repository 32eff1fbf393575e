// Planning on a Windows layout: what Windows answers per key (the four levels, Caps Lock, dead
// keys left out) becomes a keymap on which the planner types as Windows types injected keys:
// AltGr characters with left Ctrl and left Alt, never right Alt. The fixture is the German layout
// as Windows reports it, in part. Events are written "+1C"/"-1C" (press/release of the key with
// scan code 0x1C).

#include "Vx/keyboard/VxKeyboard.h"
#include "platform/SysUtils.h"
#include "platform/VirtualKeys.h"
#include "platform/xkb/XkbWindowsLayout.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <sstream>

using namespace Qt::Literals::StringLiterals;

namespace {

std::string sEventsTextF(const TKeyEventList& Events)
{
    std::ostringstream s;
    for (size_t i = 0; i < Events.size(); ++i) {
        char sBuf[8];
        std::snprintf(sBuf, sizeof sBuf, "%c%02X", Events[i].fDown ? '+' : '-', Events[i].wScan);
        s << (i == 0 ? "" : " ") << sBuf;
    }
    return s.str();
}

// Part of the German layout (00000407) as ToUnicodeEx answers: 0 for a dead key (´ and ^) and
// for levels without a character.
const std::vector<TWinKeyLevels> GermanKeys = {
    {0x29, {0, U'°', 0, 0}, false},       {0x02, {U'1', U'!', 0, 0}, false},     {0x03, {U'2', U'"', U'²', 0}, false},
    {0x04, {U'3', U'§', U'³', 0}, false}, {0x05, {U'4', U'$', 0, 0}, false},     {0x06, {U'5', U'%', 0, 0}, false},
    {0x0B, {U'0', U'=', U'}', 0}, false}, {0x0C, {U'ß', U'?', U'\\', 0}, false}, {0x0D, {0, 0, 0, 0}, false},
    {0x0F, {U'\t', 0, 0, 0}, false},      {0x10, {U'q', U'Q', U'@', 0}, true},   {0x12, {U'e', U'E', U'€', 0}, true},
    {0x15, {U'z', U'Z', 0, 0}, true},     {0x1B, {U'+', U'*', U'~', 0}, false},  {0x1C, {U'\r', 0, 0, 0}, false},
    {0x1E, {U'a', U'A', 0, 0}, true},     {0x27, {U'ö', U'Ö', 0, 0}, true},      {0x33, {U',', U';', 0, 0}, false},
    {0x34, {U'.', U':', 0, 0}, false},    {0x35, {U'-', U'_', 0, 0}, false},     {0x39, {U' ', U' ', 0, 0}, false},
};

const std::shared_ptr<xkb_keymap>& xGermanKeymapF()
{
    static const std::shared_ptr<xkb_keymap> xKeymap = xWindowsLayoutKeymapF(GermanKeys, u"Windows 00000407"_s);
    return xKeymap;
}

TKeyboardView xGermanViewF(std::vector<std::uint16_t> HeldKeys = {}, bool fCapsLock = false)
{
    TKeyboardView xView;
    xView.xKeymap = xGermanKeymapF();
    xView.HeldKeys = std::move(HeldKeys);
    if (fCapsLock)
        xView.iLockedMods = 1u << xkb_keymap_mod_get_index(xView.xKeymap.get(), XKB_MOD_NAME_CAPS);
    return xView;
}

struct TWinPlanCase
{
    const char* sName;
    std::vector<std::uint16_t> HeldKeys;
    bool fCapsLock;
    QString sText;
    const char* sExpected;
};

std::ostream& operator<<(std::ostream& os, const TWinPlanCase& x)
{
    return os << x.sName;
}

// Scan codes of the modifier keys: left Ctrl, left Shift, left Alt, right Ctrl and right Alt
// (the evdev codes of the extended keys).
constexpr std::uint16_t wLCtrl = 0x1D, wLShift = 0x2A, wLAlt = 0x38, wRCtrl = 0x61, wRAlt = 0x64;

const TWinPlanCase WinPlanCases[] = {
    {"value_with_enter", {}, false, u"12.34\r"_s, "+02 -02 +03 -03 +34 -34 +04 -04 +05 -05 +1C -1C"},
    {"decimal_comma_and_tab", {}, false, u"12,5\t"_s, "+02 -02 +03 -03 +33 -33 +06 -06 +0F -0F"},
    {"negative_value", {}, false, u"-0,5"_s, "+35 -35 +0B -0B +33 -33 +06 -06"},
    {"capital_then_small", {}, false, u"Az"_s, "+2A +1E -1E -2A +15 -15"},
    // AltGr as Windows takes injected keys: left Ctrl and left Alt, released in the order
    // Shift, Ctrl, Alt.
    {"at_sign_with_ctrl_alt", {}, false, u"@"_s, "+1D +38 +10 -10 -1D -38"},
    {"euro_after_digit", {}, false, u"5€"_s, "+06 -06 +1D +38 +12 -12 -1D -38"},
    {"umlaut_capital", {}, false, u"Ö"_s, "+2A +27 -27 -2A"},
    // Caps Lock on: a small letter needs Shift, a capital none; digits stay.
    {"caps_lock_small_letter", {}, true, u"a1"_s, "+2A +1E -1E -2A +02 -02"},
    {"caps_lock_capital", {}, true, u"A"_s, "+1E -1E"},
    // The user holds AltGr (Windows reports left Ctrl and right Alt down): both are released
    // before a digit, by the keys that hold them.
    {"altgr_held_released_before_digit", {wLCtrl, wRAlt}, false, u"5"_s, "-1D -64 +06 -06"},
    {"right_ctrl_held_released", {wRCtrl}, false, u"1"_s, "-61 +02 -02"},
    {"shift_held_kept_for_capital", {wLShift}, false, u"Q"_s, "+10 -10 -2A"},
    {"alt_held_released", {wLAlt}, false, u"0"_s, "-38 +0B -0B"},
};

class WinLayoutPlanTest : public ::testing::TestWithParam<TWinPlanCase>
{
};

TEST_P(WinLayoutPlanTest, GivesTheKeySequence)
{
    const TWinPlanCase& x = GetParam();
    const TKeyPlan xPlan = PlanStringF(xGermanViewF(x.HeldKeys, x.fCapsLock), x.sText, false, 0);
    EXPECT_EQ(sEventsTextF(xPlan.Events), x.sExpected);
    EXPECT_FALSE(xPlan.eShiftStateHeld);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, WinLayoutPlanTest, ::testing::ValuesIn(WinPlanCases),
                         [](const auto& xInfo) { return std::string(xInfo.param.sName); });

TEST(WinLayoutTest, DeadKeysAndMissingCharactersAreRefusedWhole)
{
    // ^ and ´ are dead keys on this layout: typing them would leave an accent waiting in the
    // target, so they count as missing, and the text is refused before any event is planned.
    for (const QString& sText : {u"12^"_s, u"´"_s, u"1µ"_s, u"x"_s}) {
        try {
            PlanStringF(xGermanViewF(), sText, false, 0);
            ADD_FAILURE() << sText.toStdString() << " was planned";
        } catch (const ERangeError& e) {
            EXPECT_TRUE(e.Message().contains(u"Windows 00000407"_s)) << e.Message().toStdString();
        }
    }
}

TEST(WinLayoutTest, VirtualKeysFindTheirKeys)
{
    const TKeyboardView xView = xGermanViewF();
    EXPECT_EQ(wScanOfVirtualKeyF(xView, VirtualKeys::VK_RETURN), 0x1C);
    EXPECT_EQ(wScanOfVirtualKeyF(xView, VirtualKeys::VK_SHIFT), wLShift);
    EXPECT_EQ(wScanOfVirtualKeyF(xView, 'Z'), 0x15);
    EXPECT_EQ(sLayoutNameF(xView), u"Windows 00000407"_s);
}

TEST(WinLayoutTest, KeysOutsideTheMainBlockAndRepeatedKeysAreLeftOut)
{
    std::vector<TWinKeyLevels> Keys = GermanKeys;
    // A second answer for the key of "1" and a key with a scan code beyond the main block.
    Keys.push_back({0x02, {U'x', 0, 0, 0}, false});
    Keys.push_back({0x80, {U'y', 0, 0, 0}, false});
    TKeyboardView xView;
    xView.xKeymap = xWindowsLayoutKeymapF(Keys, u"Test \"quoted\" \\ name"_s);
    EXPECT_EQ(sEventsTextF(PlanStringF(xView, u"1"_s, false, 0).Events), "+02 -02");
    EXPECT_THROW(PlanStringF(xView, u"x"_s, false, 0), ERangeError);
    EXPECT_THROW(PlanStringF(xView, u"y"_s, false, 0), ERangeError);
}

} // namespace
