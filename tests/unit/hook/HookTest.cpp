// The keyboard-hook library contract: loading, missing library or exports, the registered
// message and its way to the application window, the key state the messages build, the
// unloading while messages still wait, and the hotkey source built on the hook.

#include "platform/VirtualKeys.h"
#include "platform/hook/HookHotkeySource.h"
#include "platform/hook/tessaroHookm.h"
#include "platform/x11/X11DesktopWay.h"
#include "platform/x11/XRawKeys.h"
#include "tests/support/FakeDesktopWay.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;

namespace {

struct TReceived
{
    int iMsg = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    bool fShift = false;
    bool fCtrl = false;
    TShiftState eShift;
};

class HookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetHookDesktopWayP(&xWay);
        xWindow = xApplicationWindowF();
        xWindow->OnMessage = [this](const TWindowMessageEvent& Msg, bool& fHandled) {
            Received.push_back({Msg.Msg(), Msg.WParam, Msg.LParam, xWindow->fHookKeyDownF(VK_SHIFT),
                                xWindow->fHookKeyDownF(VK_CONTROL), xWindow->eHookShiftStateF(Msg)});
            fHandled = true;
        };
    }
    void TearDown() override
    {
        HookLibDoneP();
        SetHookDesktopWayP(nullptr);
        xWindow->OnMessage = nullptr;
    }

    // Loads sFile and returns what the loader reported.
    QStringList LoadF(const QString& sFile)
    {
        QStringList Reports;
        HookLibInitP(sFile, [&Reports](const QString& sText) { Reports << sText; });
        return Reports;
    }

    // Hands one key event to the library as the hook would and waits for its message.
    bool fKeyF(std::uint16_t wVk, std::uint32_t iFlags)
    {
        const std::size_t iBefore = Received.size();
        xKeyboardProc(TESSARO_HC_ACTION, wVk, static_cast<std::intptr_t>(iFlags));
        return TestSupport::fWaitForF([&] { return Received.size() > iBefore; }, 2000);
    }

    TX11DesktopWay xWay;
    TApplicationWindow* xWindow = nullptr;
    std::vector<TReceived> Received;
};

constexpr std::uint32_t iPressF(std::uint32_t iScan)
{
    return 1u | (iScan << 16);
}
constexpr std::uint32_t iReleaseF(std::uint32_t iScan)
{
    return iPressF(iScan) | KeystrokeFlags::iWasDown | KeystrokeFlags::iRelease;
}

} // namespace

TEST_F(HookTest, LibraryLoadsThroughTheRunPathWithBothExports)
{
    EXPECT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    ASSERT_NE(xHookLib, nullptr);
    EXPECT_NE(xKeyboardProc, nullptr);
    EXPECT_NE(xTransferHookKeyF, nullptr);
    EXPECT_NE(iUmTessaro, 0);
}

TEST_F(HookTest, MissingLibraryIsReportedWithTheLoaderTextAndLeavesNoHook)
{
    const QStringList Reports = LoadF(u"libtessaroHookAbsent.so"_s);
    ASSERT_EQ(Reports.size(), 1);
    EXPECT_TRUE(Reports[0].contains(u"libtessaroHookAbsent.so"_s)) << Reports[0].toStdString();
    EXPECT_TRUE(Reports[0].contains(u"cannot open shared object file"_s)) << Reports[0].toStdString();
    EXPECT_EQ(xHookLib, nullptr);
    EXPECT_EQ(xKeyboardProc, nullptr);
    EXPECT_EQ(xTransferHookKeyF, nullptr);
    // The message is registered all the same; installing without a procedure gives no hook.
    EXPECT_NE(iUmTessaro, 0);
    EXPECT_EQ(xHookKeyboardInstallF(xKeyboardProc), nullptr);
}

TEST_F(HookTest, MissingExportLeavesOnlyThatAddressEmpty)
{
    struct TCase
    {
        QString sFile;
        bool fProc;
        bool fTransfer;
    };
    const std::vector<TCase> Cases{
        {u"libtessaroHookNoProc.so"_s, false, true},
        {u"libtessaroHookNoTransfer.so"_s, true, false},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sFile.toStdString());
        EXPECT_TRUE(LoadF(c.sFile).isEmpty()) << "a missing export shows no message box";
        EXPECT_NE(xHookLib, nullptr);
        EXPECT_EQ(xKeyboardProc != nullptr, c.fProc);
        EXPECT_EQ(xTransferHookKeyF != nullptr, c.fTransfer);
        if (!c.fProc) {
            EXPECT_EQ(xHookKeyboardInstallF(xKeyboardProc), nullptr);
        }
    }
}

TEST_F(HookTest, KeyEventReachesTheApplicationWindowAsUmTessaro)
{
    ASSERT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    const std::uint32_t iF5Press = iPressF(0x3F) | KeystrokeFlags::iAltDown;
    ASSERT_TRUE(fKeyF(VK_F5, iF5Press));
    ASSERT_TRUE(fKeyF(VK_F5, iReleaseF(0x3F)));
    ASSERT_EQ(Received.size(), 2u);
    EXPECT_EQ(Received[0].iMsg, iRegisterWindowMessageF(u"UM_TESSARO"_s));
    EXPECT_EQ(Received[0].wParam, VK_F5);
    EXPECT_EQ(Received[0].lParam, static_cast<std::intptr_t>(iF5Press));
    EXPECT_EQ((Received[0].lParam >> 31) & 1, 0);
    EXPECT_EQ((Received[0].lParam >> 29) & 1, 1);
    EXPECT_EQ((Received[1].lParam >> 31) & 1, 1);
    EXPECT_EQ(Received[0].eShift, TShiftState(ssAlt));
}

TEST_F(HookTest, RegisteredNumbersAreStablePerName)
{
    const int iA = iRegisterWindowMessageF(u"UM_TESSARO"_s);
    EXPECT_NE(iA, 0);
    EXPECT_EQ(iRegisterWindowMessageF(u"UM_TESSARO"_s), iA);
    const int iB = iRegisterWindowMessageF(u"UM_OTHER"_s);
    EXPECT_NE(iB, 0);
    EXPECT_NE(iB, iA);
    EXPECT_EQ(iRegisterWindowMessageF(QString()), 0);
}

TEST_F(HookTest, NegativeHookCodeAndMissingWindowPostNothing)
{
    ASSERT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    xKeyboardProc(-1, VK_F5, static_cast<std::intptr_t>(iPressF(0x3F)));
    // A message posted after the first proves the first was not posted.
    ASSERT_TRUE(fKeyF(VK_F9, iPressF(0x43)));
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0].wParam, VK_F9);

    xWindow->setObjectName(u"Renamed"_s);
    auto Restore = qScopeGuard([this] { xWindow->setObjectName(u"ApplicationWindow"_s); });
    EXPECT_EQ(xKeyboardProc(TESSARO_HC_ACTION, VK_F5, 0), 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Received.size(), 1u);
}

TEST_F(HookTest, TransferKeepsTheHandle)
{
    ASSERT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    int iA = 0;
    int iB = 0;
    xTransferHookKeyF(nullptr);
    EXPECT_EQ(xTransferHookKeyF(&iA), 0);
    EXPECT_EQ(xTransferHookKeyF(&iB), reinterpret_cast<std::intptr_t>(&iA));
}

// The program asks for Shift and Ctrl while it handles a message; the answer must be the
// state after the messages handled so far, not the state of the keyboard now (the keys of a
// quick ctrl+shift+F5 are all up again before the first message is handled).
TEST_F(HookTest, KeyStateFollowsTheHandledMessages)
{
    ASSERT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    struct TStep
    {
        std::uint16_t wVk;
        std::uint32_t iFlags;
        bool fShift;
        bool fCtrl;
    };
    const std::vector<TStep> Steps{
        {VK_CONTROL, iPressF(0x1D), false, true},    {VK_SHIFT, iPressF(0x2A), true, true},
        {VK_F5, iPressF(0x3F), true, true},          {VK_F5, iReleaseF(0x3F), true, true},
        {VK_SHIFT, iPressF(0x36), true, true}, // right Shift as well
        {VK_SHIFT, iReleaseF(0x2A), true, true},     {VK_SHIFT, iReleaseF(0x36), false, true},
        {VK_CONTROL, iReleaseF(0x1D), false, false},
    };
    // All posted first, handled afterwards, as when the keys come faster than the loop runs.
    for (const TStep& s : Steps)
        xKeyboardProc(TESSARO_HC_ACTION, s.wVk, static_cast<std::intptr_t>(s.iFlags));
    ASSERT_TRUE(TestSupport::fWaitForF([&] { return Received.size() == Steps.size(); }, 2000));
    for (std::size_t i = 0; i < Steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Received[i].fShift, Steps[i].fShift);
        EXPECT_EQ(Received[i].fCtrl, Steps[i].fCtrl);
        EXPECT_EQ(Received[i].eShift.testFlag(ssShift), Steps[i].fShift);
        EXPECT_EQ(Received[i].eShift.testFlag(ssCtrl), Steps[i].fCtrl);
        EXPECT_FALSE(Received[i].eShift.testFlag(ssAlt));
    }
}

TEST_F(HookTest, SidedKeyState)
{
    ASSERT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    ASSERT_TRUE(fKeyF(VK_CONTROL, iPressF(0x1D) | KeystrokeFlags::iExtended));
    EXPECT_TRUE(xWindow->fHookKeyDownF(VK_CONTROL));
    EXPECT_TRUE(xWindow->fHookKeyDownF(VK_RCONTROL));
    EXPECT_FALSE(xWindow->fHookKeyDownF(VK_LCONTROL));
    ASSERT_TRUE(fKeyF(VK_CONTROL, iReleaseF(0x1D) | KeystrokeFlags::iExtended));
    EXPECT_FALSE(xWindow->fHookKeyDownF(VK_CONTROL));
}

// Messages still queued hold code of the library; unloading must drop them, not run them.
TEST_F(HookTest, UnloadDropsQueuedMessages)
{
    ASSERT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    xKeyboardProc(TESSARO_HC_ACTION, VK_F5, static_cast<std::intptr_t>(iPressF(0x3F)));
    HookLibDoneP();
    EXPECT_EQ(xHookLib, nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Received.empty());
}

// Without an X server no key source can start: no hook, a log line, the program runs on.
TEST_F(HookTest, NoHookWithoutDisplay)
{
    const QByteArray sDisplay = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    auto Restore = qScopeGuard([&] {
        if (!sDisplay.isEmpty())
            qputenv("DISPLAY", sDisplay);
    });
    ASSERT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    EXPECT_EQ(xHookKeyboardInstallF(xKeyboardProc), nullptr);
    EXPECT_FALSE(fHookKeyboardRemoveF(nullptr));
}

// No hook without a key source: the caller learns why, to tell the user.
TEST_F(HookTest, HookWithoutKeySourceSaysWhy)
{
    ASSERT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    TFakeDesktopWay xDeaf(u"taub"_s);
    xDeaf.SetNoKeySourceP(u"Der Server hat kein XInputExtension"_s);
    struct TCase
    {
        const char* sWhat;
        TDesktopWay* xWay;
        QString sWhyNot;
    };
    const TCase Cases[] = {
        {"the way's key source fails", &xDeaf, u"Der Server hat kein XInputExtension"_s},
        {"no desktop way", nullptr, u"Keine Art der Tastatureingabe gewählt"_s},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        SetHookDesktopWayP(c.xWay);
        QString sWhyNot;
        EXPECT_EQ(xHookKeyboardInstallF(xKeyboardProc, &sWhyNot), nullptr);
        EXPECT_EQ(sWhyNot, c.sWhyNot);
    }
}

// The hotkey from the hook: the library's messages of the hotkey's press are presses of the
// source, whether its hook could be installed or not (it says why not, once); the application
// window's messages are the source's while it lives.
TEST_F(HookTest, HotkeySourceTakesTheLibrarysMessages)
{
    ASSERT_TRUE(LoadF(u"libtessaroHook.so"_s).isEmpty());
    TFakeDesktopWay xDeaf(u"taub"_s);
    xDeaf.SetNoKeySourceP(u"Der Server hat kein XInputExtension"_s);
    SetHookDesktopWayP(&xDeaf);
    int iPressed = 0;
    QStringList Why;
    {
        THookHotkeySource xSource;
        EXPECT_FALSE(xSource.fDesktopBindsF());
        xSource.OnPressed = [&iPressed] { ++iPressed; };
        xSource.OnNone = [&Why](const QString& sWhy) { Why << sWhy; };
        xSource.BindP(TShiftState(ssCtrl), VK_F5);
        xSource.BindP(TShiftState(ssAlt), VK_F5);
        EXPECT_EQ(Why.join(u'\n').toStdString(), "Der Server hat kein XInputExtension") << "one hook, asked for once";

        const auto PostP = [](std::uint16_t wVk, std::uint32_t iFlags) {
            xKeyboardProc(TESSARO_HC_ACTION, wVk, static_cast<std::intptr_t>(iFlags));
        };
        PostP(VK_F5, iPressF(0x3F) | KeystrokeFlags::iAltDown);
        PostP(VK_F5, iReleaseF(0x3F));
        PostP(VK_F5, iPressF(0x3F)); // without Alt: the hotkey of the first bind, no longer bound
        PostP(VK_F5, iReleaseF(0x3F));
        PostP(VK_F5, iPressF(0x3F) | KeystrokeFlags::iAltDown); // closes the run
        ASSERT_TRUE(TestSupport::fWaitForF([&] { return iPressed >= 2; }, 2000));
        EXPECT_EQ(iPressed, 2);
        EXPECT_TRUE(xWindow->OnMessage);
    }
    EXPECT_FALSE(xWindow->OnMessage) << "the messages of a source gone are nobody's";
}

TEST_F(HookTest, HotkeySourceWithoutLibrarySaysSo)
{
    EXPECT_EQ(LoadF(u"libtessaroHookAbsent.so"_s).size(), 1);
    THookHotkeySource xSource;
    QStringList Why;
    xSource.OnNone = [&Why](const QString& sWhy) { Why << sWhy; };
    xSource.BindP(TShiftState(), VK_F9);
    EXPECT_EQ(Why.join(u'\n').toStdString(), "die Bibliothek libtessaroHook.so ist nicht geladen");
}
