// Keystroke planning on keymaps compiled offline from xkb-data, and the class methods of
// the keyboard unit on a recording backend. Events are written as "+1C" (press of evdev key
// 0x1C) and "-1C" (release) so that a table row reads like the key sequence.

#include "Vx/core/VxConsole.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "platform/SysUtils.h"
#include "platform/VirtualKeys.h"
#include "platform/fake/RecordingKeyInjector.h"
#include "platform/xkb/XkbVirtualKeys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <map>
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

std::string sEventsTextF(const TKeyPlan& xPlan)
{
    return sEventsTextF(xPlan.Events);
}

// Compiling a keymap takes a while: one per layout string for the whole run.
const TKeyboardView& xKeyboardF(const std::string& sLayouts)
{
    static std::map<std::string, TKeyboardView> Cache;
    auto it = Cache.find(sLayouts);
    if (it == Cache.end())
        it = Cache.emplace(sLayouts, xOfflineKeyboardViewF(sLayouts)).first;
    return it->second;
}

TKeyboardView xKeyboardF(const std::string& sLayouts, std::vector<std::uint16_t> HeldKeys, std::uint32_t iLayout = 0)
{
    TKeyboardView xView = xKeyboardF(sLayouts);
    xView.HeldKeys = std::move(HeldKeys);
    xView.iLayout = iLayout;
    return xView;
}

struct TPlanCase
{
    const char* sName;
    const char* sLayouts;
    std::vector<std::uint16_t> HeldKeys;
    QString sText;
    bool fExtended;
    const char* sExpected;
};

std::ostream& operator<<(std::ostream& os, const TPlanCase& x)
{
    return os << x.sName;
}

// evdev codes of keys held at the start in the cases below.
constexpr std::uint16_t wLCtrl = 0x1D, wLShift = 0x2A, wRShift = 0x36, wAltGr = 0x64, wLAlt = 0x38;

const TPlanCase PlanCases[] = {
    // The measurement value with Enter: digits, full stop and Return, no modifier at all.
    {"de_value_with_enter", "de", {}, u"12.34\r"_s, false, "+02 -02 +03 -03 +34 -34 +04 -04 +05 -05 +1C -1C"},
    {"de_decimal_comma", "de", {}, u"12,34"_s, false, "+02 -02 +03 -03 +33 -33 +04 -04 +05 -05"},
    {"de_capital_a", "de", {}, u"A"_s, false, "+2A +1E -1E -2A"},
    {"de_capital_then_small", "de", {}, u"Ab"_s, false, "+2A +1E -1E -2A +30 -30"},
    {"de_two_capitals_one_shift", "de", {}, u"AB"_s, false, "+2A +1E -1E +30 -30 -2A"},
    // The German layout puts z and y the other way round.
    {"de_z_and_y", "de", {}, u"zy"_s, false, "+15 -15 +2C -2C"},
    // Third-level characters go through AltGr (right Alt), never Ctrl+Alt.
    {"de_at_sign", "de", {}, u"@"_s, false, "+64 +10 -10 -64"},
    {"de_at_between_letters", "de", {}, u"a@b"_s, false, "+1E -1E +64 +10 -10 -64 +30 -30"},
    {"de_euro", "de", {}, u"5€"_s, false, "+06 -06 +64 +12 -12 -64"},
    {"de_bar", "de", {}, u"|"_s, false, "+64 +56 -56 -64"},
    {"de_brace", "de", {}, u"{"_s, false, "+64 +08 -08 -64"},
    {"de_tilde", "de", {}, u"~"_s, false, "+64 +1B -1B -64"},
    {"de_umlauts_and_sharp_s", "de", {}, u"äöüß"_s, false, "+28 -28 +27 -27 +1A -1A +0C -0C"},
    {"de_capital_umlaut", "de", {}, u"Ä"_s, false, "+2A +28 -28 -2A"},
    {"de_minus_from_main_block", "de", {}, u"-"_s, false, "+35 -35"},
    {"de_tab_and_space", "de", {}, u"\t "_s, false, "+0F -0F +39 -39"},
    {"us_value_with_enter", "us", {}, u"12.34\r"_s, false, "+02 -02 +03 -03 +34 -34 +04 -04 +05 -05 +1C -1C"},
    {"us_decimal_comma", "us", {}, u"12,34"_s, false, "+02 -02 +03 -03 +33 -33 +04 -04 +05 -05"},
    {"us_capital_a", "us", {}, u"A"_s, false, "+2A +1E -1E -2A"},
    {"us_capital_then_small", "us", {}, u"Ab"_s, false, "+2A +1E -1E -2A +30 -30"},
    {"us_z_and_y", "us", {}, u"zy"_s, false, "+2C -2C +15 -15"},
    {"us_at_sign", "us", {}, u"@"_s, false, "+2A +03 -03 -2A"},
    {"us_bar_brace_tilde", "us", {}, u"|{~"_s, false, "+2A +2B -2B +1A -1A +29 -29 -2A"},

    // Modifiers held at the start (the hotkey's Ctrl+Shift): released before the first
    // character that does not need them, Shift kept where it is needed and released at the end.
    {"held_ctrl_digit", "de", {wLCtrl}, u"5"_s, false, "-1D +06 -06"},
    {"held_shift_capital", "de", {wLShift}, u"A"_s, false, "+1E -1E -2A"},
    {"held_right_shift_small", "de", {wRShift}, u"a"_s, false, "-36 +1E -1E"},
    {"held_ctrl_shift_value",
     "de",
     {wLCtrl, wLShift},
     u"12.34\r"_s,
     false,
     "-2A -1D +02 -02 +03 -03 +34 -34 +04 -04 +05 -05 +1C -1C"},
    {"held_ctrl_shift_capital", "de", {wLCtrl, wLShift}, u"A1"_s, false, "-1D +1E -1E -2A +02 -02"},
    {"held_altgr_at", "de", {wAltGr}, u"@"_s, false, "+10 -10 -64"},
    {"held_alt_at_on_us", "us", {wLAlt}, u"@"_s, false, "+2A -38 +03 -03 -2A"},
    {"us_held_ctrl_shift_value", "us", {wLCtrl, wLShift}, u"1,5"_s, false, "-2A -1D +02 -02 +33 -33 +06 -06"},

    // Extended mode: "~" commands press and release modifiers, characters carry none.
    {"ext_ctrl_alt_q", "de", {}, u"~c~aq~d~b"_s, true, "+1D +38 +10 -10 -1D -38"},
    {"ext_unknown_command_types_letter", "de", {}, u"~x"_s, true, "+2D -2D"},
    {"ext_double_tilde_keeps_command", "de", {}, u"~~S"_s, true, "+2A"},
    {"ext_lower_case_command", "de", {}, u"~s"_s, true, "+2A"},
    {"ext_shift_around_letters", "de", {}, u"~Sab~T"_s, true, "+2A +1E -1E +30 -30 -2A"},
    {"ext_capital_typed_without_shift", "de", {}, u"A"_s, true, "+1E -1E"},
    {"ext_at_typed_without_altgr", "de", {}, u"@"_s, true, "+10 -10"},
    {"ext_held_ctrl_released_at_end", "de", {wLCtrl}, u"5"_s, true, "+06 -06 -1D"},
    {"ext_command_letters_upper", "us", {}, u"~A~B~C~D~S~T"_s, true, "+38 -38 +1D -1D +2A -2A"},
};

class PlanTest : public ::testing::TestWithParam<TPlanCase>
{
};

TEST_P(PlanTest, GivesTheKeySequence)
{
    const TPlanCase& x = GetParam();
    const TKeyPlan xPlan = PlanStringF(xKeyboardF(x.sLayouts, x.HeldKeys), x.sText, x.fExtended, 0);
    EXPECT_EQ(sEventsTextF(xPlan), x.sExpected);
    EXPECT_FALSE(xPlan.eShiftStateHeld & (ssShift | ssCtrl | ssAlt | ssAltGr)) << "modifier left held";
}

INSTANTIATE_TEST_SUITE_P(Keyboard, PlanTest, ::testing::ValuesIn(PlanCases),
                         [](const auto& xInfo) { return std::string(xInfo.param.sName); });

TEST(PlanTest, KeysFollowTheActiveLayoutOfTheKeymap)
{
    EXPECT_EQ(sEventsTextF(PlanStringF(xKeyboardF("de,us", {}, 0), u"z@"_s, false, 0)), "+15 -15 +64 +10 -10 -64");
    EXPECT_EQ(sEventsTextF(PlanStringF(xKeyboardF("de,us", {}, 1), u"z@"_s, false, 0)), "+2C -2C +2A +03 -03 -2A");
}

// Keys that carry fewer layouts than the active index follow their own rule from the keymap
// (wrap by default, clamp, redirect): the typing and the virtual-key translation look every key
// up the way the server translates it. AD01-AD05 are evdev 0x10-0x14.
TEST(PlanTest, KeysWithFewerLayoutsFollowTheKeymapsRule)
{
    const auto sKeymapF = [](const char* sSymbols) {
        return std::string("xkb_keymap {\n"
                           "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
                           "  xkb_types { include \"complete\" };\n"
                           "  xkb_compat { include \"complete\" };\n"
                           "  xkb_symbols { include \"pc\"\n") +
               sSymbols + "  };\n};\n";
    };
    // Two layouts; AD05 and the keys of "pc" (Shift, Return) carry only the first.
    const std::string sTwo = sKeymapF("    key <AD01> { [ q, Q ], [ a, A ] };\n"
                                      "    key <AD02> { [ w, W ], [ x, X ] };\n"
                                      "    key <AD05> { [ u, U ] };\n");
    // Three layouts; AD02 wraps (the default), AD03 clamps, AD04 is redirected to the second.
    const std::string sThree = sKeymapF("    key <AD01> { [ q, Q ], [ a, A ], [ z, Z ] };\n"
                                        "    key <AD02> { [ w, W ], [ x, X ] };\n"
                                        "    key <AD03> { groupsClamp, [ e, E ], [ y, Y ] };\n"
                                        "    key <AD04> { groupsRedirect = Group2, [ r, R ], [ t, T ] };\n"
                                        "    key <AD05> { [ u, U ] };\n");
    const struct
    {
        const std::string& sKeymap;
        std::uint32_t iLayout;
        QString sText;
        const char* sExpected;
    } Cases[] = {
        {sTwo, 0, u"qwu\r"_s, "+10 -10 +11 -11 +14 -14 +1C -1C"},
        {sTwo, 1, u"axU\r"_s, "+10 -10 +11 -11 +2A +14 -14 -2A +1C -1C"},
        {sThree, 1, u"axytu"_s, "+10 -10 +11 -11 +12 -12 +13 -13 +14 -14"},
        {sThree, 2, u"zwytu"_s, "+10 -10 +11 -11 +12 -12 +13 -13 +14 -14"},
    };
    for (const auto& x : Cases) {
        SCOPED_TRACE("layouts in keymap: " + std::string(&x.sKeymap == &sTwo ? "2" : "3") + ", active " +
                     std::to_string(x.iLayout));
        const TKeyboardView xView = xKeyboardViewOfKeymapTextF(x.sKeymap.c_str(), x.iLayout);
        EXPECT_EQ(sEventsTextF(PlanStringF(xView, x.sText, false, 0)), x.sExpected);
        // The virtual key of each letter names the key that types it, and back.
        for (const QChar c : x.sText) {
            if (!c.isLetter())
                continue;
            const auto wVk = static_cast<std::uint16_t>(c.toUpper().unicode());
            const std::uint16_t wScan = wScanOfVirtualKeyF(xView, wVk);
            EXPECT_EQ(sEventsTextF(PlanStringF(xView, QString(c.toLower()), false, 0)),
                      sEventsTextF(TKeyEventList{{wScan, true, 0}, {wScan, false, 0}}))
                << "virtual key " << char(wVk);
            EXPECT_EQ(wVirtualKeyOfKeycodeF(xView.xKeymap.get(), wScan + iXKeycodeOffset, x.iLayout), wVk);
            EXPECT_EQ(sKeyNameOfVirtualKeyF(xView.xKeymap.get(), wVk, x.iLayout), QString(c.toUpper()));
        }
    }
}

// The user's Caps Lock or NumLock changes the level a key gives; the plan follows it instead
// of typing inverted letters.
TEST(PlanTest, LockedModifiersAreTakenIntoAccount)
{
    const auto xLockedF = [](const char* sLayouts, const char* sMod) {
        TKeyboardView xView = xKeyboardF(sLayouts);
        xView.iLockedMods = 1u << xkb_keymap_mod_get_index(xView.xKeymap.get(), sMod);
        return xView;
    };
    const struct
    {
        const char* sLayouts;
        const char* sMod;
        QString sText;
        const char* sExpected;
    } Cases[] = {
        {"de", XKB_MOD_NAME_CAPS, u"Ab1.ä"_s, "+1E -1E +2A +30 -30 -2A +02 -02 +34 -34 +2A +28 -28 -2A"},
        {"us", XKB_MOD_NAME_CAPS, u"aB@"_s, "+2A +1E -1E -2A +30 -30 +2A +03 -03 -2A"},
        {"de", XKB_MOD_NAME_NUM, u"12,5\r"_s, "+02 -02 +03 -03 +33 -33 +06 -06 +1C -1C"},
    };
    for (const auto& x : Cases) {
        SCOPED_TRACE(std::string(x.sLayouts) + " " + x.sMod);
        EXPECT_EQ(sEventsTextF(PlanStringF(xLockedF(x.sLayouts, x.sMod), x.sText, false, 0)), x.sExpected);
    }
    // The German sharp s gives the capital on that key while Caps Lock is on: not typeable then.
    EXPECT_THROW(PlanStringF(xLockedF("de", XKB_MOD_NAME_CAPS), u"ß"_s, false, 0), ERangeError);
}

struct TUntypableCase
{
    const char* sLayouts;
    QString sText;
};

TEST(PlanTest, UntypableCharacterIsARangeError)
{
    const TUntypableCase Cases[] = {
        {"us", u"12ä"_s},               // no umlaut on the US layout
        {"us", u"5€"_s},                // nor the euro sign
        {"de", u"^"_s},                 // only a dead key on German
        {"de", u"1\U0001F600"_s},       // outside every layout
        {"de", QString(QChar(0xD800))}, // a lone surrogate is no character
        {"de", u"\u0007"_s},            // a control character without a key
    };
    for (const TUntypableCase& x : Cases) {
        SCOPED_TRACE(x.sText.toStdString() + " on " + x.sLayouts);
        EXPECT_THROW(PlanStringF(xKeyboardF(x.sLayouts), x.sText, false, 0), ERangeError);
    }
    try {
        PlanStringF(xKeyboardF("us"), u"a€"_s, false, 0);
        FAIL() << "no error";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(),
                  u"Das Zeichen „€“ (U+20AC) kann auf der Tastaturbelegung „English (US)“ nicht getippt werden"_s);
    }
}

TEST(PlanTest, TimeStampIsWrittenIntoEveryEvent)
{
    const TKeyEventList Events = PlanStringF(xKeyboardF("de"), u"A"_s, false, 250).Events;
    ASSERT_EQ(Events.size(), 4u);
    for (const TKeyEvent& x : Events)
        EXPECT_EQ(x.iTimeMs, 250);
    EXPECT_THROW(PlanStringF(xKeyboardF("de"), u"1"_s, false, -1), ERangeError);
}

TEST(PlanTest, VirtualKeysFindTheirKeys)
{
    namespace VK = VirtualKeys;
    const struct
    {
        const char* sLayouts;
        std::uint16_t wVk;
        std::uint16_t wScan;
    } Cases[] = {
        {"de", VK::VK_RETURN, 0x1C},
        {"de", VK::VK_TAB, 0x0F},
        {"de", '1', 0x02},
        {"de", 'Y', 0x2C},
        {"us", 'Y', 0x15},
        {"de", VK::VK_SHIFT, 0x2A},
        {"de", VK::VK_LCONTROL, 0x1D},
        {"de", VK::VK_MENU, 0x38},
        {"de", VK::VK_F5, 0x3F},
        {"de", VK::VK_NUMPAD0 + 1, 0x4F},
        {"de", VK::VK_OEM_PERIOD, 0x34},
        {"de", VK::VK_OEM_MINUS, 0x35},
        {"de", VK::VK_LBUTTON, 0},
        {"de", 0xFF, 0},
    };
    for (const auto& x : Cases) {
        SCOPED_TRACE(std::string(x.sLayouts) + " vk " + std::to_string(x.wVk));
        EXPECT_EQ(wScanOfVirtualKeyF(xKeyboardF(x.sLayouts), x.wVk), x.wScan);
    }
}

TEST(KeyboardRoutines, ShiftStateText)
{
    const struct
    {
        TShiftState eSS;
        QString sText;
    } Cases[] = {
        {{}, u""_s},
        {ssCtrl, u"CTRL"_s},
        {ssAlt, u"ALT"_s},
        {ssShift, u"SHIFT"_s},
        {ssCtrl | ssAlt, u"CTRL ALT"_s},
        {ssShift | ssCtrl, u"CTRL SHIFT"_s},
        {ssShift | ssAlt, u"ALT SHIFT"_s},
        {ssShift | ssAlt | ssCtrl, u"CTRL ALT SHIFT"_s},
        {ssShift | ssLeft | ssDouble | ssAltGr, u"SHIFT"_s},
    };
    for (const auto& x : Cases)
        EXPECT_EQ(sShiftStateTextF(x.eSS), x.sText) << x.eSS.toInt();
}

TEST(KeyboardRoutines, ScanShiftByteAndModifierKey)
{
    EXPECT_EQ(eVkScanShiftF(0x00), TShiftState());
    EXPECT_EQ(eVkScanShiftF(0x01), TShiftState(ssShift));
    EXPECT_EQ(eVkScanShiftF(0x06), ssCtrl | ssAlt);
    EXPECT_EQ(eVkScanShiftF(0xFF), ssShift | ssCtrl | ssAlt);
    EXPECT_EQ(wModifierVkF(ssShift), VirtualKeys::VK_SHIFT);
    EXPECT_EQ(wModifierVkF(ssAlt), VirtualKeys::VK_MENU);
    EXPECT_EQ(wModifierVkF(ssCtrl), VirtualKeys::VK_LCONTROL);
    EXPECT_EQ(wModifierVkF({}), 0);
    EXPECT_EQ(wModifierVkF(ssCtrl | ssShift), 0);
    EXPECT_EQ(wModifierVkF(ssAltGr), 0);
}

// The class methods on a recording backend.
class KeyboardClassTest : public ::testing::Test
{
protected:
    void SetUp() override { UseP(xKeyboardF("de")); }
    void TearDown() override
    {
        TVxKeyboard::SetInjectorP(nullptr);
        iKeystrokeMs = 0;
    }
    void UseP(TKeyboardView xView)
    {
        xRec = std::make_shared<TRecordingKeyInjector>(std::move(xView));
        TVxKeyboard::SetInjectorP(xRec);
    }
    std::shared_ptr<TRecordingKeyInjector> xRec;
};

// The plan leaves the module variable alone; the call that sends takes the plan's state.
TEST_F(KeyboardClassTest, OnlySendingUpdatesTheHeldModifiers)
{
    UseP(xKeyboardF("de", {wLCtrl}));
    eShiftStateHeld = ssAlt;
    const TKeyPlan xPlan = PlanStringF(xRec->xView, u"~S5"_s, true, 0);
    EXPECT_EQ(eShiftStateHeld, TShiftState(ssAlt));
    EXPECT_EQ(xPlan.eShiftStateHeld, TShiftState());
    TVxKeyboard::SendString(u"~S5"_s, true);
    EXPECT_EQ(eShiftStateHeld, xPlan.eShiftStateHeld);
    ASSERT_EQ(xRec->Sent.size(), 1u);
    EXPECT_EQ(xRec->Sent[0], xPlan.Events);
}

// The unit never picks a backend itself: whoever uses it sets one.
TEST_F(KeyboardClassTest, WithoutBackendNothingIsTypedAndTheCallerIsTold)
{
    TVxKeyboard::SetInjectorP(nullptr);
    EXPECT_THROW(TVxKeyboard::SendString(u"1"_s, false), EOwnUnexpected);
    EXPECT_THROW(TVxKeyboard::SendVirtualKey(VirtualKeys::VK_RETURN, true), EOwnUnexpected);
    EXPECT_THROW(fKeyDownF(VirtualKeys::VK_SHIFT), EOwnUnexpected);
    EXPECT_EQ(TVxKeyboard::GetKeyboardLayoutName(), u"?"_s);
    try {
        TVxKeyboard::SendString(u"1"_s, false);
    } catch (const EOwnUnexpected& e) {
        EXPECT_TRUE(e.Message().contains(u"SetInjectorP"_s)) << e.what();
    }
    EXPECT_TRUE(xRec->Sent.empty());
}

TEST_F(KeyboardClassTest, OneBatchPerText)
{
    TVxKeyboard::SendString(u"12.34\r"_s, false);
    TVxKeyboard::SendString(u"@"_s, false);
    ASSERT_EQ(xRec->Sent.size(), 2u);
    EXPECT_EQ(sEventsTextF(xRec->Sent[0]), "+02 -02 +03 -03 +34 -34 +04 -04 +05 -05 +1C -1C");
    EXPECT_EQ(sEventsTextF(xRec->Sent[1]), "+64 +10 -10 -64");
    // The keyboard is read afresh for every text: the user may switch layouts in between.
    EXPECT_EQ(xRec->iReads, 2);
}

TEST_F(KeyboardClassTest, LayoutSwitchBetweenTextsIsFollowed)
{
    TVxKeyboard::SendString(u"z"_s, false);
    xRec->xView = xKeyboardF("us");
    TVxKeyboard::SendString(u"z"_s, false);
    ASSERT_EQ(xRec->Sent.size(), 2u);
    EXPECT_EQ(sEventsTextF(xRec->Sent[0]), "+15 -15");
    EXPECT_EQ(sEventsTextF(xRec->Sent[1]), "+2C -2C");
}

TEST_F(KeyboardClassTest, NothingIsSentWhenACharacterCannotBeTyped)
{
    UseP(xKeyboardF("us", {wLCtrl}));
    EXPECT_THROW(TVxKeyboard::SendString(u"123€"_s, false), ERangeError);
    EXPECT_TRUE(xRec->Sent.empty());
    iKeystrokeMs = -5;
    EXPECT_THROW(TVxKeyboard::SendString(u"1"_s, false), ERangeError);
    EXPECT_THROW(TVxKeyboard::SendVirtualKey(VirtualKeys::VK_RETURN, true), ERangeError);
    EXPECT_TRUE(xRec->Sent.empty());
}

TEST_F(KeyboardClassTest, EmptyTextReturnsQuietly)
{
    xRec->fFailRead = true;
    xRec->fFailSend = true;
    EXPECT_NO_THROW(TVxKeyboard::SendString(QString(), false));
    EXPECT_NO_THROW(TVxKeyboard::SendString(u""_s, true));
    EXPECT_EQ(xRec->iReads, 0);
}

TEST_F(KeyboardClassTest, BackendErrorsReachTheCaller)
{
    xRec->fFailSend = true;
    EXPECT_THROW(TVxKeyboard::SendString(u"1"_s, false), Exception);
    EXPECT_THROW(TVxKeyboard::SendVirtualKey(VirtualKeys::VK_RETURN, true), Exception);
    xRec->fFailRead = true;
    EXPECT_THROW(TVxKeyboard::SendString(u"1"_s, false), Exception);
    EXPECT_EQ(TVxKeyboard::GetKeyboardLayoutName(), u"?"_s);
}

TEST_F(KeyboardClassTest, VirtualKeyIsOneEvent)
{
    iKeystrokeMs = 3;
    TVxKeyboard::SendVirtualKey(VirtualKeys::VK_RETURN, true);
    TVxKeyboard::SendVirtualKey(VirtualKeys::VK_RETURN, false);
    ASSERT_EQ(xRec->Sent.size(), 2u);
    EXPECT_EQ(xRec->Sent[0], (TKeyEventList{{0x1C, true, 3}}));
    EXPECT_EQ(xRec->Sent[1], (TKeyEventList{{0x1C, false, 3}}));
    EXPECT_THROW(TVxKeyboard::SendVirtualKey(0xFF, true), ERangeError);
    EXPECT_EQ(xRec->Sent.size(), 2u);
}

TEST_F(KeyboardClassTest, LayoutNameAndKeyState)
{
    EXPECT_EQ(TVxKeyboard::GetKeyboardLayoutName(), u"German"_s);
    UseP(xKeyboardF("de,us", {wRShift, 0x02}, 1));
    EXPECT_EQ(TVxKeyboard::GetKeyboardLayoutName(), u"English (US)"_s);
    EXPECT_TRUE(fKeyDownF(VirtualKeys::VK_SHIFT));
    EXPECT_TRUE(fKeyDownF('1'));
    EXPECT_FALSE(fKeyDownF(VirtualKeys::VK_CONTROL));
    EXPECT_FALSE(fKeyDownF('2'));
}

} // namespace
