// The Windows way's key source on the system's low-level keyboard hook: keys injected with
// SendInput reach the key procedure with the virtual-key code and keystroke flags of the hook
// library's messages (press, release, extended key, Alt held, the generic code of a modifier, a
// key injected by its scan code alone); keys that carry the program's own mark do not; the
// system's hook is gone when the last source ends. Then the whole road of the program: the real
// tessaroHook.dll loaded by name, its "UM_TESSARO" messages at the application window, and the
// hotkey source that matches them, which the program's own typing never triggers.

#include "hook/TessaroHook.h"
#include "platform/VirtualKeys.h"
#include "platform/hook/HookHotkeySource.h"
#include "platform/hook/tessaroHookm.h"
#include "platform/windows/WinDesktopWay.h"
#include "platform/windows/WinInputMark.h"
#include "platform/windows/WinKeyboardHook.h"
#include "tests/integration/winhook/WinInjectKeys.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;
using namespace InjectFlags;

namespace {

using TInput = TInjectedKey;

struct TSeen
{
    std::uint16_t wVk;
    std::uint32_t iFlags;
    bool operator==(const TSeen&) const = default;
};

void PrintTo(const TSeen& x, std::ostream* xOut)
{
    *xOut << "{vk 0x" << std::hex << x.wVk << ", flags 0x" << x.iFlags << std::dec << "}";
}

void SendP(const std::vector<TInput>& Inputs)
{
    const std::string sError = sInjectKeysF(Inputs);
    ASSERT_EQ(sError, "");
}

constexpr std::uint32_t iPressF(std::uint32_t iScan)
{
    return 1u | (iScan << 16);
}
constexpr std::uint32_t iReleaseF(std::uint32_t iScan)
{
    return iPressF(iScan) | KeystrokeFlags::iWasDown | KeystrokeFlags::iRelease;
}

constexpr std::uint32_t iScanF5 = 0x3F;
constexpr std::uint32_t iScanF9 = 0x43;
constexpr std::uint32_t iScanA = 0x1E;
constexpr std::uintptr_t iMark = iTessaroInputMark;
constexpr std::uint16_t VK_F6 = VK_F5 + 1;

// F9 pressed and released without mark after each case: once its release arrived, every key the
// case sent before it has been heard or left out.
const std::vector<TInput> Sentinel{{VK_F9, 0, 0}, {VK_F9, 0, iKeyUp}};
const std::vector<TSeen> SentinelSeen{{VK_F9, iPressF(iScanF9)}, {VK_F9, iReleaseF(iScanF9)}};

class WinKeyboardHookTest : public ::testing::Test
{
protected:
    // Sends Inputs and the sentinel, and gives what the key procedure got before the sentinel.
    std::vector<TSeen> SeenOfF(const std::vector<TInput>& Inputs)
    {
        Seen.clear();
        std::vector<TInput> All = Inputs;
        All.insert(All.end(), Sentinel.begin(), Sentinel.end());
        SendP(All);
        const bool fSentinel = TestSupport::fWaitForF(
            [this] { return Seen.size() >= 2 && std::equal(SentinelSeen.begin(), SentinelSeen.end(), Seen.end() - 2); },
            5000);
        EXPECT_TRUE(fSentinel) << "the unmarked F9 after the case never arrived";
        return fSentinel ? std::vector<TSeen>(Seen.begin(), Seen.end() - 2) : Seen;
    }

    std::unique_ptr<TWinKeyboardHook> xSourceF()
    {
        return std::make_unique<TWinKeyboardHook>([this](std::uint16_t wVk, std::uint32_t iFlags) {
            Seen.push_back({wVk, iFlags});
        });
    }

    std::vector<TSeen> Seen;
};

} // namespace

TEST_F(WinKeyboardHookTest, InjectedKeysReachTheKeyProcedureUnlessTheyCarryTheMark)
{
    const std::unique_ptr<TWinKeyboardHook> xSource = xSourceF();
    struct TCase
    {
        const char* sWhat;
        std::vector<TInput> Inputs;
        std::vector<TSeen> Expected;
    };
    const std::uint32_t iAlt = KeystrokeFlags::iAltDown;
    const std::uint32_t iExt = KeystrokeFlags::iExtended;
    const std::vector<TCase> Cases{
        {"press and release, the scan code filled in",
         {{VK_F5, 0, 0}, {VK_F5, 0, iKeyUp}},
         {{VK_F5, iPressF(iScanF5)}, {VK_F5, iReleaseF(iScanF5)}}},
        {"a key held down repeats: the second press was down before",
         {{VK_F5, 0, 0}, {VK_F5, 0, 0}, {VK_F5, 0, iKeyUp}},
         {{VK_F5, iPressF(iScanF5)},
          {VK_F5, iPressF(iScanF5) | KeystrokeFlags::iWasDown},
          {VK_F5, iReleaseF(iScanF5)}}},
        {"extended key",
         {{VK_RIGHT, 0x4D, iExtended}, {VK_RIGHT, 0x4D, iExtended | iKeyUp}},
         {{VK_RIGHT, iPressF(0x4D) | iExt}, {VK_RIGHT, iReleaseF(0x4D) | iExt}}},
        {"Alt held: bit 29 from the Alt press to its release",
         {{VK_LMENU, 0, 0}, {VK_A, 0, 0}, {VK_A, 0, iKeyUp}, {VK_LMENU, 0, iKeyUp}},
         {{VK_MENU, iPressF(0x38) | iAlt},
          {VK_A, iPressF(iScanA) | iAlt},
          {VK_A, iReleaseF(iScanA) | iAlt},
          {VK_MENU, iReleaseF(0x38)}}},
        {"sided modifiers come as the generic code, the side in scan code and extended flag",
         {{VK_LSHIFT, 0, 0},
          {VK_RCONTROL, 0, iExtended},
          {VK_RCONTROL, 0, iExtended | iKeyUp},
          {VK_LSHIFT, 0, iKeyUp},
          {VK_RMENU, 0, iExtended},
          {VK_RMENU, 0, iExtended | iKeyUp}},
         {{VK_SHIFT, iPressF(0x2A)},
          {VK_CONTROL, iPressF(0x1D) | iExt},
          {VK_CONTROL, iReleaseF(0x1D) | iExt},
          {VK_SHIFT, iReleaseF(0x2A)},
          {VK_MENU, iPressF(0x38) | iExt | iAlt},
          {VK_MENU, iReleaseF(0x38) | iExt}}},
        {"a key injected by its scan code alone",
         {{0, iScanF5, iScanCode}, {0, iScanF5, iScanCode | iKeyUp}},
         {{VK_F5, iPressF(iScanF5)}, {VK_F5, iReleaseF(iScanF5)}}},
        {"the program's own keys carry the mark and are left out",
         {{VK_LCONTROL, 0, 0, iMark}, {VK_F5, 0, 0, iMark}, {VK_F5, 0, iKeyUp, iMark}, {VK_LCONTROL, 0, iKeyUp, iMark}},
         {}},
        {"text injected as characters is no key", {{0, u'7', iUnicode}, {0, u'7', iUnicode | iKeyUp}}, {}},
        {"another mark is not the program's",
         {{VK_F5, 0, 0, iMark + 1}, {VK_F5, 0, iKeyUp, iMark + 1}},
         {{VK_F5, iPressF(iScanF5)}, {VK_F5, iReleaseF(iScanF5)}}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        EXPECT_EQ(SeenOfF(c.Inputs), c.Expected);
    }
}

// Own typing that holds Alt (a character the layout reaches with it) leaves the state as the
// keyboard has it: the user's key during it has Alt held, after it none.
TEST_F(WinKeyboardHookTest, OwnKeysAreFollowedInTheStateThoughNotReported)
{
    const std::unique_ptr<TWinKeyboardHook> xSource = xSourceF();
    EXPECT_EQ(SeenOfF({{VK_LMENU, 0, 0, iMark},
                       {VK_F5, 0, 0},
                       {VK_F5, 0, iKeyUp},
                       {VK_LMENU, 0, iKeyUp, iMark},
                       {VK_F5, 0, 0},
                       {VK_F5, 0, iKeyUp}}),
              (std::vector<TSeen>{{VK_F5, iPressF(iScanF5) | KeystrokeFlags::iAltDown},
                                  {VK_F5, iReleaseF(iScanF5) | KeystrokeFlags::iAltDown},
                                  {VK_F5, iPressF(iScanF5)},
                                  {VK_F5, iReleaseF(iScanF5)}}));
}

TEST_F(WinKeyboardHookTest, TheSystemsHookIsGoneWhenTheLastSourceEnds)
{
    std::unique_ptr<TWinKeyboardHook> xFirst = xSourceF();
    std::vector<TSeen> SecondSeen;
    auto xSecond = std::make_unique<TWinKeyboardHook>([&SecondSeen](std::uint16_t wVk, std::uint32_t iFlags) {
        SecondSeen.push_back({wVk, iFlags});
    });
    void* xHook = xFirst->xSystemHookF();
    ASSERT_NE(xHook, nullptr);
    EXPECT_EQ(xSecond->xSystemHookF(), xHook) << "one hook of the system per process";

    // Each source hears each key once.
    EXPECT_EQ(SeenOfF({{VK_F5, 0, 0}, {VK_F5, 0, iKeyUp}}).size(), 2u);
    EXPECT_EQ(SecondSeen.size(), 4u);

    // The first source ends, the second hears on.
    xFirst.reset();
    SecondSeen.clear();
    SendP({{VK_F9, 0, 0}, {VK_F9, 0, iKeyUp}});
    EXPECT_TRUE(TestSupport::fWaitForF([&] { return SecondSeen.size() == 2; }, 5000));

    xSecond.reset();
    EXPECT_FALSE(fSystemHookWasInstalledF(xHook)) << "the system still had the hook after the last source ended";
}

// The program's road: tessaroHook.dll loaded by its name alone (found beside the program), the
// hook installed on the Windows way's key source, its messages at the application window, the
// hotkey matched from them.
class WinHookProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { SetHookDesktopWayP(&xWay); }
    void TearDown() override
    {
        HookLibDoneP();
        SetHookDesktopWayP(nullptr);
    }

    TWinDesktopWay xWay;
};

TEST_F(WinHookProgramTest, LibraryLoadsByNameWithBothExports)
{
    QStringList Reports;
    HookLibInitP(QStringLiteral(TESSARO_HOOK_LIBRARY), [&Reports](const QString& s) { Reports << s; });
    EXPECT_EQ(QStringLiteral(TESSARO_HOOK_LIBRARY), u"tessaroHook.dll"_s);
    EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
    EXPECT_NE(xHookLib, nullptr);
    EXPECT_NE(xKeyboardProc, nullptr);
    EXPECT_NE(xTransferHookKeyF, nullptr);
    EXPECT_NE(iUmTessaro, 0);
}

TEST_F(WinHookProgramTest, MissingLibraryIsReportedWithTheErrorNumberAndTheSystemsText)
{
    QStringList Reports;
    HookLibInitP(u"tessaroHookAbsent.dll"_s, [&Reports](const QString& s) { Reports << s; });
    ASSERT_EQ(Reports.size(), 1);
    // ERROR_MOD_NOT_FOUND and the system's words for it.
    EXPECT_TRUE(QRegularExpression(u"^126: \\S.*"_s).match(Reports[0]).hasMatch()) << Reports[0].toStdString();
    EXPECT_EQ(xHookLib, nullptr);
    EXPECT_EQ(xKeyboardProc, nullptr);
}

TEST_F(WinHookProgramTest, KeysReachTheApplicationWindowAsUmTessaro)
{
    HookLibInitP();
    ASSERT_NE(xKeyboardProc, nullptr);
    TApplicationWindow* xWindow = xApplicationWindowF();
    std::vector<TSeen> Messages;
    xWindow->OnMessage = [&Messages](const TWindowMessageEvent& Msg, bool& fHandled) {
        EXPECT_EQ(Msg.Msg(), iUmTessaro);
        Messages.push_back({static_cast<std::uint16_t>(Msg.WParam), static_cast<std::uint32_t>(Msg.LParam)});
        fHandled = true;
    };
    auto Restore = qScopeGuard([xWindow] { xWindow->OnMessage = nullptr; });
    const HHOOK xHook = xHookKeyboardInstallF(xKeyboardProc);
    ASSERT_NE(xHook, nullptr);
    SendP({{VK_RIGHT, 0x4D, iExtended},
           {VK_RIGHT, 0x4D, iExtended | iKeyUp},
           {VK_F5, 0, 0, iMark},
           {VK_F5, 0, iKeyUp, iMark},
           {VK_F9, 0, 0}});
    ASSERT_TRUE(TestSupport::fWaitForF([&] { return Messages.size() >= 3; }, 5000)) << Messages.size();
    EXPECT_EQ(Messages, (std::vector<TSeen>{{VK_RIGHT, iPressF(0x4D) | KeystrokeFlags::iExtended},
                                            {VK_RIGHT, iReleaseF(0x4D) | KeystrokeFlags::iExtended},
                                            {VK_F9, iPressF(iScanF9)}}));
    SendP({{VK_F9, 0, iKeyUp}});
    // The end removes the hook before the library goes.
    HookLibDoneP();
    EXPECT_FALSE(fHookKeyboardRemoveF(xHook));
}

TEST_F(WinHookProgramTest, HotkeyIsPressedByTheUserNeverByOwnTyping)
{
    HookLibInitP();
    ASSERT_NE(xKeyboardProc, nullptr);
    const std::unique_ptr<THotkeySource> xHotkey = xWay.xHotkeySourceF(u"request-reading"_s, u"Messwert anfordern"_s);
    ASSERT_TRUE(xHotkey);
    EXPECT_EQ(xHotkey->sNameF(), u"Tastatur-Hook"_s);
    int iPressed = 0;
    QStringList Why;
    xHotkey->OnPressed = [&iPressed] { ++iPressed; };
    xHotkey->OnNone = [&Why](const QString& s) { Why << s; };
    xHotkey->BindP(TShiftState(ssCtrl) | ssShift, VK_F5);
    ASSERT_TRUE(Why.isEmpty()) << Why.join(u'\n').toStdString();

    struct TCase
    {
        const char* sWhat;
        std::uintptr_t iExtra;
        std::uint16_t wKey;
        int iPresses;
    };
    const TCase Cases[] = {
        {"the user's Ctrl+Shift+F5", 0, VK_F5, 1},
        {"the same keys typed by the program", iMark, VK_F5, 0},
        {"the user's Ctrl+Shift+F6", 0, VK_F6, 0},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        iPressed = 0;
        TApplicationWindow* xWindow = xApplicationWindowF();
        SendP({{VK_LCONTROL, 0, 0, c.iExtra},
               {VK_LSHIFT, 0, 0, c.iExtra},
               {c.wKey, 0, 0, c.iExtra},
               {c.wKey, 0, iKeyUp, c.iExtra},
               {VK_LSHIFT, 0, iKeyUp, c.iExtra},
               {VK_LCONTROL, 0, iKeyUp, c.iExtra},
               {VK_F9, 0, 0}});
        // The unmarked F9 last: once it is down in the window's state, everything before it was
        // handled.
        ASSERT_TRUE(TestSupport::fWaitForF([xWindow] { return xWindow->fHookKeyDownF(VK_F9); }, 5000));
        SendP({{VK_F9, 0, iKeyUp}});
        ASSERT_TRUE(TestSupport::fWaitForF([xWindow] { return !xWindow->fHookKeyDownF(VK_F9); }, 5000));
        EXPECT_EQ(iPressed, c.iPresses);
    }
}
