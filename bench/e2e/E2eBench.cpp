// Time from the publication of a reading to its last key in the focused window, through the
// whole program on a real X server (run under tests/support/with-xvfb.sh), median and 99th
// percentile, every reading checked for exactness. The receiver stamps the arrival of every
// key itself, so this program's wait for its report is not counted. Two receivers, one after
// the other: a plain Xlib window, which stamps a key when its event is read (the arrival), and
// the Qt text field of the tests, which stamps it when the toolkit hands it to the field (after
// the toolkit's work on every key before it). In the same run, on topics of their own and into
// the same receiver:
// - the usual do-it-yourself way, mosquitto_sub piped into xdotool type --delay 0;
// - the floor (bench_e2e_floor_bridge): the least any bridge must do, so its times are what
//   the broker, the X server and the receiver take by themselves on this machine.
// Then the program's resident memory and CPU time while idle.
//
// Usage: bench_e2e [READINGS] [IDLE_SECONDS] [PAUSE_MS] [WINDOW]   (defaults 300, 60, 0, tray)
// PAUSE_MS between readings lets the machine fall idle in between, as it does between the
// readings of a measuring station; 0 sends the next reading as soon as one has arrived.

#include "bench/e2e/E2eBenchParts.h"
#include "tests/e2e/support/E2eDesktop.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sPipeMac = u"00:00:00:00:00:99"_s;
const QString sFloorMac = u"00:00:00:00:00:98"_s;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    const TBenchArgs xArgs = BenchArgsF(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_e2e: needs an X server; run it under tests/support/with-xvfb.sh\n");
        return 2;
    }

    TE2eDesktop xDesk(QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER_BARE));
    if (!xDesk.fKeyboardLayoutF(u"us"_s) || !xDesk.fStartTrayF() || !xDesk.fStartBrokerF())
        return 1;
    WriteBenchIniP(xDesk, xArgs);
    if (!xDesk.fStartProgramF() || !xDesk.fStartReceiverF())
        return 1;

    // The other bridges, each on its own topic and typing into the same receiver.
    TBridge xTessaro("tessaro", xDesk.sValueTopicF());
    TBridge xPiped("mosquitto_sub | xdotool type", xDesk.sValueTopicF(sPipeMac));
    TBridge xFloor("floor: libmosquitto + XTest", xDesk.sValueTopicF(sFloorMac));
    const std::vector<TBridge*> Bridges{&xTessaro, &xPiped, &xFloor};
    struct TAtEnd
    {
        std::function<void()> P;
        ~TAtEnd() { P(); }
    } xBridgesEnd{[&] {
        xPiped.EndP();
        xFloor.EndP();
    }};
    if (!xPiped.fStartF(xDesk, {u"sh"_s, u"-c"_s,
                                u"mosquitto_sub -h 127.0.0.1 -p %1 -t '%2' | while IFS= read -r v; do "
                                u"xdotool type --delay 0 -- \"$v\n\"; done"_s.arg(xDesk.wPortF())
                                    .arg(xPiped.sTopic)}) ||
        !xFloor.fStartF(xDesk,
                        {QString::fromUtf8(TESSARO_FLOOR_BRIDGE), QString::number(xDesk.wPortF()), xFloor.sTopic}))
        return 1;

    TPublisher xPub(xDesk.wPortF());
    if (!xPub.fOkF()) {
        std::fprintf(stderr, "bench_e2e: the publisher cannot connect\n");
        return 1;
    }
    int iFaults = 0;
    // One pass per receiver: the plain X window first (the keys' arrival), then the Qt one.
    const auto fPassF = [&](const char* sReceiverName) {
        if (!fMeasureBridgesF(xDesk, xPub, Bridges, xArgs.iReadings, xArgs.iPauseMs, sReceiverName))
            return false;
        PrintRatioP(xPiped, xTessaro);
        PrintRatioP(xPiped, xFloor);
        std::printf("\n");
        for (const TBridge* x : Bridges)
            iFaults += iFaultsF(*x);
        return true;
    };
    if (!fPassF("a plain X window (tessaro-receiver-bare)"))
        return 1;
    xDesk.SetReceiverP(QString::fromUtf8(TESSARO_RECEIVER));
    if (!xDesk.fStartReceiverF() || !fPassF("a Qt text field (tessaro-receiver)"))
        return 1;
    xPiped.EndP();
    xFloor.EndP();

    if (xArgs.iIdleS > 0)
        PrintIdleP(xDesk.ProgramF().processId(), xArgs.iIdleS);
    xDesk.fTerminateProgramF();
    return iFaults == 0 ? 0 : 1;
}
