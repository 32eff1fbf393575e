// The Windows way as the program meets it through the registry: chosen on Windows, named in the
// status line as a way that cannot type yet, refusing each text the keyboard unit would type with
// that reason (nothing queued), and no key source and no hotkey, each with its reason.

#include "Vx/keyboard/VxKeyboard.h"
#include "app/DesktopChoice.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

TEST(WindowsWay, IsChosenAndTheStatusSaysTypingIsNotAvailable)
{
    TDesktopChoice xChoice = xChooseDesktopWayF(xSessionInfoF(), DesktopBackendsF());
    ASSERT_TRUE(xChoice.xWay);
    EXPECT_EQ(xChoice.sBackend.toStdString(), "windows");
    EXPECT_TRUE(xChoice.sStatus.contains(u"Tippen noch nicht verfügbar"_s)) << xChoice.sStatus.toStdString();
    EXPECT_EQ(xChoice.LogLines.value(0).toStdString(), xChoice.sStatus.toStdString());
}

TEST(WindowsWay, RefusesEveryTextWithTheReason)
{
    TDesktopChoice xChoice = xChooseDesktopWayF(xSessionInfoF(), DesktopBackendsF(), u"windows"_s);
    ASSERT_TRUE(xChoice.xWay);
    const std::shared_ptr<TKeyInjector> xInjector = xChoice.xWay->xInjectorF();
    ASSERT_TRUE(xInjector);
    // The same backend for the way's life: the station keeps the one it was handed.
    EXPECT_EQ(xChoice.xWay->xInjectorF(), xInjector);

    // What the station types: a reading as it stands, one with the Enter key after it (extended),
    // and a single key as the program's public interface sends it.
    TVxKeyboard::SetInjectorP(xInjector);
    const struct
    {
        const char* sWhat;
        std::function<void()> Type;
    } Cases[] = {
        {"reading", [] { TVxKeyboard::SendString(u"12,5"_s, false); }},
        {"reading with Enter", [] { TVxKeyboard::SendString(u"-0.5"_s, true); }},
        {"Enter alone", [] { TVxKeyboard::SendVirtualKey(0x0D, true); }},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        QString sWhy;
        try {
            c.Type();
        } catch (const Exception& e) {
            sWhy = e.Message();
        }
        EXPECT_EQ(sWhy.toStdString(), "Tippen in andere Programme ist unter Windows noch nicht verfügbar");
    }
    TVxKeyboard::SetInjectorP(nullptr);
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
