// Time from the publication of a reading to its last key in the focused window on a Wayland
// desktop: a headless sway (run under tests/support/with-sway.sh) with the seat's keyboard of
// the tests, the receiver of the tests (a Qt text field) as a native Wayland client, and the
// whole program as a Wayland client typing through its virtual keyboard. Median and 99th
// percentile, every reading checked for exactness; the receiver stamps the arrival of every key
// itself. The program's readings in a row, and each 50 ms after a key of the user's keyboard
// (the seat's keymap changes hands before each). In the same run, on a topic of its own and into the
// same receiver, the usual do-it-yourself way on Wayland: mosquitto_sub with one wtype per
// reading (text and Enter in one call). `mosquitto_sub | wtype -` cannot take its place: wtype reads its standard input
// to the end before it types anything (measured with wtype 0.4), so nothing arrives while the subscription lasts. Then
// the program's resident memory and CPU time while idle. The figure of the same road under X is bench_e2e
// (tests/support/with-xvfb.sh build/<preset>/bin/bench_e2e), its Qt receiver pass the one to compare.
//
// Usage: bench_e2e_wayland [READINGS] [IDLE_SECONDS] [PAUSE_MS] [WINDOW]   (defaults 300, 60, 0, tray)

#include "bench/e2e/E2eBenchParts.h"
#include "tests/e2e/support/E2eDesktop.h"
#include "tests/e2e/support/E2eSway.h"
#include "tests/integration/request/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sWtypeMac = u"00:00:00:00:00:97"_s;

// The panel of a sway desktop: swaybar with its tray (the bar "tessaro" of with-sway.sh's
// configuration), on a session bus of its own, where the program puts its icon and keeps its
// window hidden, as at a station; as under X, where the bench's program sits in trayer's tray.
class TSwayTray
{
public:
    ~TSwayTray() { TestSupport::StopProcessP(xBar_); }

    bool fStartF()
    {
        if (!xBus_.fStartF())
            return false;
        xBar_.setProcessEnvironment(xBus_.EnvF());
        xBar_.setProcessChannelMode(QProcess::MergedChannels);
        xBar_.start(u"swaybar"_s, {u"-b"_s, u"tessaro"_s});
        if (!TPrivateSessionBus::fWaitForNameF(xBus_.BusF(), u"org.kde.StatusNotifierWatcher"_s, xBar_, 10000)) {
            std::fprintf(stderr, "bench_e2e_wayland: swaybar holds no tray: %s\n", xBar_.readAll().constData());
            return false;
        }
        return true;
    }
    QString sBusAddressF() const { return xBus_.sAddressF(); }

private:
    TPrivateSessionBus xBus_;
    QProcess xBar_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    const TBenchArgs xArgs = BenchArgsF(argc, argv);
    if (!TE2eSway::fInSwayF()) {
        std::fprintf(stderr, "bench_e2e_wayland: needs sway; run it under tests/support/with-sway.sh\n");
        return 2;
    }

    TE2eSway xSway;
    TSwayTray xTray;
    TE2eDesktop xDesk(QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER));
    if (!xSway.fStartKeyboardF(QString::fromUtf8(TESSARO_SWAY_KEYBOARD)) || !xTray.fStartF() || !xDesk.fStartBrokerF())
        return 1;
    // The program as a Wayland client (Qt's own choice on sway) in the tray, the receiver as a
    // Wayland client too.
    xDesk.ProgramEnv[u"QT_QPA_PLATFORM"_s] = u"wayland"_s;
    xDesk.ProgramEnv[u"DBUS_SESSION_BUS_ADDRESS"_s] = xTray.sBusAddressF();
    xDesk.ReceiverEnv[u"QT_QPA_PLATFORM"_s] = u"wayland"_s;
    WriteBenchIniP(xDesk, xArgs);
    // The receiver keeps the size it asks for (400 x 60), as under X, where no window manager
    // runs: sway would tile it over the whole output, and every key's repaint of a window 14
    // times as large, rendered in software on the headless output, would be measured with it.
    if (TestSupport::RunF(u"swaymsg"_s, {u"for_window [app_id=\"tessaro-receiver\"] floating enable"_s}).iExit != 0) {
        std::fprintf(stderr, "bench_e2e_wayland: swaymsg cannot set the receiver floating\n");
        return 1;
    }
    if (!xDesk.fStartProgramF() || !xDesk.fStartReceiverF())
        return 1;
    if (xSway.WindowOfF(xDesk.ProgramF().processId()).iPid != 0) {
        std::fprintf(stderr, "bench_e2e_wayland: the program's window is open, not in the tray\n");
        return 1;
    }
    const TSwayWindow xFocused = xSway.FocusedF();
    if (xFocused.sAppId != u"tessaro-receiver"_s || xFocused.sShell != u"xdg_shell"_s) {
        std::fprintf(stderr, "bench_e2e_wayland: the focus is on %s (%s), not on the native receiver\n",
                     qPrintable(xFocused.sAppId), qPrintable(xFocused.sShell));
        return 1;
    }

    // The program twice: readings in a row, where the last key before each reading came from the
    // program's own virtual keyboard, and readings that each follow a key of the user's
    // keyboard. On Wayland every keyboard has a keymap of its own: when the keys come from
    // another keyboard than the last one, the seat sends the focused window that keyboard's
    // keymap, which the window compiles before it can read the keys. (Under X every keyboard
    // shares the server's keymap.)
    TBridge xInARow("tessaro, readings in a row", xDesk.sValueTopicF());
    TBridge xAfterKey("tessaro, 50 ms after a user's key", xDesk.sValueTopicF());
    TBridge xWtype("mosquitto_sub | wtype per reading", xDesk.sValueTopicF(sWtypeMac));
    const std::vector<TBridge*> Bridges{&xInARow, &xAfterKey, &xWtype};
    struct TAtEnd
    {
        std::function<void()> P;
        ~TAtEnd() { P(); }
    } xBridgesEnd{[&] { xWtype.EndP(); }};
    // wtype types a line feed as Return: one call types the reading and its Enter.
    if (!xWtype.fStartF(xDesk, {u"sh"_s, u"-c"_s,
                                u"mosquitto_sub -h 127.0.0.1 -p %1 -t '%2' | while IFS= read -r v; do "
                                u"wtype -- \"$v\n\"; done"_s.arg(xDesk.wPortF())
                                    .arg(xWtype.sTopic)}))
        return 1;

    TPublisher xPub(xDesk.wPortF());
    if (!xPub.fOkF()) {
        std::fprintf(stderr, "bench_e2e_wayland: the publisher cannot connect\n");
        return 1;
    }
    // Before each of the program's turns, once the last wtype has gone: for readings in a row,
    // one reading that is not counted hands the seat back to the program's keyboard (after
    // wtype typed, the seat announces wtype's keymap until another keyboard's keys come), and
    // the hand-over is let run out: every client compiles the keymap announced (XWayland with
    // xkbcomp, a process of its own), which takes milliseconds of CPU on each. Under X no keymap
    // changes hands between the bridges' turns.
    const QString sWtypeGroup = QString::number(xWtype.xProc.processId());
    constexpr int iHandOverMs = 200;
    const auto BeforeTurn = [&](TBridge& x) {
        if (&x == &xWtype)
            return;
        TestSupport::fWaitForF(
            [&] {
                return TestSupport::RunF(u"pgrep"_s, {u"-g"_s, sWtypeGroup, u"-x"_s, u"wtype"_s}).iExit == 1;
            },
            10000);
        if (&x != &xInARow)
            return;
        MeasureP(xDesk, xPub, x.sTopic, sBenchValueF(0), xArgs.iPauseMs, nullptr);
        fBlockUntilF([] { return false; }, iHandOverMs);
        TestSupport::fWaitForF([] { return TestSupport::RunF(u"pgrep"_s, {u"-x"_s, u"xkbcomp"_s}).iExit == 1; }, 10000);
    };
    // A reading that answers the user's hotkey comes this long after the key at the soonest; the
    // key's own keymap hand-over (to the focused window and to the program) is over by then.
    constexpr int iAfterKeyMs = 50;
    xAfterKey.BeforeReading = [&] {
        xSway.fTouchKeyboardF();
        fBlockUntilF([] { return false; }, iAfterKeyMs);
    };
    if (!fMeasureBridgesF(xDesk, xPub, Bridges, xArgs.iReadings, xArgs.iPauseMs,
                          "a native Wayland Qt text field on sway", BeforeTurn))
        return 1;
    PrintRatioP(xWtype, xInARow);
    PrintRatioP(xWtype, xAfterKey);
    std::printf("\n");
    int iFaults = 0;
    for (const TBridge* x : Bridges)
        iFaults += iFaultsF(*x);
    xWtype.EndP();

    if (xArgs.iIdleS > 0)
        PrintIdleP(xDesk.ProgramF().processId(), xArgs.iIdleS);
    xDesk.fTerminateProgramF();
    return iFaults == 0 ? 0 : 1;
}
