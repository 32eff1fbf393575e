// The hotkey frame without a display: capture sequences through the key handlers, stored
// texts, the hotkey it gives a source to match, the user defining it while the edit has the
// focus, and Qt key events through the edit's event filter.

#include "Vx/keyboard/VxKeyboardHotkey.h"
#include "hook/TessaroHook.h"
#include "platform/HotkeyMatch.h"
#include "platform/VirtualKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;

namespace {

const TShiftState eNone;
const TShiftState eCtrl = ssCtrl;
const TShiftState eShift = ssShift;
const TShiftState eAlt = ssAlt;
const TShiftState eCtrlShift = TShiftState(ssCtrl) | ssShift;

struct TStep
{
    bool fDown;
    std::uint16_t wKey;
    TShiftState eShift;
    QString sText; // the edit's text after the step
};

struct TCapture
{
    const char* sName;
    QString sStart; // text before the sequence
    std::vector<TStep> Steps;
    TShiftState eShiftState;
    TShortCut wShortcut;
};

void PlayP(TfrVxKeyboardHotkey& fr, const TStep& s)
{
    std::uint16_t wKey = s.wKey;
    if (s.fDown)
        fr.edHotkeyKeyDown(wKey, s.eShift);
    else
        fr.edHotkeyKeyUp(wKey, s.eShift);
}

// Whether a hook source bound to the frame's hotkey takes a press of wSc with the modifiers eSS
// for the hotkey: the modifier keys of eSS pressed first (AltGr as the right Alt), Alt in the
// press's flags.
bool fHotkeyPressF(const TfrVxKeyboardHotkey& fr, TShiftState eSS, TShortCut wSc)
{
    THotkeyMatch xMatch;
    xMatch.SetHotkeyP(fr.eShiftState, fr.wShortcut);
    if (eSS & ssShift)
        xMatch.fHotkeyF(VK_SHIFT, 0x2Au << 16);
    if (eSS & ssCtrl)
        xMatch.fHotkeyF(VK_CONTROL, 0x1Du << 16);
    if (eSS & ssAltGr)
        xMatch.fHotkeyF(VK_MENU, (0x38u << 16) | KeystrokeFlags::iExtended);
    return xMatch.fHotkeyF(wSc, (eSS & ssAlt) ? KeystrokeFlags::iAltDown : 0u);
}

} // namespace

TEST(HotkeyFrame, DesignAndStart)
{
    TfrVxKeyboardHotkey fr;
    EXPECT_EQ(fr.size(), QSize(180, 21));
    ASSERT_EQ(fr.findChild<QLineEdit*>(u"edHotkey"_s), fr.edHotkey);
    EXPECT_TRUE(fr.edHotkey->isReadOnly());
    EXPECT_TRUE(fr.edHotkey->text().isEmpty());
    EXPECT_EQ(fr.wShortcut, 0);
    EXPECT_FALSE(fr.fFinalKey);
    EXPECT_FALSE(fr.fEditingF());
    EXPECT_FALSE(fHotkeyPressF(fr, eNone, 0));
}

TEST(HotkeyFrame, CaptureSequences)
{
    const std::vector<TCapture> Cases{
        {"Ctrl alone", u""_s, {{true, VK_CONTROL, eCtrl, u"CTRL"_s}, {false, VK_CONTROL, eNone, u""_s}}, eNone, 0},
        {"Ctrl, Shift, F5, all released",
         u""_s,
         {{true, VK_CONTROL, eCtrl, u"CTRL"_s},
          {true, VK_SHIFT, eCtrlShift, u"CTRL SHIFT"_s},
          {true, VK_F5, eCtrlShift, u"CTRL SHIFT F5"_s},
          {false, VK_F5, eCtrlShift, u"CTRL SHIFT F5"_s},
          {false, VK_SHIFT, eCtrl, u"CTRL SHIFT F5"_s},
          {false, VK_CONTROL, eNone, u"CTRL SHIFT F5"_s}},
         eCtrlShift,
         VK_F5},
        {"Shift released before Ctrl leaves what is still held",
         u""_s,
         {{true, VK_CONTROL, eCtrl, u"CTRL"_s},
          {true, VK_SHIFT, eCtrlShift, u"CTRL SHIFT"_s},
          {false, VK_SHIFT, eCtrl, u"CTRL"_s},
          {false, VK_CONTROL, eNone, u""_s}},
         eNone,
         0},
        {"Backspace clears", u"CTRL SHIFT F5"_s, {{true, VK_BACK, eNone, u""_s}}, eNone, 0},
        {"Delete clears, also with modifiers", u"F9"_s, {{true, VK_DELETE, eCtrl, u""_s}}, eNone, 0},
        {"Alt+F9",
         u""_s,
         {{true, VK_MENU, eAlt, u"ALT"_s}, {true, VK_F9, eAlt, u"ALT F9"_s}, {false, VK_F9, eAlt, u"ALT F9"_s}},
         eAlt,
         VK_F9},
        {"F9 alone", u""_s, {{true, VK_F9, eNone, u"F9"_s}, {false, VK_F9, eNone, u"F9"_s}}, eNone, VK_F9},
        {"keypad 1 is captured as the top-row 1", u""_s, {{true, VK_NUMPAD0 + 1, eNone, u"1"_s}}, eNone, VK_0 + 1},
        {"special keys by their German captions",
         u""_s,
         {{true, VK_HOME, eAlt, u"ALT Pos1"_s},
          {true, VK_SPACE, eCtrl, u"CTRL Leer"_s},
          {true, VK_NEXT, eNone, u"BildAb"_s},
          {true, VK_RETURN, eShift, u"SHIFT Eingabe"_s}},
         eShift,
         VK_RETURN},
        // Without an X display keys outside the table have no name.
        {"key without name",
         u""_s,
         {{true, VK_OEM_1, eCtrl, u"CTRL"_s}, {false, VK_OEM_1, eNone, u"CTRL"_s}},
         eCtrl,
         0},
        {"Windows key is a modifier", u""_s, {{true, VK_LWIN, eNone, u""_s}, {true, VK_A, eNone, u"A"_s}}, eNone, VK_A},
        {"sided Shift and Ctrl are modifiers",
         u""_s,
         {{true, VK_RSHIFT, eShift, u"SHIFT"_s},
          {true, VK_LCONTROL, eCtrlShift, u"CTRL SHIFT"_s},
          {true, VK_F24, eCtrlShift, u"CTRL SHIFT F24"_s}},
         eCtrlShift,
         VK_F24},
    };
    for (const TCapture& c : Cases) {
        SCOPED_TRACE(c.sName);
        TfrVxKeyboardHotkey fr;
        fr.edHotkey->setText(c.sStart);
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            SCOPED_TRACE(i);
            PlayP(fr, c.Steps[i]);
            EXPECT_EQ(fr.edHotkey->text(), c.Steps[i].sText);
        }
        EXPECT_EQ(fr.eShiftState, c.eShiftState);
        EXPECT_EQ(fr.wShortcut, c.wShortcut);
    }
}

TEST(HotkeyFrame, StoredTexts)
{
    struct TCase
    {
        QString sText;
        TShiftState eShiftState;
        TShortCut wShortcut;
    };
    const std::vector<TCase> Cases{
        {u"CTRL SHIFT F5"_s, eCtrlShift, VK_F5},
        {u"F9"_s, eNone, VK_F9},
        {u"ALT Pos1"_s, eAlt, VK_HOME},
        {u"CTRL ALT A"_s, TShiftState(ssCtrl) | ssAlt, VK_A},
        {u"SHIFT CTRL  f5 "_s, eCtrlShift, VK_F5},
        {u"Leer"_s, eNone, VK_SPACE},
        {u"BILDAUF"_s, eNone, VK_PRIOR},
        {u"7"_s, eNone, VK_0 + 7},
        {u"F24"_s, eNone, VK_F24},
        {u"CTRL"_s, eCtrl, 0},
        {u""_s, eNone, 0},
        {u"F25"_s, eNone, 0},
        {u"CTRL Unbekannt"_s, eCtrl, 0},
        // Prefixed forms: the modifier travels in the key code's high bits.
        {u"Umsch+F5"_s, eNone, scShift | VK_F5},
        {u"Strg+F5"_s, eNone, scCtrl | VK_F5},
        {u"^F5"_s, eNone, scCtrl | VK_F5},
        {u"Alt+F5"_s, eNone, scAlt | VK_F5},
        {u"strg+UMSCH+a"_s, eNone, scCtrl | scShift | VK_A},
        {u"CTRL Strg+"_s, eCtrl, 0},
        {u"Umsch+Unbekannt"_s, eNone, 0},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sText.toStdString());
        TfrVxKeyboardHotkey fr;
        fr.edHotkey->setText(u"F1"_s); // a change is needed for the handler to run
        fr.edHotkey->setText(c.sText);
        EXPECT_EQ(fr.eShiftState, c.eShiftState);
        EXPECT_EQ(fr.wShortcut, c.wShortcut);
    }
}

TEST(HotkeyFrame, KeyNames)
{
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_BACK), u"Rück"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_DELETE), u"Entf"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_INSERT), u"Einfg"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_ESCAPE), u"Esc"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_F1 + 11), u"F12"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_NUMPAD0 + 9), u"9"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_A + 25), u"Z"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_OEM_PERIOD), u""_s) << "no keymap offscreen";
    EXPECT_EQ(TfrVxKeyboardHotkey::wTextToShortCutF(u"Rück"_s), VK_BACK);
}

// The frame's hotkey as a source matches it; while the edit has the focus the frame says the
// user is defining it (the window then lets no press fire).
TEST(HotkeyFrame, Matching)
{
    struct TCase
    {
        const char* sName;
        QString sHotkey;
        TShiftState eSS;
        TShortCut wSc;
        bool fMatch;
    };
    const std::vector<TCase> Cases{
        {"exact", u"CTRL SHIFT F5"_s, eCtrlShift, VK_F5, true},
        {"one modifier missing", u"CTRL SHIFT F5"_s, eCtrl, VK_F5, false},
        {"one modifier too many", u"CTRL SHIFT F5"_s, eCtrlShift | ssAlt, VK_F5, false},
        {"other members ignored", u"CTRL SHIFT F5"_s, eCtrlShift | ssLeft | ssAltGr, VK_F5, true},
        {"other key", u"CTRL SHIFT F5"_s, eCtrlShift, VK_F1 + 5, false},
        {"no modifiers", u"F9"_s, eNone, VK_F9, true},
        {"no modifiers, Shift held", u"F9"_s, eShift, VK_F9, false},
        {"keypad hotkey matches the top-row key", u"1"_s, eNone, VK_0 + 1, true},
        {"keypad hotkey does not match the keypad key", u"1"_s, eNone, VK_NUMPAD0 + 1, false},
        {"empty hotkey", u""_s, eNone, 0, false},
        {"modifiers only", u"CTRL"_s, eCtrl, 0, false},
        {"prefixed text never matches a bare key", u"Umsch+F5"_s, eNone, VK_F5, false},
        {"prefixed text never matches with Shift", u"Umsch+F5"_s, eShift, VK_F5, false},
    };
    QWidget xWindow;
    auto* fr = new TfrVxKeyboardHotkey(&xWindow);
    auto* edOther = new QLineEdit(&xWindow);
    edOther->move(0, 30);
    xWindow.show();
    QApplication::setActiveWindow(&xWindow);
    for (const bool fFocus : {false, true}) {
        if (fFocus)
            fr->edHotkey->setFocus();
        else
            edOther->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fr->edHotkey->hasFocus() == fFocus; }));
        for (const TCase& c : Cases) {
            SCOPED_TRACE(std::string(c.sName) + (fFocus ? ", focus in the edit" : ""));
            fr->edHotkey->setText(c.sHotkey);
            EXPECT_EQ(fHotkeyPressF(*fr, c.eSS, c.wSc), c.fMatch);
            EXPECT_EQ(fr->fEditingF(), fFocus);
        }
    }
}

// Qt key events through the edit's filter: the key codes and the modifiers the handlers get.
TEST(HotkeyFrame, QtKeyEvents)
{
    TfrVxKeyboardHotkey fr;
    QLineEdit* ed = fr.edHotkey;
    QTest::keyPress(ed, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(ed->text(), u"CTRL"_s);
    QTest::keyPress(ed, Qt::Key_Shift, Qt::ControlModifier);
    EXPECT_EQ(ed->text(), u"CTRL SHIFT"_s);
    QTest::keyPress(ed, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ed->text(), u"CTRL SHIFT F5"_s);
    QTest::keyRelease(ed, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyRelease(ed, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyRelease(ed, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(ed->text(), u"CTRL SHIFT F5"_s);
    EXPECT_EQ(fr.wShortcut, VK_F5);

    // Modifiers alone: the release reports what is still held.
    QTest::keyPress(ed, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(ed->text(), u"ALT"_s);
    QTest::keyClick(ed, Qt::Key_1, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(ed->text(), u"ALT 1"_s);
    EXPECT_EQ(fr.wShortcut, VK_0 + 1);
    QTest::keyClick(ed, Qt::Key_Backspace);
    EXPECT_EQ(ed->text(), u""_s);
    EXPECT_EQ(fr.wShortcut, 0);
}

TEST(HotkeyFrame, QtKeyTranslation)
{
    struct TCase
    {
        int iKey;
        Qt::KeyboardModifiers eMods;
        std::uint16_t wVk;
    };
    const std::vector<TCase> Cases{
        {Qt::Key_A, Qt::NoModifier, VK_A},
        {Qt::Key_Z, Qt::ShiftModifier, VK_A + 25},
        {Qt::Key_5, Qt::NoModifier, VK_0 + 5},
        {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5},
        {Qt::Key_F24, Qt::NoModifier, VK_F24},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Plus, Qt::NoModifier, VK_OEM_PLUS},
        {Qt::Key_Comma, Qt::KeypadModifier, VK_DECIMAL},
        {Qt::Key_Home, Qt::NoModifier, VK_HOME},
        {Qt::Key_Control, Qt::ControlModifier, VK_CONTROL},
        {Qt::Key_Alt, Qt::AltModifier, VK_MENU},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.iKey);
        EXPECT_EQ(TfrVxKeyboardHotkey::wVirtualKeyOfQtKeyF(c.iKey, c.eMods), c.wVk);
    }
}
