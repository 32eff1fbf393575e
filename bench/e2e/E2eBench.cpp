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
// Usage: bench_e2e [READINGS] [IDLE_SECONDS] [PAUSE_MS]   (defaults 300, 60 and 0)
// PAUSE_MS between readings lets the machine fall idle in between, as it does between the
// readings of a measuring station; 0 sends the next reading as soon as one has arrived.

#include "tests/e2e/support/E2eDesktop.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mosquitto.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int iWarmUp = 20;
constexpr int iRounds = 6;
// How long this program stays off the processors after a publication.
constexpr std::chrono::milliseconds tQuiet{3};
const QString sPipeMac = u"00:00:00:00:00:99"_s;
const QString sFloorMac = u"00:00:00:00:00:98"_s;

struct TStats
{
    double dMedianUs = 0;
    double dP99Us = 0;
    double dMaxUs = 0;
};

TStats StatsF(std::vector<double> Us)
{
    TStats x;
    if (Us.empty())
        return x;
    std::sort(Us.begin(), Us.end());
    const std::size_t n = Us.size();
    const std::size_t i99 = static_cast<std::size_t>(std::ceil(0.99 * double(n))) - 1;
    x.dMedianUs = n % 2 ? Us[n / 2] : (Us[n / 2 - 1] + Us[n / 2]) / 2;
    x.dP99Us = Us[std::min(i99, n - 1)];
    x.dMaxUs = Us.back();
    return x;
}

// A libmosquitto publisher without a network thread of its own: the publish call writes the
// packet to the socket itself, so the time stamp taken right before it is the publication
// (with a network thread, the hand-over to that thread would be measured too).
class TPublisher
{
public:
    explicit TPublisher(int iPort)
    {
        mosquitto_lib_init();
        xMosq_ = mosquitto_new("bench_e2e_pub", true, &fConnected_);
        if (!xMosq_)
            return;
        mosquitto_connect_callback_set(
            xMosq_, [](mosquitto*, void* xConnected, int iRc) { *static_cast<bool*>(xConnected) = iRc == 0; });
        if (mosquitto_connect(xMosq_, "127.0.0.1", iPort, 60) != MOSQ_ERR_SUCCESS)
            return;
        for (int i = 0; i < 50 && !fConnected_; ++i)
            if (mosquitto_loop(xMosq_, 100, 1) != MOSQ_ERR_SUCCESS)
                return;
        fOk_ = fConnected_;
    }
    ~TPublisher()
    {
        if (xMosq_) {
            mosquitto_disconnect(xMosq_);
            mosquitto_destroy(xMosq_);
        }
        mosquitto_lib_cleanup();
    }
    bool fOkF() const { return fOk_; }
    // Reads what the broker sent and keeps the connection alive; between readings.
    void ServiceP() { mosquitto_loop(xMosq_, 0, 1); }
    bool fPublishF(const QString& sTopic, const QByteArray& sPayload)
    {
        return mosquitto_publish(xMosq_, nullptr, sTopic.toUtf8().constData(), int(sPayload.size()),
                                 sPayload.constData(), 0, false) == MOSQ_ERR_SUCCESS;
    }

private:
    mosquitto* xMosq_ = nullptr;
    bool fConnected_ = false;
    bool fOk_ = false;
};

struct TRun
{
    std::vector<double> Us;
    int iWrong = 0;
    int iLost = 0;
};

// Waits in the event loop, without polling, until fDone or the time is up.
bool fBlockUntilF(const std::function<bool()>& fDone, int iTimeoutMs)
{
    QDeadlineTimer xDeadline(iTimeoutMs);
    QTimer xWake;
    xWake.start(std::min(iTimeoutMs, 100));
    while (!fDone() && !xDeadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return fDone();
}

// One reading: publish, wait for its text and Enter in the receiver, then iPauseMs. The
// machine may have two cores only: while the reading travels, this program stays off them
// (the receiver's reports wait in the pipe, with their time stamps).
void MeasureP(TE2eDesktop& xDesk, TPublisher& xPub, const QString& sTopic, const QString& sValue, int iPauseMs,
              TRun* xRun)
{
    QString sGot;
    bool fEnter = false;
    TClock::time_point tEnd;
    // The receiver stamps every key with CLOCK_MONOTONIC, the clock of steady_clock here.
    xDesk.OnReceived = [&](const QString& sText, qint64 iArrivedNs) {
        if (qEnvironmentVariableIsSet("BENCH_E2E_TRACE"))
            std::fprintf(stderr, "got [%s]\n", qPrintable(QString::fromLatin1(sText.toUtf8().toPercentEncoding())));
        // Enter ends a reading: xdotool types the newline as a line feed, the program as Return.
        if (sText == u"\r"_s || sText == u"\n"_s) {
            tEnd = iArrivedNs > 0 ? TClock::time_point(std::chrono::nanoseconds(iArrivedNs)) : TClock::now();
            fEnter = true;
        } else {
            sGot += sText;
        }
    };
    const TClock::time_point t0 = TClock::now();
    if (!xPub.fPublishF(sTopic, sValue.toUtf8())) {
        if (xRun)
            ++xRun->iLost;
        return;
    }
    std::this_thread::sleep_for(tQuiet);
    const bool fDone = fBlockUntilF([&] { return fEnter; }, 10000);
    xDesk.OnReceived = nullptr;
    xPub.ServiceP();
    if (iPauseMs > 0)
        fBlockUntilF([] { return false; }, iPauseMs);
    if (!xRun)
        return;
    if (!fDone) {
        ++xRun->iLost;
        return;
    }
    if (sGot != sValue)
        ++xRun->iWrong;
    xRun->Us.push_back(std::chrono::duration<double, std::micro>(tEnd - t0).count());
}

struct TProcStat
{
    long iRssKb = 0;
    double dCpuS = 0;
};

TProcStat ProcStatF(qint64 iPid)
{
    TProcStat x;
    QFile xStatus(u"/proc/%1/status"_s.arg(iPid));
    if (xStatus.open(QIODevice::ReadOnly))
        for (const QByteArray& sLine : xStatus.readAll().split('\n'))
            if (sLine.startsWith("VmRSS:"))
                x.iRssKb = sLine.mid(6).trimmed().split(' ').front().toLong();
    QFile xStat(u"/proc/%1/stat"_s.arg(iPid));
    if (xStat.open(QIODevice::ReadOnly)) {
        const QByteArray s = xStat.readAll();
        // the fields after the command name in parentheses; utime and stime are 14 and 15
        const QList<QByteArray> Fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (Fields.size() > 13)
            x.dCpuS = double(Fields[11].toLongLong() + Fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return x;
}

void PrintP(const char* sName, const TRun& x)
{
    const TStats s = StatsF(x.Us);
    std::printf("%-34s n=%4zu  median %8.0f us  p99 %8.0f us  max %8.0f us  wrong %d  lost %d\n", sName, x.Us.size(),
                s.dMedianUs, s.dP99Us, s.dMaxUs, x.iWrong, x.iLost);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    const int iReadings = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const int iIdleS = argc > 2 ? std::max(0, std::atoi(argv[2])) : 60;
    const int iPauseMs = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_e2e: needs an X server; run it under tests/support/with-xvfb.sh\n");
        return 2;
    }

    TE2eDesktop xDesk(QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER_BARE));
    if (!xDesk.fKeyboardLayoutF(u"us"_s) || !xDesk.fStartTrayF() || !xDesk.fStartBrokerF())
        return 1;
    xDesk.WriteIniP({{u"cbxResAddCr"_s, u"1"_s}, {u"cbxMeasConvert"_s, u"0"_s}, {u"cbxResToKey"_s, u"1"_s}});
    if (!xDesk.fStartProgramF() || !xDesk.fStartReceiverF())
        return 1;

    // The other bridges, each on its own topic and typing into the same receiver, each in a
    // session of its own (setsid), so that a whole pipe ends with it.
    struct TBridge
    {
        TBridge(const char* sName_, const QString& sTopic_) : sName(sName_), sTopic(sTopic_) {}
        const char* sName;
        QString sTopic;
        QProcess xProc;
        TRun xRun;
    };
    TBridge Bridges[3] = {{"tessaro", xDesk.sValueTopicF()},
                          {"mosquitto_sub | xdotool type", xDesk.sValueTopicF(sPipeMac)},
                          {"floor: libmosquitto + XTest", xDesk.sValueTopicF(sFloorMac)}};
    TBridge& xTessaro = Bridges[0];
    TBridge& xPiped = Bridges[1];
    TBridge& xFloor = Bridges[2];
    xPiped.xProc.start(u"setsid"_s, {u"sh"_s, u"-c"_s,
                                     u"mosquitto_sub -h 127.0.0.1 -p %1 -t '%2' | while IFS= read -r v; do "
                                     u"xdotool type --delay 0 -- \"$v\n\"; done"_s.arg(xDesk.wPortF())
                                         .arg(xPiped.sTopic)});
    xFloor.xProc.start(u"setsid"_s,
                       {QString::fromUtf8(TESSARO_FLOOR_BRIDGE), QString::number(xDesk.wPortF()), xFloor.sTopic});
    const auto EndBridgesP = [&xPiped, &xFloor] {
        for (QProcess* xProc : {&xPiped.xProc, &xFloor.xProc}) {
            if (xProc->processId() > 0)
                ::kill(-static_cast<pid_t>(xProc->processId()), SIGTERM);
            xProc->waitForFinished(3000);
        }
    };
    struct TAtEnd
    {
        std::function<void()> P;
        ~TAtEnd() { P(); }
    } xBridgesEnd{EndBridgesP};
    for (TBridge* x : {&xPiped, &xFloor})
        if (!x->xProc.waitForStarted(5000) ||
            !TestSupport::fWaitForF([&] { return xDesk.iSubscriptionsF(x->sTopic) > 0; }, 10000)) {
            std::fprintf(stderr, "bench_e2e: %s does not subscribe: %s\n", x->sName,
                         x->xProc.readAllStandardError().constData());
            return 1;
        }

    TPublisher xPub(xDesk.wPortF());
    if (!xPub.fOkF()) {
        std::fprintf(stderr, "bench_e2e: the publisher cannot connect\n");
        return 1;
    }
    const auto sValueF = [](int i) { return QString::number(10.0 + 0.001 * (i % 2500), 'f', 3); };
    int iFaults = 0;
    // One pass per receiver: the plain X window first (the keys' arrival), then the Qt one.
    const auto fPassF = [&](const char* sReceiverName) {
        for (TBridge& x : Bridges)
            x.xRun = TRun();
        for (int i = 0; i < iWarmUp; ++i)
            for (TBridge& x : Bridges) {
                TRun xWarm;
                MeasureP(xDesk, xPub, x.sTopic, sValueF(i), iPauseMs, &xWarm);
                if (xWarm.iLost > 0 || xWarm.iWrong > 0) {
                    std::fprintf(stderr, "bench_e2e: a warm-up reading %s (%s); received so far: %s\n",
                                 xWarm.iLost > 0 ? "did not arrive" : "arrived wrong", x.sName,
                                 xDesk.sReceivedF().toUtf8().toPercentEncoding().constData());
                    return false;
                }
            }
        // Rounds in turn, each bridge in a different place of the order, so that a slow spell
        // of the machine does not fall on one bridge alone.
        const int iPerRound = std::max(1, iReadings / iRounds);
        constexpr int iBridges = 3;
        for (int iRound = 0; iRound < iRounds; ++iRound)
            for (int iPass = 0; iPass < iBridges; ++iPass) {
                TBridge& x = Bridges[(iRound + iPass) % iBridges];
                for (int i = 0; i < iPerRound; ++i)
                    MeasureP(xDesk, xPub, x.sTopic, sValueF(iRound * iPerRound + i), iPauseMs, &x.xRun);
            }
        std::printf("Publication to the last key (Enter) in %s, %d readings each, loopback, %d ms between "
                    "readings:\n",
                    sReceiverName, iPerRound * iRounds, iPauseMs);
        for (const TBridge& x : Bridges)
            PrintP(x.sName, x.xRun);
        const double dTessaroP99 = std::max(1.0, StatsF(xTessaro.xRun.Us).dP99Us);
        std::printf("p99 of the pipe / p99 of tessaro: %.1f\n", StatsF(xPiped.xRun.Us).dP99Us / dTessaroP99);
        std::printf("p99 of the pipe / p99 of the floor: %.1f\n\n",
                    StatsF(xPiped.xRun.Us).dP99Us / std::max(1.0, StatsF(xFloor.xRun.Us).dP99Us));
        for (const TBridge& x : Bridges)
            iFaults += x.xRun.iWrong + x.xRun.iLost;
        return true;
    };
    if (!fPassF("a plain X window (tessaro-receiver-bare)"))
        return 1;
    xDesk.SetReceiverP(QString::fromUtf8(TESSARO_RECEIVER));
    if (!xDesk.fStartReceiverF() || !fPassF("a Qt text field (tessaro-receiver)"))
        return 1;
    EndBridgesP();

    if (iIdleS > 0) {
        const qint64 iPid = xDesk.ProgramF().processId();
        const TProcStat a = ProcStatF(iPid);
        QEventLoop xLoop;
        QTimer::singleShot(iIdleS * 1000, &xLoop, &QEventLoop::quit);
        xLoop.exec();
        const TProcStat b = ProcStatF(iPid);
        std::printf("idle over %d s: resident memory %ld kB (at the start %ld kB), CPU time %.3f s (%.4f %%)\n", iIdleS,
                    b.iRssKb, a.iRssKb, b.dCpuS - a.dCpuS, 100.0 * (b.dCpuS - a.dCpuS) / iIdleS);
    }
    xDesk.fTerminateProgramF();
    return iFaults == 0 ? 0 : 1;
}
