// The whole road on a Wayland desktop: the built program, a mosquitto broker, the gateway
// simulator and a receiver window inside a private headless sway (tests/support/with-sway.sh),
// the seat's keyboard standing in for the user's. What the program shows (its status line and
// protocol log) is read over the accessibility bus, where the windows are and which one has the
// focus from sway's tree.
//
// - ProgramOnSway: readings are typed, converted with the German decimal comma and Enter, into
//   the focused receiver, a native Wayland client, whether the program itself is a Wayland or
//   an XWayland client; a retained reading is not typed; the program says which way it types.
//   With the X11 way forced, a native window gets nothing and the program says why. While the
//   program's own window has the focus nothing is typed anywhere. `tessaro --request-reading`
//   asks the running program for a reading, which is typed into the focused receiver.
// - DemoOnSway: the README's demonstration (tools/run.sh) on sway: the readings of its
//   simulator arrive in its note window. It needs a sway of its own (ctest runs it as
//   test_e2e_wayland_demo): the program tests keep sway from focusing the program's window.
//
// The program runs with LANG and LC_ALL de_DE.UTF-8. The C library need not know that locale:
// Qt takes the number format from the variables' names, so "12.345" becomes "12,345" either way.

#include "tests/e2e/support/E2eDesktop.h"
#include "tests/e2e/support/E2eScreenReader.h"
#include "tests/e2e/support/E2eSway.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

// Readable texts in failure messages (Enter shown as \r).
inline void PrintTo(const QString& s, std::ostream* os)
{
    QString sShown = s;
    sShown.replace(u'\r', u"\\r"_s);
    *os << '"' << sShown.toStdString() << '"';
}

namespace {

const QString sWlrootsWay = u"Tastatureingabe über Wayland virtual-keyboard (wlroots)"_s;
const QString sX11Way = u"Tastatureingabe über X11 (XTest): Wayland-Sitzung, nur XWayland-Fenster erhalten Messwerte"_s;
const QString sOwnWindow = u"Kein Senden an eigenes Fenster"_s;

std::string sShownF(const QStringList& Texts)
{
    QString s = Texts.join(u"\n"_s);
    s.replace(u'\r', u"\\r"_s);
    return s.right(4000).toStdString();
}

// True when one of the program's log lines ("hh:mm:ss mmm|text") ends with sLine.
bool fLoggedF(const QStringList& Texts, const QString& sLine)
{
    for (const QString& sText : Texts)
        for (const QString& sTextLine : sText.split(u'\n'))
            if (sTextLine.endsWith(u'|' + sLine))
                return true;
    return false;
}

// The parts every test here shares: the seat's keyboard, sway's tree and the screen reader
// live for the whole run; the broker, the simulator, the program and the receiver per test.
class SwayE2e : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!TE2eSway::fInSwayF())
            return;
        xSway = std::make_unique<TE2eSway>();
        fKeyboard = xSway->fStartKeyboardF(QStringLiteral(TESSARO_SWAY_KEYBOARD));
        xReader = std::make_unique<TE2eScreenReader>();
        fReader = xReader->fStartF();
    }
    static void TearDownTestSuite()
    {
        xReader.reset();
        xSway.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(TE2eSway::fInSwayF()) << "runs under tests/support/with-sway.sh";
        ASSERT_TRUE(fKeyboard) << "the seat's keyboard did not start";
        ASSERT_TRUE(fReader) << "the accessibility bus did not start";
    }

    QStringList ProgramTextsF() { return xReader->TextsF(u"tessaro"_s); }

    // Waits until the program's status line (one of its texts; log lines begin with their time)
    // begins with sStatus: the hint for the hotkey may follow it.
    bool fStatusF(const QString& sStatus)
    {
        QStringList Texts;
        const bool fShown = fWaitForF(
            [&] {
                Texts = ProgramTextsF();
                return std::any_of(Texts.cbegin(), Texts.cend(),
                                   [&](const QString& s) { return s.startsWith(sStatus); });
            },
            20000);
        EXPECT_TRUE(fShown) << "status line \"" << sStatus.toStdString() << "\" not shown; the program shows:\n"
                            << sShownF(Texts);
        return fShown;
    }

    // Waits until a line of the program's log ends with sLine.
    bool fLogF(const QString& sLine)
    {
        QStringList Texts;
        const bool fShown = fWaitForF(
            [&] {
                Texts = ProgramTextsF();
                return fLoggedF(Texts, sLine);
            },
            20000);
        EXPECT_TRUE(fShown) << "no log line \"" << sLine.toStdString() << "\"; the program shows:\n" << sShownF(Texts);
        return fShown;
    }

    // Waits until sway gives the focus to the window of iPid.
    bool fFocusedF(qint64 iPid)
    {
        TSwayWindow xFocused;
        const bool fFocused = fWaitForF(
            [&] {
                xFocused = xSway->FocusedF();
                return xFocused.iPid == iPid;
            },
            10000);
        EXPECT_TRUE(fFocused) << "focus on " << xFocused.sAppId.toStdString() << " (pid " << xFocused.iPid
                              << "), not on pid " << iPid;
        return fFocused;
    }

    // Saves a screenshot when TESSARO_E2E_SCREENSHOTS names a folder, to look at the run.
    void ScreenshotP(const QString& sName)
    {
        const QString sDir = qEnvironmentVariable("TESSARO_E2E_SCREENSHOTS");
        if (sDir.isEmpty())
            return;
        EXPECT_TRUE(QDir().mkpath(sDir) && xSway->fScreenshotF(sDir + u'/' + sName + u".png"_s));
    }

    static inline std::unique_ptr<TE2eSway> xSway;
    static inline std::unique_ptr<TE2eScreenReader> xReader;
    static inline bool fKeyboard = false;
    static inline bool fReader = false;
    // Set once sway keeps the focus from the program's window (for the rest of sway's life).
    static inline bool fNoFocus = false;
};

// The program started by the test, with its own broker.
class ProgramOnSway : public SwayE2e
{
protected:
    static void SetUpTestSuite()
    {
        SwayE2e::SetUpTestSuite();
        // A window named "tessaro" takes no focus when it appears, as the program's window does
        // not where a tray takes it: the receiver keeps the focus while the program starts.
        if (TE2eSway::fInSwayF())
            fNoFocus = TestSupport::fRunF(u"swaymsg"_s, {u"no_focus [title=\"^tessaro$\"]"_s});
    }

    void SetUp() override
    {
        SwayE2e::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(fNoFocus) << "sway refused no_focus";
        ASSERT_TRUE(xDesk.fStartBrokerF());
        xDesk.ProgramEnv = xReader->ProgramEnvF();
        xDesk.ProgramEnv[u"LC_ALL"_s] = u"de_DE.UTF-8"_s;
        xDesk.ReceiverEnv[u"QT_QPA_PLATFORM"_s] = u"wayland"_s;
    }

    TE2eDesktop xDesk{QStringLiteral(TESSARO_PROGRAM), QStringLiteral(TESSARO_RECEIVER)};
};

// How the program and the receiver run, which way the program must take, and whether the
// reading reaches the receiver.
struct TSessionCase
{
    const char* sName;
    QString sProgramPlatform; // QT_QPA_PLATFORM of the program; null: Qt's own choice
    QString sProgramShell;    // in sway's tree
    QString sForcedWay;       // TESSARO_DESKTOP; null: the program's own choice
    QString sReceiverPlatform;
    QString sWayLine;
    bool fTyped;
};

void PrintTo(const TSessionCase& c, std::ostream* os)
{
    *os << c.sName;
}

class ProgramSessions : public ProgramOnSway, public ::testing::WithParamInterface<TSessionCase>
{
};

TEST_P(ProgramSessions, SimulatorReadingIsTypedConvertedAndTheRetainedOneIsNot)
{
    const TSessionCase& c = GetParam();
    // The retained reading waits on the broker for the program's subscription.
    ASSERT_TRUE(xDesk.fStartSimF({u"--value"_s, u"12.345"_s, u"--retained"_s, u"99.9"_s}));
    ASSERT_TRUE(xDesk.sSimOutputF().contains(u" 99.9 retained"_s)) << xDesk.sSimOutputF().toStdString();
    xDesk.ReceiverEnv[u"QT_QPA_PLATFORM"_s] = c.sReceiverPlatform;
    ASSERT_TRUE(xDesk.fStartReceiverF());
    xDesk.ProgramEnv[u"QT_QPA_PLATFORM"_s] = c.sProgramPlatform;
    xDesk.ProgramEnv[u"TESSARO_DESKTOP"_s] = c.sForcedWay;
    xDesk.WriteIniP({{u"cbxResToKey"_s, u"1"_s}, {u"cbxMeasConvert"_s, u"1"_s}, {u"cbxResAddCr"_s, u"1"_s}});
    ASSERT_TRUE(xDesk.fStartProgramF());

    // The program tells in its log which way it types (the status line may say more after it).
    ASSERT_TRUE(fLogF(c.sWayLine));
    const TSwayWindow xProgram = xSway->WindowOfF(xDesk.ProgramF().processId());
    EXPECT_EQ(xProgram.sShell, c.sProgramShell) << "the program's window";
    const TSwayWindow xReceiver = xSway->FocusedF();
    EXPECT_EQ(xReceiver.sAppId, u"tessaro-receiver"_s) << "focus on " << xReceiver.sAppId.toStdString();
    EXPECT_EQ(xReceiver.sShell, c.sReceiverPlatform == u"wayland"_s ? u"xdg_shell"_s : u"xwayland"_s);

    // The gateway answers a request with a fresh reading.
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sRequestTopicF(), u"0"_s));
    if (c.fTyped) {
        EXPECT_TRUE(xDesk.fWaitReceivedF(u"12,345\r"_s)) << "received: " << testing::PrintToString(xDesk.sReceivedF());
        EXPECT_TRUE(fStatusF(u"12,345"_s));
    } else {
        // The program thinks it typed: the keys went to XWayland, where no window has the focus.
        EXPECT_TRUE(fStatusF(u"12,345"_s));
        // A key of another program marks the end: nothing of the program's came before it.
        ASSERT_TRUE(TestSupport::fRunF(u"wtype"_s, {u"x"_s}));
        EXPECT_TRUE(xDesk.fWaitReceivedF(u"x"_s)) << "received: " << testing::PrintToString(xDesk.sReceivedF());
    }
    EXPECT_EQ(xSway->FocusedF().iPid, xReceiver.iPid) << "the receiver kept the focus";
    ScreenshotP(QString::fromLatin1(c.sName));
    EXPECT_TRUE(xDesk.fTerminateProgramF());
}

INSTANTIATE_TEST_SUITE_P(
    OnSway, ProgramSessions,
    ::testing::Values(
        TSessionCase{"WaylandProgram", QString(), u"xdg_shell"_s, QString(), u"wayland"_s, sWlrootsWay, true},
        TSessionCase{"XWaylandProgram", u"xcb"_s, u"xwayland"_s, QString(), u"wayland"_s, sWlrootsWay, true},
        TSessionCase{"X11WayIntoXWayland", QString(), u"xdg_shell"_s, u"x11"_s, u"xcb"_s, sX11Way, true},
        TSessionCase{"X11WayIntoWayland", QString(), u"xdg_shell"_s, u"x11"_s, u"wayland"_s, sX11Way, false}),
    [](const auto& xInfo) { return std::string(xInfo.param.sName); });

// The program's own window has the focus: the reading is typed nowhere, and the next one, with
// the receiver in front again, arrives alone.
TEST_F(ProgramOnSway, OwnWindowInFrontGetsNothing)
{
    ASSERT_TRUE(xDesk.fStartReceiverF());
    const qint64 iReceiver = xSway->FocusedF().iPid;
    xDesk.WriteIniP({{u"cbxResToKey"_s, u"1"_s}, {u"cbxMeasConvert"_s, u"1"_s}, {u"cbxResAddCr"_s, u"1"_s}});
    ASSERT_TRUE(xDesk.fStartProgramF());
    ASSERT_TRUE(fLogF(sWlrootsWay));

    ASSERT_TRUE(xSway->fFocusF(xDesk.ProgramF().processId()));
    ASSERT_TRUE(fFocusedF(xDesk.ProgramF().processId()));
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"3.5"_s));
    EXPECT_TRUE(fStatusF(sOwnWindow));
    EXPECT_TRUE(fLogF(sOwnWindow));

    ASSERT_TRUE(xSway->fFocusF(iReceiver));
    ASSERT_TRUE(fFocusedF(iReceiver));
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"4.5"_s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"4,5\r"_s)) << "received: " << testing::PrintToString(xDesk.sReceivedF());
    EXPECT_TRUE(xDesk.fTerminateProgramF());
}

// `tessaro --request-reading` run from the desktop (as a key binding of sway's would run it):
// "0" reaches the gateway on its request topic and the answer is typed into the focused native
// window; the command itself opens no window, so the receiver keeps the focus.
TEST_F(ProgramOnSway, TheCommandRequestsAReadingThatIsTyped)
{
    ASSERT_TRUE(xDesk.fStartSimF({u"--value"_s, u"7.125"_s}));
    ASSERT_TRUE(xDesk.fStartReceiverF());
    const qint64 iReceiver = xSway->FocusedF().iPid;
    xDesk.WriteIniP({{u"cbxMeasConvert"_s, u"1"_s}, {u"cbxResAddCr"_s, u"1"_s}, {u"cbxHotkeyMeas"_s, u"1"_s}});
    ASSERT_TRUE(xDesk.fStartProgramF());
    ASSERT_TRUE(fLogF(sWlrootsWay));

    // The program's session bus is the one the screen reader started.
    QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
    const QMap<QString, QString> ProgramEnv = xReader->ProgramEnvF();
    for (auto It = ProgramEnv.cbegin(); It != ProgramEnv.cend(); ++It)
        xEnv.insert(It.key(), It.value());
    for (int iRequest = 1; iRequest <= 2; ++iRequest) {
        SCOPED_TRACE(iRequest);
        QProcess xCommand;
        xCommand.setProcessEnvironment(xEnv);
        xCommand.start(QStringLiteral(TESSARO_PROGRAM), {u"--request-reading"_s});
        ASSERT_TRUE(xCommand.waitForStarted(10000));
        ASSERT_TRUE(fWaitForF([&] { return xCommand.state() == QProcess::NotRunning; }, 30000));
        const QString sErr = QString::fromUtf8(xCommand.readAllStandardError());
        EXPECT_EQ(xCommand.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(xCommand.exitCode(), 0) << sErr.toStdString();
        EXPECT_EQ(sErr, QString());

        EXPECT_TRUE(fWaitForF([&] { return xDesk.sSimOutputF().count(u"(request 0)"_s) == iRequest; }, 10000))
            << xDesk.sSimOutputF().toStdString();
        EXPECT_TRUE(xDesk.fWaitReceivedF(u"7,125\r"_s.repeated(iRequest)))
            << "received: " << testing::PrintToString(xDesk.sReceivedF());
    }
    EXPECT_EQ(xSway->FocusedF().iPid, iReceiver) << "the receiver kept the focus";
    EXPECT_TRUE(xDesk.fTerminateProgramF());
}

// The README's demonstration on sway: tools/run.sh with its own broker, simulator and note
// window, with XWayland and without.
struct TDemoCase
{
    const char* sName;
    bool fXWayland;
};

void PrintTo(const TDemoCase& c, std::ostream* os)
{
    *os << c.sName;
}

class DemoOnSway : public SwayE2e, public ::testing::WithParamInterface<TDemoCase>
{
protected:
    void SetUp() override
    {
        // The demo must win the focus from the program's window as on the user's desktop.
        if (fNoFocus)
            GTEST_SKIP() << "this sway keeps the focus from the program's window since ProgramOnSway ran; the "
                            "demo runs in a sway of its own (ctest test_e2e_wayland_demo)";
        SwayE2e::SetUp();
    }
    void TearDown() override { TestSupport::StopProcessP(xRun, 15000); }

    QString sRunOutputF()
    {
        sRunOutput += QString::fromUtf8(xRun.readAll());
        return sRunOutput;
    }

    QProcess xRun;
    QString sRunOutput;
};

TEST_P(DemoOnSway, SimulatorReadingsArriveInTheNoteWindow)
{
    QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
    const QMap<QString, QString> ReaderEnv = xReader->ProgramEnvF();
    for (auto It = ReaderEnv.cbegin(); It != ReaderEnv.cend(); ++It)
        xEnv.insert(It.key(), It.value());
    xEnv.remove(u"QT_QPA_PLATFORM"_s);
    if (!GetParam().fXWayland)
        xEnv.remove(u"DISPLAY"_s);
    xRun.setProcessEnvironment(xEnv);
    xRun.setProcessChannelMode(QProcess::MergedChannels);
    // The demo's first settings (--reset): readings as they come, with Enter.
    xRun.start(u"bash"_s, {QStringLiteral(TESSARO_RUN_SCRIPT), u"--no-install"_s, u"--build-dir"_s,
                           QStringLiteral(TESSARO_BUILD_DIR), u"--every"_s, u"300"_s, u"--reset"_s});
    ASSERT_TRUE(fWaitForF(
        [&] { return sRunOutputF().contains(u"End the demo"_s) || xRun.state() == QProcess::NotRunning; }, 120000))
        << sRunOutputF().toStdString();
    ASSERT_TRUE(sRunOutputF().contains(u"End the demo"_s)) << sRunOutputF().toStdString();

    // Whole lines in the note window, each a reading of the simulator (10.000 to 12.500).
    const QRegularExpression xReading(u"^1[0-2]\\.\\d{3}$"_s);
    QStringList Lines;
    const bool fArrived = fWaitForF(
        [&] {
            Lines = xReader->TextsF(u"tessaro-demo-pad"_s).join(u'\n').split(u'\n');
            return Lines.filter(xReading).size() >= 3;
        },
        30000);
    EXPECT_TRUE(fArrived) << "the note window shows:\n"
                          << Lines.join(u'\n').toStdString() << "\nthe program shows:\n"
                          << sShownF(xReader->TextsF(u"tessaro"_s)) << "\nrun.sh:\n"
                          << sRunOutputF().toStdString();
    EXPECT_EQ(xSway->FocusedF().sAppId, u"tessaro-demo-pad"_s);
    EXPECT_TRUE(fLoggedF(xReader->TextsF(u"tessaro"_s), sWlrootsWay)) << sShownF(xReader->TextsF(u"tessaro"_s));
    EXPECT_FALSE(sRunOutputF().contains(u"Press F9"_s)) << "the X11 hint on Wayland";
    ScreenshotP(u"Demo"_s + QString::fromLatin1(GetParam().sName));

    // The end of the script ends everything it started.
    xRun.terminate();
    ASSERT_TRUE(xRun.waitForFinished(15000));
    EXPECT_EQ(xRun.exitCode(), 143) << sRunOutputF().toStdString();
    EXPECT_TRUE(fWaitForF([&] { return xSway->WindowsF().isEmpty(); }, 10000)) << "windows left after the demo";
}

INSTANTIATE_TEST_SUITE_P(Sessions, DemoOnSway,
                         ::testing::Values(TDemoCase{"WithXWayland", true}, TDemoCase{"WaylandOnly", false}),
                         [](const auto& xInfo) { return std::string(xInfo.param.sName); });

} // namespace
