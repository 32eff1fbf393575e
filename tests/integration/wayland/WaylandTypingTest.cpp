// Typing through the virtual keyboard of a real sway (headless, tests/support/with-sway.sh) into
// tessaro-receiver, once as a native Wayland client and once as an XWayland client. The seat's
// keyboard is tessaro-sway-keyboard, which sway configures like a physical one: `swaymsg input
// type:keyboard xkb_layout ...` switches the layout while the typing backend lives, as a user
// would. Every reading must arrive exactly, on de, us and fr (digits need Shift there), the first
// one after the backend's start included; a reading the keyboard cannot type is refused whole.
// A compositor that goes away makes typing raise, and the way comes back with a new one.

#include "Vx/keyboard/VxKeyboard.h"
#include "platform/SysUtils.h"
#include "platform/wayland/WlConnection.h"
#include "platform/wayland/WlDesktopWay.h"
#include "platform/wayland/WlKeymapSource.h"
#include "platform/wayland/WlVirtualKeyboard.h"
#include "tests/support/ReceiverProcess.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;
using TestSupport::RunF;

// Readable texts in failure messages (Enter shown as \r).
inline void PrintTo(const QString& s, std::ostream* os)
{
    QString sShown = s;
    sShown.replace(u'\r', u"\\r"_s);
    *os << '"' << sShown.toStdString() << '"';
}

namespace {

QString sBinF(const QString& sName)
{
    return QCoreApplication::applicationDirPath() + u"/"_s + sName;
}

// A helper program of the test that reports in lines on standard output.
class TLineProcess
{
public:
    explicit TLineProcess(const QProcessEnvironment& xEnv = QProcessEnvironment::systemEnvironment())
    {
        xProc_.setProcessEnvironment(xEnv);
        QObject::connect(&xProc_, &QProcess::readyReadStandardOutput, &xProc_, [this] {
            sPending_ += xProc_.readAllStandardOutput();
            qsizetype iEnd;
            while ((iEnd = sPending_.indexOf('\n')) >= 0) {
                Lines_.append(QString::fromUtf8(sPending_.left(iEnd)));
                sPending_.remove(0, iEnd + 1);
                if (OnLine)
                    OnLine(Lines_.last());
            }
        });
    }
    ~TLineProcess() { StopP(); }

    // Starts the program and waits for a line sReady.
    bool fStartF(const QString& sProgram, const QStringList& Args, const QString& sReady)
    {
        xProc_.start(sProgram, Args);
        return xProc_.waitForStarted(10000) &&
               fWaitForF([&] { return Lines_.contains(sReady) || xProc_.state() == QProcess::NotRunning; }, 30000) &&
               Lines_.contains(sReady);
    }

    void WriteP(const QByteArray& s) { xProc_.write(s); }
    void StopP()
    {
        xProc_.closeWriteChannel();
        TestSupport::StopProcessP(xProc_, 10000);
    }
    bool fRunningF() const { return xProc_.state() != QProcess::NotRunning; }
    const QStringList& LinesF() const { return Lines_; }
    QString sErrF() { return QString::fromUtf8(xProc_.readAllStandardError()); }

    std::function<void(const QString&)> OnLine;

private:
    QProcess xProc_;
    QByteArray sPending_;
    QStringList Lines_;
};

// The receiver window; sPlatform "wayland" (native client) or "xcb" (XWayland client).
class TReceiver : public TestSupport::TReceiverProcess
{
public:
    explicit TReceiver(const QString& sPlatform, QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment())
        : TReceiverProcess({std::move(xEnv), sPlatform, 10000, true})
    {
    }
};

// The seat's keyboard (the user's physical one) for the whole test run.
class TSwayKeyboard
{
public:
    static TSwayKeyboard& InstanceF()
    {
        static TSwayKeyboard x;
        return x;
    }
    bool fStarted = false;

    // The user presses Shift on the keyboard: the seat's keys come from it again.
    void TouchP()
    {
        const qsizetype iBefore = xProc_.LinesF().count(u"touched"_s);
        xProc_.WriteP("touch\n");
        EXPECT_TRUE(fWaitForF([&] { return xProc_.LinesF().count(u"touched"_s) > iBefore; }, 10000));
    }

private:
    TSwayKeyboard()
    {
        fStarted = xProc_.fStartF(sBinF(u"tessaro-sway-keyboard"_s), {u"--layout"_s, u"de"_s}, u"ready"_s);
    }
    TLineProcess xProc_;
};

void SetLayoutP(const QString& sLayout)
{
    const TestSupport::TRun x = RunF(u"swaymsg"_s, {u"input"_s, u"type:keyboard"_s, u"xkb_layout"_s, sLayout});
    ASSERT_EQ(x.iExit, 0) << x.sOut.toStdString() << x.sErr.toStdString();
}

class WaylandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("SWAYSOCK")) << "runs under tests/support/with-sway.sh";
        ASSERT_TRUE(TSwayKeyboard::InstanceF().fStarted) << "the seat's keyboard did not start";
        SetLayoutP(u"de"_s);
    }
    void TearDown() override { TVxKeyboard::SetInjectorP(nullptr); }
};

// One step of a session: the layout the user switched to, what must arrive on it, and a
// character it cannot type.
struct TLayoutStep
{
    QString sLayout;
    QString sLayoutName;
    QStringList Readings;
    QString sUntypable;
};

const QStringList CommonReadings{u"12.34,5"_s, u"-0.001"_s, u"+1234567890"_s, u"12,345\r"_s};

// de -> us -> fr -> de while one backend lives.
const std::vector<TLayoutStep> LayoutSteps{
    {u"de"_s, u"German"_s, CommonReadings + QStringList{u"äöü@€"_s}, u"^"_s},
    {u"us"_s, u"English (US)"_s, CommonReadings + QStringList{u"x@y"_s}, u"€"_s},
    {u"fr"_s, u"French"_s, CommonReadings + QStringList{u"@€ß"_s}, u"ä"_s},
    {u"de"_s, u"German"_s, QStringList{u"äöü@€"_s, u"12.34,5"_s}, u"^"_s},
};

class WaylandTypingTest : public WaylandTest, public ::testing::WithParamInterface<QString>
{
};

TEST_P(WaylandTypingTest, ReadingsArriveExactlyWhileTheLayoutChanges)
{
    TReceiver xReceiver(GetParam());
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    auto xInjector = std::make_shared<TWlVirtualKeyboardInjector>();
    TVxKeyboard::SetInjectorP(xInjector);
    // The first reading goes out at once after the backend's start.
    TVxKeyboard::SendString(u"7.5"_s, false);
    EXPECT_EQ(xReceiver.sTakeF(3), u"7.5"_s) << "the first reading";

    std::uint64_t iSwitches = 0;
    QString sLayout = u"de"_s;
    for (const TLayoutStep& xStep : LayoutSteps) {
        SCOPED_TRACE(xStep.sLayout.toStdString());
        SetLayoutP(xStep.sLayout);
        iSwitches += xStep.sLayout != sLayout ? 1 : 0;
        sLayout = xStep.sLayout;
        EXPECT_EQ(TVxKeyboard::GetKeyboardLayoutName(), xStep.sLayoutName);
        for (const QString& sReading : xStep.Readings) {
            SCOPED_TRACE(sReading.toStdString());
            TVxKeyboard::SendString(sReading, false);
            EXPECT_EQ(xReceiver.sTakeF(sReading.size()), sReading);
        }
        // The user types on the keyboard between two readings: the seat's keymap changes hands.
        TSwayKeyboard::InstanceF().TouchP();
        TVxKeyboard::SendString(xStep.Readings.front(), false);
        EXPECT_EQ(xReceiver.sTakeF(xStep.Readings.front().size()), xStep.Readings.front()) << "after the user's key";

        // Refused whole: nothing of it arrives before the marker typed next.
        EXPECT_THROW(TVxKeyboard::SendString(u"12"_s + xStep.sUntypable + u"34"_s, false), ERangeError);
        TVxKeyboard::SendString(u"x"_s, false);
        EXPECT_EQ(xReceiver.sTakeF(1), u"x"_s);
    }
    EXPECT_FALSE(xReceiver.fFocusLostF());
    // One upload at start and one for each layout switch, none for the user's keys.
    EXPECT_EQ(xInjector->iKeymapUploadCountF(), 1u + iSwitches);
}

// Another program's virtual keyboard (wtype) types between two readings: sway then announces
// its keymap, which has only the characters it typed, as the seat's. The next readings must
// arrive exactly on the user's layout all the same, and that small keymap is not taken over.
TEST_P(WaylandTypingTest, AnotherProgramsVirtualKeyboardDoesNotTakeTheLayout)
{
    TReceiver xReceiver(GetParam());
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    auto xInjector = std::make_shared<TWlVirtualKeyboardInjector>();
    TVxKeyboard::SetInjectorP(xInjector);
    TVxKeyboard::SendString(u"7.5"_s, false);
    EXPECT_EQ(xReceiver.sTakeF(3), u"7.5"_s);

    TWlKeymapSource xSeat;
    for (const QString& sOther : {u"9x"_s, u"12.34,5"_s}) {
        SCOPED_TRACE(sOther.toStdString());
        const std::uint64_t iSeatKeymaps = xSeat.iKeymapCountF();
        const TestSupport::TRun xWtype = RunF(u"wtype"_s, {u"--"_s, sOther});
        ASSERT_EQ(xWtype.iExit, 0) << xWtype.sErr.toStdString();
        EXPECT_EQ(xReceiver.sTakeF(sOther.size()), sOther);
        // The seat announced wtype's keymap.
        ASSERT_TRUE(fWaitForF(
            [&] {
                xSeat.ConnectionF().RoundtripP();
                return xSeat.iKeymapCountF() > iSeatKeymaps;
            },
            10000));
        EXPECT_NE(xSeat.sKeymapTextF(), xInjector->sUploadedKeymapF());
        for (const QString& sReading : CommonReadings) {
            SCOPED_TRACE(sReading.toStdString());
            TVxKeyboard::SendString(sReading, false);
            EXPECT_EQ(xReceiver.sTakeF(sReading.size()), sReading);
        }
        EXPECT_EQ(TVxKeyboard::GetKeyboardLayoutName(), u"German"_s);
    }
    // The user's key in between changes nothing either.
    TSwayKeyboard::InstanceF().TouchP();
    TVxKeyboard::SendString(u"äöü@€"_s, false);
    EXPECT_EQ(xReceiver.sTakeF(5), u"äöü@€"_s);
    EXPECT_EQ(xInjector->iKeymapUploadCountF(), 1u);
}

// A reading waits for the compositor before its keys only when it follows the one before at
// once: otherwise the mark sent with the last keys was answered and read while the program
// idled, and the layout is known without asking. Either way the reading arrives exactly, and a
// layout switched in between is taken.
TEST_P(WaylandTypingTest, AReadingAfterIdlingDoesNotWaitForTheCompositor)
{
    TReceiver xReceiver(GetParam());
    ASSERT_TRUE(xReceiver.fStarted) << "the receiver did not get the focus";
    auto xInjector = std::make_shared<TWlVirtualKeyboardInjector>();
    TVxKeyboard::SetInjectorP(xInjector);
    const QString sReading = u"-0.001\r"_s;
    TVxKeyboard::SendString(sReading, false);
    // Right after the start: the compositor's answer to the set-up is known.
    std::uint64_t iWaits = xInjector->iCompositorWaitCountF();
    EXPECT_EQ(iWaits, 0u);
    // The next one at once, without the event loop in between: it waits for the mark.
    TVxKeyboard::SendString(sReading, false);
    EXPECT_EQ(xInjector->iCompositorWaitCountF(), ++iWaits);
    EXPECT_EQ(xReceiver.sTakeF(2 * sReading.size()), sReading + sReading);
    for (const QString& sLayout : {u"us"_s, u"fr"_s, u"de"_s}) {
        SCOPED_TRACE(sLayout.toStdString());
        ASSERT_TRUE(fWaitForF([&] { return !xInjector->fMarkPendingF(); }, 10000)) << "the mark was not answered";
        SetLayoutP(sLayout);
        TVxKeyboard::SendString(sReading, false);
        EXPECT_EQ(xReceiver.sTakeF(sReading.size()), sReading);
        EXPECT_EQ(xInjector->iCompositorWaitCountF(), iWaits) << "waited after idling";
    }
    EXPECT_FALSE(xReceiver.fFocusLostF());
}

INSTANTIATE_TEST_SUITE_P(Receivers, WaylandTypingTest, ::testing::Values(u"wayland"_s, u"xcb"_s),
                         [](const auto& xInfo) { return xInfo.param == u"wayland"_s ? "Native" : "XWayland"; });

TEST_F(WaylandTest, KeymapSourceFollowsTheSeat)
{
    TWlKeymapSource xSource;
    EXPECT_EQ(sLayoutNameF(xSource.ReadKeyboardF()), u"German"_s);
    EXPECT_EQ(xSource.ReadKeyboardF().iLayout, 0u);
    EXPECT_TRUE(xSource.sKeymapTextF().startsWith("xkb_keymap")) << xSource.sKeymapTextF().left(40).toStdString();
    const xkb_keymap* xGerman = xSource.xKeymapF().get();
    const std::uint64_t iCompiled = xSource.iCompileCountF();
    int iChanges = 0;
    xSource.OnKeymapChanged = [&] { ++iChanges; };
    SetLayoutP(u"us"_s);
    EXPECT_TRUE(fWaitForF([&] { return iChanges > 0; }, 10000)) << "no keymap after the layout switch";
    EXPECT_EQ(sLayoutNameF(xSource.ReadKeyboardF()), u"English (US)"_s);
    EXPECT_EQ(xSource.iCompileCountF(), iCompiled + 1);
    // Back to the layout before: the keymap compiled for it stands, nothing is compiled again.
    iChanges = 0;
    SetLayoutP(u"de"_s);
    EXPECT_TRUE(fWaitForF([&] { return iChanges > 0; }, 10000)) << "no keymap after the layout switch";
    EXPECT_EQ(sLayoutNameF(xSource.ReadKeyboardF()), u"German"_s);
    EXPECT_EQ(xSource.xKeymapF().get(), xGerman);
    EXPECT_EQ(xSource.iCompileCountF(), iCompiled + 1);
}

TEST_F(WaylandTest, WayIsOfferedOnlyInAWaylandSessionWithVirtualKeyboards)
{
    const QByteArray sDisplay = qgetenv("WAYLAND_DISPLAY");
    struct TCase
    {
        const char* sWhat;
        bool fWayland;
        QByteArray sWaylandDisplay;
        bool fOffered;
        QString sWhyNotPart;
    };
    const TCase Cases[] = {
        {"X11 session", false, sDisplay, false, u"Keine Wayland-Sitzung"_s},
        {"no compositor at WAYLAND_DISPLAY", true, "tessaro-no-such-display", false, u"Keine Verbindung"_s},
        {"WAYLAND_DISPLAY empty", true, "", false, u"WAYLAND_DISPLAY ist nicht gesetzt"_s},
        {"sway", true, sDisplay, true, {}},
    };
    for (const TCase& x : Cases) {
        SCOPED_TRACE(x.sWhat);
        qputenv("WAYLAND_DISPLAY", x.sWaylandDisplay);
        QString sWhyNot;
        TSessionInfo xSession;
        xSession.fWayland = x.fWayland;
        const std::unique_ptr<TDesktopWay> xWay = TWlDesktopWay::xOfferF(xSession, sWhyNot);
        EXPECT_EQ(xWay != nullptr, x.fOffered) << sWhyNot.toStdString();
        EXPECT_TRUE(sWhyNot.contains(x.sWhyNotPart)) << sWhyNot.toStdString();
        if (xWay) {
            EXPECT_EQ(xWay->sNameF(), u"Wayland virtual-keyboard (wlroots)"_s);
            EXPECT_EQ(xWay->xInjectorF(), xWay->xInjectorF());
            QString sNoKeys;
            EXPECT_EQ(xWay->xKeySourceF([](std::uint16_t, std::uint32_t) {}, sNoKeys), nullptr);
            EXPECT_TRUE(sNoKeys.contains(u"Wayland"_s)) << sNoKeys.toStdString();
            // The hotkey comes from the desktop's portal. No session bus here (nor a daemon
            // started for one): which source it is, is what counts.
            const bool fHadBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
            const QByteArray sBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessaro-wayland-test-bus");
            const std::unique_ptr<THotkeySource> xHotkey =
                xWay->xHotkeySourceF(u"request-reading"_s, u"Tessaro: Messwert anfordern"_s);
            if (fHadBus)
                qputenv("DBUS_SESSION_BUS_ADDRESS", sBus);
            else
                qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            ASSERT_NE(xHotkey, nullptr);
            EXPECT_TRUE(xHotkey->fDesktopBindsF());
            EXPECT_EQ(xHotkey->sNameF().toStdString(), "GlobalShortcuts-Portal");
        }
    }
    qputenv("WAYLAND_DISPLAY", sDisplay);
}

// A second headless sway of this test, ended when the object goes.
class TNestedSway
{
public:
    TNestedSway()
    {
        fStarted = xProc_.fStartF(
            QStringLiteral(TESSARO_WITH_SWAY_SCRIPT),
            {u"sh"_s, u"-c"_s,
             u"printf 'socket %s/%s\\nready\\n' \"$XDG_RUNTIME_DIR\" \"$WAYLAND_DISPLAY\"; exec cat >/dev/null"_s},
            u"ready"_s);
    }

    // The environment of a client of this sway.
    QProcessEnvironment EnvF() const
    {
        QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
        xEnv.insert(u"WAYLAND_DISPLAY"_s, sSocketF());
        xEnv.remove(u"DISPLAY"_s);
        return xEnv;
    }

    QString sSocketF() const
    {
        for (const QString& s : xProc_.LinesF()) {
            if (s.startsWith(u"socket "_s))
                return s.mid(7);
        }
        return {};
    }

    bool fStarted = false;

private:
    TLineProcess xProc_;
};

// The compositor ends while the way lives: typing raises and keeps nothing; the way says so,
// connects to the compositor that takes its place and types again, without the refused readings.
TEST_F(WaylandTest, VanishedCompositorRefusesTypingAndTheWayComesBack)
{
    // WAYLAND_DISPLAY names a link that is pointed at the second compositor when it is up.
    QTemporaryDir xLinkDir;
    ASSERT_TRUE(xLinkDir.isValid());
    const QString sLink = xLinkDir.filePath(u"wayland"_s);
    struct TRestore
    {
        QByteArray sDisplay = qgetenv("WAYLAND_DISPLAY");
        ~TRestore() { qputenv("WAYLAND_DISPLAY", sDisplay); }
    } xRestore;

    auto xFirst = std::make_unique<TNestedSway>();
    ASSERT_TRUE(xFirst->fStarted) << "the second sway did not start";
    ASSERT_TRUE(QFile::link(xFirst->sSocketF(), sLink));
    qputenv("WAYLAND_DISPLAY", sLink.toLocal8Bit());
    // No keyboard on the seat yet: the seat has no keymap, the virtual keyboard takes
    // xkbcommon's default one and types exactly on it.
    try {
        TWlKeymapSource().ReadKeyboardF();
        ADD_FAILURE() << "a keymap without a keyboard";
    } catch (const Exception& x) {
        EXPECT_TRUE(x.Message().contains(u"keine Tastatur"_s)) << x.what();
    }
    TWlDesktopWay xWay(200, 2000);
    QStringList StateLines;
    xWay.OnStateChanged = [&](const QString& s) { StateLines.append(s); };
    TVxKeyboard::SetInjectorP(xWay.xInjectorF());
    auto xReceiver = std::make_unique<TReceiver>(u"wayland"_s, xFirst->EnvF());
    ASSERT_TRUE(xReceiver->fStarted) << "the receiver did not get the focus";
    TVxKeyboard::SendString(u"1.5"_s, false);
    EXPECT_EQ(xReceiver->sTakeF(3), u"1.5"_s);

    // The user's keyboard appears and is used: its keymap replaces the default one.
    auto xKeyboard = std::make_unique<TLineProcess>(xFirst->EnvF());
    ASSERT_TRUE(xKeyboard->fStartF(sBinF(u"tessaro-sway-keyboard"_s), {u"--layout"_s, u"de"_s}, u"ready"_s));
    xKeyboard->WriteP("touch\n");
    ASSERT_TRUE(fWaitForF([&] { return xKeyboard->LinesF().contains(u"touched"_s); }, 10000));
    EXPECT_EQ(TVxKeyboard::GetKeyboardLayoutName(), u"German"_s);
    TVxKeyboard::SendString(u"ä,5"_s, false);
    EXPECT_EQ(xReceiver->sTakeF(3), u"ä,5"_s);

    xReceiver.reset();
    xKeyboard.reset();
    xFirst.reset();
    ASSERT_TRUE(fWaitForF([&] { return !StateLines.isEmpty(); }, 30000)) << "the way did not notice";
    EXPECT_TRUE(StateLines.front().startsWith(u"Wayland-Verbindung verloren"_s)) << StateLines.front().toStdString();
    for (const QString& sReading : {u"2.5"_s, u"2.75"_s}) {
        try {
            TVxKeyboard::SendString(sReading, false);
            ADD_FAILURE() << "typed without a compositor";
        } catch (const Exception& x) {
            EXPECT_TRUE(x.Message().startsWith(u"Wayland-Verbindung verloren"_s)) << x.what();
        }
    }
    EXPECT_THROW(xWay.xInjectorF()->SendEventsP({TKeyEvent{2, true, 0}, TKeyEvent{2, false, 0}}), Exception);

    TNestedSway xSecond;
    ASSERT_TRUE(xSecond.fStarted) << "the third sway did not start";
    TLineProcess xKeyboard2(xSecond.EnvF());
    ASSERT_TRUE(xKeyboard2.fStartF(sBinF(u"tessaro-sway-keyboard"_s), {u"--layout"_s, u"de"_s}, u"ready"_s));
    TReceiver xReceiver2(u"wayland"_s, xSecond.EnvF());
    ASSERT_TRUE(xReceiver2.fStarted) << "the receiver did not get the focus";
    ASSERT_TRUE(QFile::remove(sLink) && QFile::link(xSecond.sSocketF(), sLink));
    ASSERT_TRUE(fWaitForF([&] { return StateLines.size() >= 2; }, 60000)) << "the way did not come back";
    EXPECT_TRUE(StateLines[1].startsWith(u"Wayland-Verbindung wiederhergestellt"_s)) << StateLines[1].toStdString();
    EXPECT_EQ(StateLines.size(), 2) << "one line for the loss, one for the return";
    TVxKeyboard::SendString(u"3.5"_s, false);
    EXPECT_EQ(xReceiver2.sTakeF(3), u"3.5"_s) << "only the reading typed after the return";
}

} // namespace
