// Time from the publication of a reading to its last key in the focused window on a GNOME-like
// desktop: mutter headless with the real xdg-desktop-portal frontend and the remote-desktop test
// backend of tests/support/with-portal.sh (it stands where GNOME's own portal backend stands and
// hands the keys to mutter's remote-desktop interface, so the figures are reported, not held to a
// target). The receiver of the tests (a Qt text field) runs as a native Wayland client, the whole
// program as one too, typing through the RemoteDesktop portal. Median and 99th percentile, every
// reading checked for exactness; the receiver stamps the arrival of every key itself.
//
// The usual do-it-yourself way on Wayland, mosquitto_sub with wtype, has no place here: mutter
// offers no virtual-keyboard protocol, and wtype says so (the run prints its answer). The figure
// of the same road under X is bench_e2e, under sway bench_e2e_wayland.
//
// Then the program's resident memory and CPU time while idle.
//
// Usage: tests/support/with-portal.sh [--layouts de] bench_e2e_mutter [READINGS] [IDLE_SECONDS] [PAUSE_MS] [WINDOW]
//        (defaults 300, 60 and 0)

#include "bench/e2e/E2eBenchParts.h"
#include "tests/e2e/support/E2eDesktop.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    const TBenchArgs xArgs = BenchArgsF(argc, argv);
    if (qEnvironmentVariableIsEmpty("TESSARO_PORTAL_BACKEND_NAME") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "bench_e2e_mutter: needs mutter and the portal; run it under tests/support/with-portal.sh\n");
        return 2;
    }

    TE2eDesktop xDesk(QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER));
    if (!xDesk.fStartBrokerF())
        return 1;
    xDesk.ProgramEnv[u"QT_QPA_PLATFORM"_s] = u"wayland"_s;
    // The portal is on the session's bus.
    xDesk.ProgramEnv[u"DBUS_SESSION_BUS_ADDRESS"_s] = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    xDesk.ReceiverEnv[u"QT_QPA_PLATFORM"_s] = u"wayland"_s;
    WriteBenchIniP(xDesk, xArgs);
    // The receiver opens last and has the focus.
    if (!xDesk.fStartProgramF() || !xDesk.fStartReceiverF())
        return 1;

    TPublisher xPub(xDesk.wPortF());
    if (!xPub.fOkF()) {
        std::fprintf(stderr, "bench_e2e_mutter: the publisher cannot connect\n");
        return 1;
    }
    // The portal session is approved and started a moment after the program: readings before
    // that are refused. One reading that arrives marks the way ready.
    bool fReady = false;
    for (int i = 0; i < 30 && !fReady; ++i) {
        xDesk.ClearReceivedP();
        xPub.fPublishF(xDesk.sValueTopicF(), sBenchValueF(0).toUtf8());
        fReady = fBlockUntilF([&] { return xDesk.sReceivedF().contains(sBenchValueF(0) + u'\r'); }, 1000);
    }
    if (!fReady) {
        std::fprintf(stderr, "bench_e2e_mutter: no reading arrived in the receiver; it got: %s\nthe program:\n%s\n",
                     qPrintable(xDesk.sReceivedF()), qPrintable(xDesk.sProgramOutputF()));
        return 1;
    }

    const TestSupport::TRun xWtype = TestSupport::RunF(u"wtype"_s, {u"x"_s});
    std::printf("mosquitto_sub | wtype: not possible on mutter (wtype: %s)\n\n",
                qPrintable(QString(xWtype.sErr + xWtype.sOut).trimmed().left(120)));

    TBridge xProgram("tessaro through the RemoteDesktop portal", xDesk.sValueTopicF());
    if (!fMeasureBridgesF(xDesk, xPub, {&xProgram}, xArgs.iReadings, xArgs.iPauseMs,
                          "a native Wayland Qt text field on mutter (portal test backend)"))
        return 1;
    std::printf("\n");
    const int iFaults = iFaultsF(xProgram);
    if (xArgs.iIdleS > 0)
        PrintIdleP(xDesk.ProgramF().processId(), xArgs.iIdleS);
    xDesk.fTerminateProgramF();
    return iFaults == 0 ? 0 : 1;
}
