// The hotkey frame on an X server with the German layout: keys outside the name table are
// named from the keymap, and real key events typed into the edit are captured by their X
// keycode.

#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/keyboard/VxKeyboardHotkey.h"
#include "platform/VirtualKeys.h"
#include "platform/x11/XTyping.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;

namespace {

using TestSupport::fRunF;

class HotkeyFrameX11Test : public ::testing::Test
{
protected:
    // The frame reads the keymap through the keyboard unit's backend, as in the program.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fRunF(u"setxkbmap"_s, {u"de"_s}));
        TVxKeyboard::SetInjectorP(std::make_shared<TXTypingInjector>());
    }
    static void TearDownTestSuite()
    {
        TVxKeyboard::SetInjectorP(nullptr);
        fRunF(u"setxkbmap"_s, {u"us"_s});
    }
};

} // namespace

TEST_F(HotkeyFrameX11Test, KeysOutsideTheTableAreNamedFromTheKeymap)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_OEM_1), u"Ü"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_OEM_4), u"ß"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_MENU), u"Alt"_s);
    EXPECT_EQ(TfrVxKeyboardHotkey::sKeyNameF(VK_OEM_8), u""_s) << "no such key on this layout";

    TfrVxKeyboardHotkey fr;
    fr.edHotkey->setText(u"CTRL Ü"_s);
    EXPECT_EQ(fr.eShiftState, TShiftState(ssCtrl));
    EXPECT_EQ(fr.wShortcut, VK_OEM_1);
    fr.edHotkey->setText(u"ALT #"_s);
    EXPECT_EQ(fr.wShortcut, VK_OEM_2);

    // Alt is a modifier through its name: alone it leaves no hotkey behind.
    std::uint16_t wKey = VK_MENU;
    fr.edHotkeyKeyDown(wKey, ssAlt);
    EXPECT_EQ(fr.edHotkey->text(), u"ALT"_s);
    fr.edHotkeyKeyUp(wKey, {});
    EXPECT_EQ(fr.edHotkey->text(), u""_s);

    wKey = VK_OEM_8;
    fr.edHotkeyKeyDown(wKey, ssShift);
    EXPECT_EQ(fr.edHotkey->text(), u"SHIFT"_s);
    EXPECT_EQ(fr.wShortcut, 0);
}

TEST_F(HotkeyFrameX11Test, KeysTypedIntoTheEdit)
{
    QWidget xWindow;
    auto* fr = new TfrVxKeyboardHotkey(&xWindow);
    xWindow.show();
    xWindow.activateWindow();
    fr->edHotkey->setFocus();
    ASSERT_TRUE(TestSupport::fWaitForF([&] { return fr->edHotkey->hasFocus(); }));

    struct TCase
    {
        QStringList Args;
        QString sText;
        std::uint16_t wShortcut;
    };
    const std::vector<TCase> Cases{
        {{u"key"_s, u"ctrl+shift+F5"_s}, u"CTRL SHIFT F5"_s, VK_F5},
        {{u"key"_s, u"ctrl+odiaeresis"_s}, u"CTRL Ö"_s, VK_OEM_3},
        {{u"key"_s, u"alt+y"_s}, u"ALT Y"_s, VK_A + 24},
        {{u"key"_s, u"BackSpace"_s}, u""_s, 0},
        {{u"keydown"_s, u"ctrl"_s}, u"CTRL"_s, 0},
        {{u"keyup"_s, u"ctrl"_s}, u""_s, 0},
        {{u"keydown"_s, u"alt"_s}, u"ALT"_s, 0},
        {{u"keyup"_s, u"alt"_s}, u""_s, 0},
        {{u"key"_s, u"Home"_s}, u"Pos1"_s, VK_HOME},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        ASSERT_TRUE(fRunF(u"xdotool"_s, c.Args));
        EXPECT_TRUE(TestSupport::fWaitForF([&] { return fr->edHotkey->text() == c.sText; }, 3000))
            << fr->edHotkey->text().toStdString();
        EXPECT_EQ(fr->wShortcut, c.wShortcut);
    }
}
