#include "bench/e2e/E2eBenchParts.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int iWarmUp = 20;
constexpr int iRounds = 6;
// How long this program stays off the processors after a publication.
constexpr std::chrono::milliseconds tQuiet{3};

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

void PrintP(const char* sName, const TBenchRun& x)
{
    const TStats s = StatsF(x.Us);
    std::printf("%-34s n=%4zu  median %8.0f us  p90 %8.0f us  p99 %8.0f us  max %8.0f us  wrong %d  lost %d\n", sName,
                x.Us.size(), s.dMedianUs, s.dP90Us, s.dP99Us, s.dMaxUs, x.iWrong, x.iLost);
}

} // namespace

TPublisher::TPublisher(int iPort)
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

TPublisher::~TPublisher()
{
    if (xMosq_) {
        mosquitto_disconnect(xMosq_);
        mosquitto_destroy(xMosq_);
    }
    mosquitto_lib_cleanup();
}

void TPublisher::ServiceP()
{
    mosquitto_loop(xMosq_, 0, 1);
}

bool TPublisher::fPublishF(const QString& sTopic, const QByteArray& sPayload)
{
    return mosquitto_publish(xMosq_, nullptr, sTopic.toUtf8().constData(), int(sPayload.size()), sPayload.constData(),
                             0, false) == MOSQ_ERR_SUCCESS;
}

bool TBridge::fStartF(TE2eDesktop& xDesk, const QStringList& Args)
{
    xProc.start(u"setsid"_s, Args);
    if (!xProc.waitForStarted(5000) ||
        !TestSupport::fWaitForF([&] { return xDesk.iSubscriptionsF(sTopic) > 0; }, 10000)) {
        std::fprintf(stderr, "bench: %s does not subscribe: %s\n", sName, xProc.readAllStandardError().constData());
        return false;
    }
    return true;
}

void TBridge::EndP()
{
    if (xProc.state() == QProcess::NotRunning)
        return;
    if (xProc.processId() > 0)
        ::kill(-static_cast<pid_t>(xProc.processId()), SIGTERM);
    xProc.waitForFinished(3000);
}

QString sBenchValueF(int i)
{
    return QString::number(10.0 + 0.001 * (i % 2500), 'f', 3);
}

bool fBlockUntilF(const std::function<bool()>& fDone, int iTimeoutMs)
{
    QDeadlineTimer xDeadline(iTimeoutMs);
    QTimer xWake;
    xWake.start(std::min(iTimeoutMs, 100));
    while (!fDone() && !xDeadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return fDone();
}

// The machine may have two cores only: while the reading travels, this program stays off them
// (the receiver's reports wait in the pipe, with their time stamps).
void MeasureP(TE2eDesktop& xDesk, TPublisher& xPub, const QString& sTopic, const QString& sValue, int iPauseMs,
              TBenchRun* xRun)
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

bool fMeasureBridgesF(TE2eDesktop& xDesk, TPublisher& xPub, const std::vector<TBridge*>& Bridges, int iReadings,
                      int iPauseMs, const char* sReceiverName, const std::function<void(TBridge& xBridge)>& BeforeTurn)
{
    for (TBridge* x : Bridges)
        x->xRun = TBenchRun();
    for (TBridge* x : Bridges) {
        if (BeforeTurn)
            BeforeTurn(*x);
        for (int i = 0; i < iWarmUp; ++i) {
            TBenchRun xWarm;
            if (x->BeforeReading)
                x->BeforeReading();
            MeasureP(xDesk, xPub, x->sTopic, sBenchValueF(i), iPauseMs, &xWarm);
            if (xWarm.iLost > 0 || xWarm.iWrong > 0) {
                std::fprintf(stderr, "bench: a warm-up reading %s (%s); received so far: %s\n",
                             xWarm.iLost > 0 ? "did not arrive" : "arrived wrong", x->sName,
                             xDesk.sReceivedF().toUtf8().toPercentEncoding().constData());
                return false;
            }
        }
    }
    const int iPerRound = iPerTurnF(iReadings);
    const int iBridges = int(Bridges.size());
    for (int iRound = 0; iRound < iRounds; ++iRound)
        for (int iPass = 0; iPass < iBridges; ++iPass) {
            TBridge& x = *Bridges[std::size_t((iRound + iPass) % iBridges)];
            if (BeforeTurn)
                BeforeTurn(x);
            for (int i = 0; i < iPerRound; ++i) {
                if (x.BeforeReading)
                    x.BeforeReading();
                MeasureP(xDesk, xPub, x.sTopic, sBenchValueF(iRound * iPerRound + i), iPauseMs, &x.xRun);
            }
        }
    std::printf("Publication to the last key (Enter) in %s, %d readings each, loopback, %d ms between "
                "readings:\n",
                sReceiverName, iPerRound * iRounds, iPauseMs);
    for (const TBridge* x : Bridges)
        PrintP(x->sName, x->xRun);
    return true;
}

int iPerTurnF(int iReadings)
{
    return std::max(1, iReadings / iRounds);
}

void PrintUsP(const char* sName, const std::vector<double>& Us)
{
    const TStats s = StatsF(Us);
    std::printf("  %-32s n=%4zu  median %8.0f us  p90 %8.0f us  p99 %8.0f us  max %8.0f us\n", sName, Us.size(),
                s.dMedianUs, s.dP90Us, s.dP99Us, s.dMaxUs);
}

void PrintRatioP(const TBridge& a, const TBridge& b)
{
    std::printf("p99 of %s / p99 of %s: %.1f\n", a.sName, b.sName,
                StatsF(a.xRun.Us).dP99Us / std::max(1.0, StatsF(b.xRun.Us).dP99Us));
}

void PrintIdleP(qint64 iPid, int iIdleS)
{
    const TProcStat a = ProcStatF(iPid);
    QEventLoop xLoop;
    QTimer::singleShot(iIdleS * 1000, &xLoop, &QEventLoop::quit);
    xLoop.exec();
    const TProcStat b = ProcStatF(iPid);
    std::printf("idle over %d s: resident memory %ld kB (at the start %ld kB), CPU time %.3f s (%.4f %%)\n", iIdleS,
                b.iRssKb, a.iRssKb, b.dCpuS - a.dCpuS, 100.0 * (b.dCpuS - a.dCpuS) / iIdleS);
}

TBenchArgs BenchArgsF(int argc, char** argv)
{
    TBenchArgs x;
    if (argc > 1)
        x.iReadings = std::max(10, std::atoi(argv[1]));
    if (argc > 2)
        x.iIdleS = std::max(0, std::atoi(argv[2]));
    if (argc > 3)
        x.iPauseMs = std::max(0, std::atoi(argv[3]));
    if (argc > 4)
        x.fWindowShown = std::string_view(argv[4]) == "shown";
    return x;
}

void WriteBenchIniP(TE2eDesktop& xDesk, const TBenchArgs& xArgs)
{
    xDesk.WriteIniP({{u"cbxResAddCr"_s, u"1"_s}, {u"cbxMeasConvert"_s, u"0"_s}, {u"cbxResToKey"_s, u"1"_s}},
                    !xArgs.fWindowShown);
}
