// Typing on a real X server (Xvfb): tessaro-type types a table of texts into the focused
// tessaro-receiver window after `setxkbmap de` and `setxkbmap us`, with and without
// modifiers held by another client (xdotool), and the receiver must get exactly the text.
// Afterwards no modifier key may be left down.

#include "Vx/keyboard/VxKeyboard.h"
#include "platform/x11/XTyping.h"
#include "tests/support/ReceiverProcess.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

// After Qt: Xlib's macros (None, KeyPress, ...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;
using TestSupport::RunF;
using TestSupport::TRun;

// Readable texts in failure messages (Enter and Tab shown as \r and \t).
inline void PrintTo(const QString& s, std::ostream* os)
{
    QString sShown = s;
    sShown.replace(u'\r', u"\\r"_s).replace(u'\t', u"\\t"_s);
    *os << '"' << sShown.toStdString() << '"';
}

namespace {

QString sBinF(const QString& sName)
{
    return QCoreApplication::applicationDirPath() + u"/"_s + sName;
}

using TReceiver = TestSupport::TReceiverProcess;

// Modifier keys that are down on the server now (keycodes), and the XKB modifier state.
struct TModifierState
{
    std::vector<int> DownKeys;
    unsigned iMods = 0;
    unsigned iLockedMods = 0;
};

TModifierState ModifierStateF()
{
    TModifierState x;
    std::unique_ptr<Display, int (*)(Display*)> xDisplay(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!xDisplay) {
        ADD_FAILURE() << "cannot open the display";
        return x;
    }
    XkbStateRec xState{};
    if (XkbGetState(xDisplay.get(), XkbUseCoreKbd, &xState) == Success) {
        x.iMods = static_cast<unsigned>(xState.base_mods | xState.latched_mods);
        x.iLockedMods = xState.locked_mods;
    }
    std::array<char, 32> Keys{};
    XQueryKeymap(xDisplay.get(), Keys.data());
    XModifierKeymap* xMap = XGetModifierMapping(xDisplay.get());
    for (int i = 0; i < 8 * xMap->max_keypermod; ++i) {
        const int iKey = xMap->modifiermap[i];
        if (iKey != 0 && (Keys[static_cast<size_t>(iKey / 8)] & (1 << (iKey % 8))) != 0)
            x.DownKeys.push_back(iKey);
    }
    XFreeModifiermap(xMap);
    return x;
}

struct TLayoutCase
{
    const char* sLayout;
    QString sLayoutName;
    QStringList Texts;
    QString sUntypable;
};

std::ostream& operator<<(std::ostream& os, const TLayoutCase& x)
{
    return os << x.sLayout;
}

class TypingTest : public ::testing::TestWithParam<TLayoutCase>
{
protected:
    void SetUp() override
    {
        const TRun x = RunF(u"setxkbmap"_s, {QString::fromLatin1(GetParam().sLayout)});
        ASSERT_EQ(x.iExit, 0) << x.sErr.toStdString();
    }

    static void TypeP(const QString& sText)
    {
        const TRun x = RunF(sBinF(u"tessaro-type"_s), {u"--"_s, sText});
        EXPECT_EQ(x.iExit, 0) << x.sErr.toStdString();
    }

    static void ExpectNoModifierDownP()
    {
        const TModifierState x = ModifierStateF();
        EXPECT_TRUE(x.DownKeys.empty()) << "modifier key " << (x.DownKeys.empty() ? 0 : x.DownKeys.front()) << " down";
        EXPECT_EQ(x.iMods, 0u);
    }
};

TEST_P(TypingTest, ReceiverGetsExactlyTheText)
{
    EXPECT_EQ(RunF(sBinF(u"tessaro-type"_s), {u"--layout"_s}).sOut.trimmed(), GetParam().sLayoutName);
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    for (const QString& sText : GetParam().Texts) {
        SCOPED_TRACE(sText.toStdString());
        TypeP(sText);
        EXPECT_EQ(xReceiver.sTakeF(sText.size()), sText);
        ExpectNoModifierDownP();
    }
    EXPECT_FALSE(xReceiver.fFocusLostF());
}

TEST_P(TypingTest, HeldModifiersDoNotTurnTheTextIntoShortcuts)
{
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    for (const QString& sText : GetParam().Texts) {
        SCOPED_TRACE(sText.toStdString());
        ASSERT_EQ(RunF(u"xdotool"_s, {u"keydown"_s, u"ctrl+shift"_s}).iExit, 0);
        ASSERT_EQ(ModifierStateF().DownKeys.size(), 2u) << "xdotool holds Ctrl and Shift";
        TypeP(sText);
        EXPECT_EQ(xReceiver.sTakeF(sText.size()), sText);
        // The typing released the held modifiers and pressed nothing back.
        ExpectNoModifierDownP();
        ASSERT_EQ(RunF(u"xdotool"_s, {u"keyup"_s, u"ctrl+shift"_s}).iExit, 0);
        ExpectNoModifierDownP();
    }
}

TEST_P(TypingTest, CapsLockDoesNotInvertLetters)
{
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    ASSERT_EQ(RunF(u"xdotool"_s, {u"key"_s, u"Caps_Lock"_s}).iExit, 0);
    struct TUnlock
    {
        ~TUnlock()
        {
            if (ModifierStateF().iLockedMods & LockMask)
                RunF(u"xdotool"_s, {u"key"_s, u"Caps_Lock"_s});
        }
    } xUnlock;
    ASSERT_TRUE(ModifierStateF().iLockedMods & LockMask) << "Caps Lock is on";
    const QString sText = u"Ab1.5 Hello\r"_s;
    TypeP(sText);
    EXPECT_EQ(xReceiver.sTakeF(sText.size()), sText);
    ExpectNoModifierDownP();
    EXPECT_TRUE(ModifierStateF().iLockedMods & LockMask) << "the typing left Caps Lock alone";
}

TEST_P(TypingTest, UntypableCharacterSendsNothing)
{
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    const TRun x = RunF(sBinF(u"tessaro-type"_s), {u"12"_s + GetParam().sUntypable + u"34"_s});
    EXPECT_EQ(x.iExit, 1);
    EXPECT_TRUE(x.sErr.contains(u"kann auf der Tastaturbelegung"_s)) << x.sErr.toStdString();
    // Nothing of the refused text may arrive before the marker typed next.
    TypeP(u"x"_s);
    EXPECT_EQ(xReceiver.sTakeF(1), u"x"_s);
    ExpectNoModifierDownP();
}

// A negative value is text, also without "--" in front of it.
TEST_P(TypingTest, NegativeNumberIsTypedWithoutDashes)
{
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    const TRun x = RunF(sBinF(u"tessaro-type"_s), {u"--enter"_s, u"-0.5"_s});
    EXPECT_EQ(x.iExit, 0) << x.sErr.toStdString();
    EXPECT_EQ(xReceiver.sTakeF(5), u"-0.5\r"_s);
}

const QStringList CommonTexts{
    u"12.34\r"_s, u"12,34"_s, u"A"_s, u"Ab"_s, u"@"_s, u"|{}~"_s, u"-0.5e+3"_s, u"zy"_s, u"Hello World 0123456789"_s,
    u"a\tb"_s,
};

INSTANTIATE_TEST_SUITE_P(
    Layouts, TypingTest,
    ::testing::Values(
        TLayoutCase{"de", u"German"_s, CommonTexts + QStringList{u"€"_s, u"äöüß"_s, u"ÄÖÜ"_s, u"x@y.de"_s, u"5 €\r"_s},
                    u"^"_s},
        TLayoutCase{"us", u"English (US)"_s, CommonTexts + QStringList{u"`!#$%^&*()_"_s, u"x@y.com\r"_s}, u"€"_s}),
    [](const auto& xInfo) { return std::string(xInfo.param.sLayout); });

// The typing keeps its compiled keymap between values and must notice a layout switch
// made by another program in between.
TEST(TypingKeymapTest, KeptKeymapFollowsALayoutSwitch)
{
    ASSERT_EQ(RunF(u"setxkbmap"_s, {u"de"_s}).iExit, 0);
    TXTypingInjector xInjector;
    EXPECT_EQ(sLayoutNameF(xInjector.ReadKeyboardF()), u"German"_s);
    EXPECT_EQ(sLayoutNameF(xInjector.ReadKeyboardF()), u"German"_s);
    EXPECT_EQ(xInjector.iKeymapReadCountF(), 1u);

    ASSERT_EQ(RunF(u"setxkbmap"_s, {u"us"_s}).iExit, 0);
    const TKeyboardView xView = xInjector.ReadKeyboardF();
    EXPECT_EQ(sLayoutNameF(xView), u"English (US)"_s);
    EXPECT_EQ(xInjector.iKeymapReadCountF(), 2u);
    // The new keymap types what the new layout has: "z" is next to "t" on us.
    EXPECT_EQ(PlanStringF(xView, u"z"_s, false, 0).Events.front().wScan, 0x2C);

    ASSERT_EQ(RunF(u"setxkbmap"_s, {u"de"_s}).iExit, 0);
    EXPECT_EQ(PlanStringF(xInjector.ReadKeyboardF(), u"z"_s, false, 0).Events.front().wScan, 0x15);
    EXPECT_EQ(xInjector.iKeymapReadCountF(), 3u);

    // A switch while the program idles: the new keymap is read then, and the next job finds it.
    ASSERT_EQ(RunF(u"setxkbmap"_s, {u"fr"_s}).iExit, 0);
    ASSERT_TRUE(fWaitForF([&] { return xInjector.iKeymapReadCountF() >= 4u; }, 5000))
        << "the new keymap was not read while idle";
    const std::uint64_t iReadIdle = xInjector.iKeymapReadCountF();
    const TKeyboardView xFrench = xInjector.ReadKeyboardF();
    EXPECT_EQ(xInjector.iKeymapReadCountF(), iReadIdle) << "read again before the keys";
    EXPECT_EQ(sLayoutNameF(xFrench), u"French"_s);
    // "a" is where "q" is on us and de.
    EXPECT_EQ(PlanStringF(xFrench, u"a"_s, false, 0).Events.front().wScan, 0x10);
    ASSERT_EQ(RunF(u"setxkbmap"_s, {u"de"_s}).iExit, 0);
}

// The keyboard state is asked for right after each job and kept while no key or state change
// is reported: the next job then types without waiting for the server. Whatever another client
// does in between makes the kept state stale: a job that comes at once asks again and waits;
// when the program idles first, the state is asked for again meanwhile and the job finds it.
// Either way the text must arrive exactly.
TEST(TypingStateTest, KeptStateFollowsWhatOthersDoBetweenJobs)
{
    ASSERT_EQ(RunF(u"setxkbmap"_s, {u"de"_s}).iExit, 0);
    std::unique_ptr<Display, int (*)(Display*)> xOther(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_TRUE(xOther);
    // A key pressed and released by another client that changes no XKB state (xdotool would
    // switch the group to find a key's symbol): only the raw key events tell of it.
    const auto LetterP = [&] {
        const KeyCode iQ = XKeysymToKeycode(xOther.get(), XK_q);
        XTestFakeKeyEvent(xOther.get(), iQ, True, CurrentTime);
        XTestFakeKeyEvent(xOther.get(), iQ, False, CurrentTime);
        XSync(xOther.get(), False);
    };
    const auto XdotoolP = [](QStringList Args) { return [Args] { ASSERT_EQ(RunF(u"xdotool"_s, Args).iExit, 0); }; };
    enum class EThen
    {
        AtOnce, // the job follows without the event loop running in between
        Idle,   // the event loop runs until the state was asked for again
    };
    struct TCase
    {
        const char* sWhat;
        std::function<void()> Before; // after the previous job
        std::function<void()> After;  // undoes Before after this job
        QString sOthers;              // what the receiver gets from Before
        EThen eThen;
        bool fWaits; // the job must ask the server before its keys
    };
    // What undoes a case happens after its job and before the next one, so a case after one
    // with an undo has something to catch up with too.
    const auto ShiftDown = XdotoolP({u"keydown"_s, u"shift"_s});
    const auto ShiftUp = XdotoolP({u"keyup"_s, u"shift"_s});
    const auto CtrlAltDown = XdotoolP({u"keydown"_s, u"ctrl+alt"_s});
    const auto CtrlAltUp = XdotoolP({u"keyup"_s, u"ctrl+alt"_s});
    const auto CapsLock = XdotoolP({u"key"_s, u"Caps_Lock"_s});
    const std::vector<TCase> Cases{
        {"nothing happened", {}, {}, {}, EThen::AtOnce, false},
        {"a letter pressed and released, at once", LetterP, {}, u"q"_s, EThen::AtOnce, true},
        {"a letter pressed and released, then idle", LetterP, {}, u"q"_s, EThen::Idle, false},
        {"nothing happened again", {}, {}, {}, EThen::AtOnce, false},
        {"another client holds Shift, at once", ShiftDown, ShiftUp, {}, EThen::AtOnce, true},
        {"another client holds Shift, then idle", ShiftDown, ShiftUp, {}, EThen::Idle, false},
        {"another client holds Ctrl and Alt, at once", CtrlAltDown, CtrlAltUp, {}, EThen::AtOnce, true},
        {"another client holds Ctrl and Alt, then idle", CtrlAltDown, CtrlAltUp, {}, EThen::Idle, false},
        {"Caps Lock switched on, at once", CapsLock, CapsLock, {}, EThen::AtOnce, true},
        {"Caps Lock switched on, then idle", CapsLock, CapsLock, {}, EThen::Idle, false},
    };
    auto xInjector = std::make_shared<TXTypingInjector>();
    TVxKeyboard::SetInjectorP(xInjector);
    const auto Release = qScopeGuard([] { TVxKeyboard::SetInjectorP(nullptr); });
    TReceiver xReceiver;
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    const QString sText = u"Ab-1.5,7\r"_s;
    TVxKeyboard::SendString(sText, false);
    ASSERT_EQ(xReceiver.sTakeF(sText.size()), sText);
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        // The question asked after the last job must be answered before another client acts:
        // events the server makes before it answers are in the answer and make nothing stale.
        ASSERT_TRUE(fWaitForF([&] { return xInjector->fStateReadyF(); }, 5000))
            << "the state asked for after the last job was not answered";
        const std::uint64_t iRenewsBefore = xInjector->iStateRenewCountF();
        if (c.Before)
            c.Before();
        QString sExpected = sText;
        if (c.eThen == EThen::Idle) {
            if (!c.sOthers.isEmpty()) {
                ASSERT_EQ(xReceiver.sTakeF(c.sOthers.size()), c.sOthers);
            }
            ASSERT_TRUE(fWaitForF([&] { return xInjector->iStateRenewCountF() > iRenewsBefore; }, 5000))
                << "the stale state was not asked for again while the program idled";
        } else {
            // The receiver's share of Before is taken with the job's text: reading it here would
            // run the event loop.
            sExpected = c.sOthers + sText;
        }
        const std::uint64_t iWaitsBefore = xInjector->iStateWaitCountF();
        TVxKeyboard::SendString(sText, false);
        EXPECT_EQ(xReceiver.sTakeF(sExpected.size()), sExpected);
        EXPECT_EQ(xInjector->iStateWaitCountF() - iWaitsBefore, c.fWaits ? 1u : 0u);
        if (c.After)
            c.After();
    }
    EXPECT_FALSE(xReceiver.fFocusLostF());
}

TEST(TypingToolTest, WrongArgumentsAreRefused)
{
    const QStringList Cases[] = {{}, {u"--bogus"_s, u"1"_s}, {u"1"_s, u"2"_s}, {u"--enter"_s}, {u"-x"_s}};
    for (const QStringList& Args : Cases) {
        SCOPED_TRACE(Args.join(u' ').toStdString());
        const TRun x = RunF(sBinF(u"tessaro-type"_s), Args);
        EXPECT_EQ(x.iExit, 2);
        EXPECT_TRUE(x.sErr.startsWith(u"tessaro-type: "_s)) << x.sErr.toStdString();
    }
    const TRun xHelp = RunF(sBinF(u"tessaro-type"_s), {u"--help"_s});
    EXPECT_EQ(xHelp.iExit, 0);
    for (const QString& sOption : {u"--layout"_s, u"--enter"_s, u"--extended"_s, u"TEXT"_s})
        EXPECT_TRUE(xHelp.sOut.contains(sOption)) << xHelp.sOut.toStdString();
}

} // namespace
