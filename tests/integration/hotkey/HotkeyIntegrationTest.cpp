// The keyboard hook on a real X server: keys from an independent XTest client (xdotool) reach
// the application window as "UM_TESSARO" with virtual key and keystroke flags; keys the
// program types itself do not; the X11 way's hotkey source hears its hotkey through them.

#include "platform/VirtualKeys.h"
#include "platform/hook/HookHotkeySource.h"
#include "platform/hook/tessaroHookm.h"
#include "platform/x11/X11DesktopWay.h"
#include "platform/x11/XRawKeys.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;

constexpr std::uint16_t VK_F7_MARKER = VK_F1 + 6;

namespace {

struct TReceived
{
    int iMsg = 0;
    std::uint16_t wVk = 0;
    std::uint32_t iFlags = 0;
    bool fShift = false; // key state after the messages handled so far
    bool fCtrl = false;
    unsigned iXkbMods = 0; // the server's modifier state when the message was handled
};

using TestSupport::fRunF;

class HotkeyIntegrationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(fRunF(u"setxkbmap"_s, {u"us"_s})); }

    void SetUp() override
    {
        xDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(xDisplay, nullptr);
        SetHookDesktopWayP(&xWay);
        QStringList Reports;
        HookLibInitP(u"libtessaroHook.so"_s, [&Reports](const QString& s) { Reports << s; });
        ASSERT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
        xWindow = xApplicationWindowF();
        xWindow->OnMessage = [this](const TWindowMessageEvent& Msg, bool& fHandled) {
            XkbStateRec State{};
            XkbGetState(xDisplay, XkbUseCoreKbd, &State);
            Received.push_back({Msg.Msg(), static_cast<std::uint16_t>(Msg.WParam),
                                static_cast<std::uint32_t>(Msg.LParam), xWindow->fHookKeyDownF(VK_SHIFT),
                                xWindow->fHookKeyDownF(VK_CONTROL), State.mods});
            fHandled = true;
        };
        xHook = xHookKeyboardInstallF(xKeyboardProc);
        ASSERT_NE(xHook, nullptr);
        xTransferHookKeyF(xHook);
    }

    void TearDown() override
    {
        EXPECT_TRUE(fHookKeyboardRemoveF(xHook));
        HookLibDoneP();
        SetHookDesktopWayP(nullptr);
        xWindow->OnMessage = nullptr;
        if (xDisplay)
            XCloseDisplay(xDisplay);
    }

    // Runs xdotool and waits until the messages of the keys in Awaited (virtual key, release)
    // have been handled. xdotool does not release in reverse order (modifiers may go first).
    void XdotoolP(const QStringList& Args, const std::vector<std::pair<std::uint16_t, bool>>& Awaited)
    {
        ASSERT_TRUE(fRunF(u"xdotool"_s, Args));
        ASSERT_TRUE(TestSupport::fWaitForF(
            [&] {
                return std::all_of(Awaited.begin(), Awaited.end(),
                                   [this](const auto& Key) { return fSeenF(Key.first, Key.second); });
            },
            5000))
            << Args.join(u' ').toStdString();
    }

    bool fSeenF(std::uint16_t wVk, bool fRelease) const
    {
        for (const TReceived& r : Received)
            if (r.wVk == wVk && ((r.iFlags & KeystrokeFlags::iRelease) != 0) == fRelease)
                return true;
        return false;
    }

    std::vector<TReceived> OfKeyF(std::uint16_t wVk) const
    {
        std::vector<TReceived> Of;
        for (const TReceived& r : Received)
            if (r.wVk == wVk)
                Of.push_back(r);
        return Of;
    }

    // Presses and releases the key of keysym sKey through XTest on the test's own connection,
    // with or without the marks of the program's own typing.
    void FakeKeyP(const char* sKey, bool fOwnTyping)
    {
        const KeyCode iCode = XKeysymToKeycode(xDisplay, XStringToKeysym(sKey));
        ASSERT_NE(iCode, 0);
        if (fOwnTyping)
            RawKeysOwnTypingBeginP(xDisplay);
        XTestFakeKeyEvent(xDisplay, iCode, True, CurrentTime);
        XTestFakeKeyEvent(xDisplay, iCode, False, CurrentTime);
        if (fOwnTyping)
            RawKeysOwnTypingEndP(xDisplay);
        XFlush(xDisplay);
    }

    TX11DesktopWay xWay;
    Display* xDisplay = nullptr;
    TApplicationWindow* xWindow = nullptr;
    HHOOK xHook = nullptr;
    std::vector<TReceived> Received;
};

} // namespace

TEST_F(HotkeyIntegrationTest, CtrlShiftF5ReachesTheApplicationWindow)
{
    XdotoolP({u"key"_s, u"ctrl+shift+F5"_s}, {{VK_CONTROL, true}, {VK_SHIFT, true}, {VK_F5, true}});
    const std::vector<TReceived> F5 = OfKeyF(VK_F5);
    ASSERT_EQ(F5.size(), 2u);
    EXPECT_EQ(F5[0].iMsg, iRegisterWindowMessageF(u"UM_TESSARO"_s));
    EXPECT_EQ(F5[0].iFlags & KeystrokeFlags::iRelease, 0u) << "press";
    EXPECT_TRUE(F5[0].fShift);
    EXPECT_TRUE(F5[0].fCtrl);
    EXPECT_EQ(F5[0].iFlags & KeystrokeFlags::iAltDown, 0u);
    EXPECT_EQ((F5[0].iFlags >> 16) & 0xFF, 0x3Fu) << "scan code of F5";
    EXPECT_EQ(F5[1].iMsg, F5[0].iMsg);
    EXPECT_NE(F5[1].iFlags & KeystrokeFlags::iRelease, 0u) << "release";
    // The modifiers came before F5 and went after it, in the order xdotool sent them.
    ASSERT_GE(Received.size(), 6u);
    EXPECT_EQ(Received.front().wVk, VK_CONTROL);
    EXPECT_FALSE(Received.back().fShift);
    EXPECT_FALSE(Received.back().fCtrl);
}

// While the user holds the modifiers the server's own state agrees with the message's.
TEST_F(HotkeyIntegrationTest, HeldModifiersAreDownOnTheServerToo)
{
    XdotoolP({u"keydown"_s, u"ctrl+shift"_s}, {{VK_CONTROL, false}, {VK_SHIFT, false}});
    XdotoolP({u"key"_s, u"F5"_s}, {{VK_F5, true}});
    XdotoolP({u"keyup"_s, u"ctrl+shift"_s}, {{VK_CONTROL, true}, {VK_SHIFT, true}});
    const std::vector<TReceived> F5 = OfKeyF(VK_F5);
    ASSERT_EQ(F5.size(), 2u);
    EXPECT_EQ(F5[0].iXkbMods & (ShiftMask | ControlMask), unsigned(ShiftMask | ControlMask));
    EXPECT_TRUE(F5[0].fShift);
    EXPECT_TRUE(F5[0].fCtrl);
}

TEST_F(HotkeyIntegrationTest, AltIsInTheFlags)
{
    XdotoolP({u"key"_s, u"alt+F9"_s}, {{VK_MENU, true}, {VK_F9, true}});
    const std::vector<TReceived> F9 = OfKeyF(VK_F9);
    ASSERT_EQ(F9.size(), 2u);
    EXPECT_NE(F9[0].iFlags & KeystrokeFlags::iAltDown, 0u);
    const std::vector<TReceived> Alt = OfKeyF(VK_MENU);
    ASSERT_EQ(Alt.size(), 2u);
    EXPECT_NE(Alt[0].iFlags & KeystrokeFlags::iAltDown, 0u) << "Alt's own press";
    EXPECT_EQ(Alt[1].iFlags & KeystrokeFlags::iAltDown, 0u) << "Alt's own release";
}

// The virtual key follows the layout: z is VK_Z on the US and on the German layout, although
// the German z sits where the US y is; the source rereads the keymap when it changes.
TEST_F(HotkeyIntegrationTest, VirtualKeyFollowsTheLayout)
{
    auto Restore = qScopeGuard([] { fRunF(u"setxkbmap"_s, {u"us"_s}); });
    XdotoolP({u"key"_s, u"z"_s}, {{VK_A + 25, true}});
    ASSERT_TRUE(fRunF(u"setxkbmap"_s, {u"de"_s}));
    Received.clear();
    // After the change xdotool types y on the key the US layout calls z.
    XdotoolP({u"key"_s, u"y"_s}, {{VK_A + 24, true}});
    EXPECT_TRUE(OfKeyF(VK_A + 25).empty());
    XdotoolP({u"key"_s, u"odiaeresis"_s}, {{VK_OEM_3, true}});
}

TEST_F(HotkeyIntegrationTest, OwnTypingIsNotReported)
{
    FakeKeyP("a", true);
    XdotoolP({u"key"_s, u"F7"_s}, {{VK_F7_MARKER, true}});
    EXPECT_TRUE(OfKeyF(VK_A).empty()) << "keys typed between the marks are the program's own";

    // The same keys without the marks come from another XTest client and are reported.
    Received.clear();
    FakeKeyP("a", false);
    XdotoolP({u"key"_s, u"F7"_s}, {{VK_F7_MARKER, true}});
    EXPECT_EQ(OfKeyF(VK_A).size(), 2u);
}

// The marks reach the keyboard hooks only: a client that watches the root window's properties,
// as every Qt and GTK client does, is not woken by them (it would be twice per reading).
TEST_F(HotkeyIntegrationTest, OwnTypingMarksDoNotWakeOtherClients)
{
    Display* xWatcher = XOpenDisplay(nullptr);
    ASSERT_NE(xWatcher, nullptr);
    XSelectInput(xWatcher, DefaultRootWindow(xWatcher), PropertyChangeMask | StructureNotifyMask);
    XSync(xWatcher, False);
    FakeKeyP("a", true);
    XdotoolP({u"key"_s, u"F7"_s}, {{VK_F7_MARKER, true}});
    EXPECT_TRUE(OfKeyF(VK_A).empty());
    XSync(xWatcher, False);
    int iWoken = 0;
    XEvent Event;
    while (XPending(xWatcher) > 0) {
        XNextEvent(xWatcher, &Event);
        ++iWoken;
    }
    EXPECT_EQ(iWoken, 0);
    XCloseDisplay(xWatcher);
}

#ifdef TESSARO_TYPE_PROGRAM
// tessaro-type types through the same unit as the program, in a process of its own: its keys
// are marked as own typing and not reported.
TEST_F(HotkeyIntegrationTest, TessaroTypeIsNotReported)
{
    ASSERT_TRUE(fRunF(QString::fromUtf8(TESSARO_TYPE_PROGRAM), {u"b1A"_s}));
    XdotoolP({u"key"_s, u"F7"_s}, {{VK_F7_MARKER, true}});
    EXPECT_TRUE(OfKeyF(VK_A + 1).empty());
    EXPECT_TRUE(OfKeyF(VK_0 + 1).empty());
    EXPECT_TRUE(OfKeyF(VK_A).empty());
    EXPECT_TRUE(OfKeyF(VK_SHIFT).empty()) << "the Shift of the capital is typed too";
}
#endif

// The X11 way's hotkey source on the same road: the hotkey pressed with xdotool is one press,
// other keys and the hotkey's key with other modifiers are none.
TEST(HookHotkeySource, TheHotkeyPressedAtTheDesktopIsOnePress)
{
    ASSERT_TRUE(fRunF(u"setxkbmap"_s, {u"us"_s}));
    TX11DesktopWay xWay(TSessionInfo{false, true, {}});
    SetHookDesktopWayP(&xWay);
    QStringList Reports;
    HookLibInitP(u"libtessaroHook.so"_s, [&Reports](const QString& s) { Reports << s; });
    auto Done = qScopeGuard([] {
        HookLibDoneP();
        SetHookDesktopWayP(nullptr);
    });
    ASSERT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
    const std::unique_ptr<THotkeySource> xSource = xWay.xHotkeySourceF(u"request-reading"_s, u"Messwert"_s);
    int iPressed = 0;
    QStringList Why;
    xSource->OnPressed = [&iPressed] { ++iPressed; };
    xSource->OnNone = [&Why](const QString& sWhy) { Why << sWhy; };
    xSource->BindP(TShiftState(ssCtrl) | ssShift, VK_F5);
    ASSERT_TRUE(Why.isEmpty()) << Why.join(u'\n').toStdString();

    ASSERT_TRUE(fRunF(u"xdotool"_s, {u"key"_s, u"ctrl+shift+F5"_s}));
    ASSERT_TRUE(TestSupport::fWaitForF([&] { return iPressed >= 1; }, 5000));
    ASSERT_TRUE(fRunF(u"xdotool"_s, {u"key"_s, u"F5"_s, u"ctrl+F5"_s, u"shift+F5"_s, u"ctrl+shift+F6"_s}));
    // F7 held closes the run: once the application window has handled its press, the source has
    // handled every message before it.
    ASSERT_TRUE(fRunF(u"xdotool"_s, {u"keydown"_s, u"F7"_s}));
    auto Release = qScopeGuard([] { fRunF(u"xdotool"_s, {u"keyup"_s, u"F7"_s}); });
    ASSERT_TRUE(TestSupport::fWaitForF([] { return xApplicationWindowF()->fHookKeyDownF(VK_F7_MARKER); }, 5000));
    EXPECT_EQ(iPressed, 1);
}
