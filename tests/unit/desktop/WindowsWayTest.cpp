// The Windows way as the program meets it through the registry: chosen on Windows, named in the
// status line, one typing backend for its life (its typing into another program is shown in
// tests/integration/wintyping), the low-level keyboard hook as its key source and the program's
// keyboard hook as its hotkey (both shown in tests/integration/winhook).

#include "app/DesktopChoice.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(WindowsWay, IsChosenAndNamedInTheStatus)
{
    TDesktopChoice xChoice = xChooseDesktopWayF(xSessionInfoF(), DesktopBackendsF());
    ASSERT_TRUE(xChoice.xWay);
    EXPECT_EQ(xChoice.sBackend.toStdString(), "windows");
    EXPECT_TRUE(xChoice.sStatus.contains(u"Windows (SendInput)"_s)) << xChoice.sStatus.toStdString();
    EXPECT_EQ(xChoice.LogLines.value(0).toStdString(), xChoice.sStatus.toStdString());
}

TEST(WindowsWay, KeepsOneTypingBackend)
{
    TDesktopChoice xChoice = xChooseDesktopWayF(xSessionInfoF(), DesktopBackendsF(), u"windows"_s);
    ASSERT_TRUE(xChoice.xWay);
    const std::shared_ptr<TKeyInjector> xInjector = xChoice.xWay->xInjectorF();
    ASSERT_TRUE(xInjector);
    // The same backend for the way's life: the station keeps the one it was handed.
    EXPECT_EQ(xChoice.xWay->xInjectorF(), xInjector);
    // Without any window of its own in front, the program does not count the window in front as
    // its own.
    EXPECT_FALSE(xChoice.xWay->fOwnWindowInFrontF());
}

TEST(WindowsWay, HasAKeySourceAndTheKeyboardHooksHotkey)
{
    TDesktopChoice xChoice = xChooseDesktopWayF(xSessionInfoF(), DesktopBackendsF(), u"windows"_s);
    ASSERT_TRUE(xChoice.xWay);
    EXPECT_TRUE(xChoice.xWay->fUsesKeyboardHookF());
    QString sWhyNot;
    EXPECT_NE(xChoice.xWay->xKeySourceF([](std::uint16_t, std::uint32_t) {}, sWhyNot), nullptr);
    EXPECT_TRUE(sWhyNot.isEmpty()) << sWhyNot.toStdString();

    // The hotkey of the keyboard hook, which says once why it has none while no hook library is
    // loaded (the program loads it at start).
    std::unique_ptr<THotkeySource> xHotkey =
        xChoice.xWay->xHotkeySourceF(u"request-reading"_s, u"Messwert anfordern"_s);
    ASSERT_TRUE(xHotkey);
    EXPECT_EQ(xHotkey->sNameF().toStdString(), "Tastatur-Hook");
    EXPECT_FALSE(xHotkey->fDesktopBindsF());
    QStringList Reasons;
    int iPressed = 0;
    xHotkey->OnNone = [&](const QString& sWhy) { Reasons << sWhy; };
    xHotkey->OnPressed = [&] { ++iPressed; };
    xHotkey->BindP(TShiftState{}, TShortCut(0x78)); // F9
    xHotkey->BindP(TShiftState{}, TShortCut(0x77)); // F8: told once, not at every bind
    ASSERT_EQ(Reasons.size(), 1);
    EXPECT_EQ(Reasons[0].toStdString(), "die Bibliothek tessaroHook.dll ist nicht geladen");
    EXPECT_EQ(iPressed, 0);
}
