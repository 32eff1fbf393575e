// The Windows way as the program meets it through the registry: chosen on Windows, named in the
// status line, one typing backend for its life (its typing into another program is shown in
// tests/integration/wintyping).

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

TEST(WindowsWay, HasNoKeySourceAndNoHotkeyAndSaysWhy)
{
    TDesktopChoice xChoice = xChooseDesktopWayF(xSessionInfoF(), DesktopBackendsF(), u"windows"_s);
    ASSERT_TRUE(xChoice.xWay);
    QString sWhyNot;
    EXPECT_EQ(xChoice.xWay->xKeySourceF([](std::uint16_t, std::uint32_t) {}, sWhyNot), nullptr);
    EXPECT_TRUE(sWhyNot.contains(u"Windows"_s)) << sWhyNot.toStdString();

    std::unique_ptr<THotkeySource> xHotkey =
        xChoice.xWay->xHotkeySourceF(u"request-reading"_s, u"Messwert anfordern"_s);
    ASSERT_TRUE(xHotkey);
    QStringList Reasons;
    int iPressed = 0;
    xHotkey->OnNone = [&](const QString& sWhy) { Reasons << sWhy; };
    xHotkey->OnPressed = [&] { ++iPressed; };
    xHotkey->BindP(TShiftState{}, TShortCut(0x78)); // F9
    xHotkey->BindP(TShiftState{}, TShortCut(0x77)); // F8: told once, not at every bind
    ASSERT_EQ(Reasons.size(), 1);
    EXPECT_TRUE(Reasons[0].contains(u"Windows"_s)) << Reasons[0].toStdString();
    EXPECT_EQ(iPressed, 0);
    EXPECT_FALSE(xHotkey->fDesktopBindsF());
}
