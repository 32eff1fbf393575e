// Time from the publication of a reading to its last key in the focused window, through the
// whole program on a real X server (run under tests/support/with-xvfb.sh), beside the usual
// do-it-yourself way (mosquitto_sub piped into xdotool type --delay 0) in the same run: median
// and 99th percentile, every reading checked for exactness. Then the program's resident memory
// and CPU time while idle.
//
// Usage: bench_e2e [READINGS] [IDLE_SECONDS]   (defaults 300 and 60)

#include "tests/e2e/support/E2eDesktop.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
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
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int iWarmUp = 20;
constexpr int iRounds = 6;
const QString sPipeMac = u"00:00:00:00:00:99"_s;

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

// A libmosquitto publisher with its own network thread: the time stamp is taken right before
// the publish call.
class TPublisher
{
public:
    explicit TPublisher(int iPort)
    {
        mosquitto_lib_init();
        xMosq_ = mosquitto_new("bench_e2e_pub", true, nullptr);
        fOk_ = xMosq_ && mosquitto_connect(xMosq_, "127.0.0.1", iPort, 60) == MOSQ_ERR_SUCCESS &&
               mosquitto_loop_start(xMosq_) == MOSQ_ERR_SUCCESS;
    }
    ~TPublisher()
    {
        if (xMosq_) {
            mosquitto_disconnect(xMosq_);
            mosquitto_loop_stop(xMosq_, true);
            mosquitto_destroy(xMosq_);
        }
        mosquitto_lib_cleanup();
    }
    bool fOkF() const { return fOk_; }
    bool fPublishF(const QString& sTopic, const QByteArray& sPayload)
    {
        return mosquitto_publish(xMosq_, nullptr, sTopic.toUtf8().constData(), int(sPayload.size()),
                                 sPayload.constData(), 0, false) == MOSQ_ERR_SUCCESS;
    }

private:
    mosquitto* xMosq_ = nullptr;
    bool fOk_ = false;
};

struct TRun
{
    std::vector<double> Us;
    int iWrong = 0;
    int iLost = 0;
};

// One reading: publish, wait for its text and Enter in the receiver.
void MeasureP(TE2eDesktop& xDesk, TPublisher& xPub, const QString& sTopic, const QString& sValue, TRun* xRun)
{
    QString sGot;
    bool fEnter = false;
    TClock::time_point tEnd;
    xDesk.OnReceived = [&](const QString& sText) {
        if (qEnvironmentVariableIsSet("BENCH_E2E_TRACE"))
            std::fprintf(stderr, "got [%s]\n", qPrintable(QString::fromLatin1(sText.toUtf8().toPercentEncoding())));
        // Enter ends a reading: xdotool types the newline as a line feed, the program as Return.
        if (sText == u"\r"_s || sText == u"\n"_s) {
            tEnd = TClock::now();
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
    const bool fDone = TestSupport::fWaitForF([&] { return fEnter; }, 10000);
    xDesk.OnReceived = nullptr;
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
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_e2e: needs an X server; run it under tests/support/with-xvfb.sh\n");
        return 2;
    }

    TE2eDesktop xDesk(QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER));
    if (!xDesk.fKeyboardLayoutF(u"us"_s) || !xDesk.fStartTrayF() || !xDesk.fStartBrokerF())
        return 1;
    xDesk.WriteIniP({{u"cbxResAddCr"_s, u"1"_s}, {u"cbxMeasConvert"_s, u"0"_s}, {u"cbxResToKey"_s, u"1"_s}});
    if (!xDesk.fStartProgramF() || !xDesk.fStartReceiverF())
        return 1;

    // The do-it-yourself bridge on its own topic, typing into the same receiver.
    // In a session of its own (setsid), so that the whole pipe ends with it.
    QProcess xPipe;
    const QString sPipeTopic = xDesk.sValueTopicF(sPipeMac);
    xPipe.start(u"setsid"_s, {u"sh"_s, u"-c"_s,
                              u"mosquitto_sub -h 127.0.0.1 -p %1 -t '%2' | while IFS= read -r v; do "
                              u"xdotool type --delay 0 -- \"$v\n\"; done"_s.arg(xDesk.wPortF())
                                  .arg(sPipeTopic)});
    const auto EndPipeP = [&xPipe] {
        if (xPipe.processId() > 0)
            ::kill(-static_cast<pid_t>(xPipe.processId()), SIGTERM);
        xPipe.waitForFinished(3000);
    };
    struct TAtEnd
    {
        std::function<void()> P;
        ~TAtEnd() { P(); }
    } xPipeEnd{EndPipeP};
    if (!xPipe.waitForStarted(5000) ||
        !TestSupport::fWaitForF([&] { return xDesk.iSubscriptionsF(sPipeTopic) > 0; }, 10000)) {
        std::fprintf(stderr, "bench_e2e: the pipe does not subscribe\n");
        return 1;
    }

    TPublisher xPub(xDesk.wPortF());
    if (!xPub.fOkF()) {
        std::fprintf(stderr, "bench_e2e: the publisher cannot connect\n");
        return 1;
    }
    const QString sTessaroTopic = xDesk.sValueTopicF();
    const auto sValueF = [](int i) { return QString::number(10.0 + 0.001 * (i % 2500), 'f', 3); };
    for (int i = 0; i < iWarmUp; ++i)
        for (const bool fTessaro : {true, false}) {
            TRun xWarm;
            MeasureP(xDesk, xPub, fTessaro ? sTessaroTopic : sPipeTopic, sValueF(i), &xWarm);
            if (xWarm.iLost > 0 || xWarm.iWrong > 0) {
                std::fprintf(stderr, "bench_e2e: a warm-up reading %s (%s); received so far: %s\n",
                             xWarm.iLost > 0 ? "did not arrive" : "arrived wrong", fTessaro ? "tessaro" : "pipe",
                             xDesk.sReceivedF().toUtf8().toPercentEncoding().constData());
                return 1;
            }
        }
    TRun xTessaro;
    TRun xPiped;
    const int iPerRound = std::max(1, iReadings / iRounds);
    for (int iRound = 0; iRound < iRounds; ++iRound) {
        const bool fTessaroFirst = iRound % 2 == 0;
        for (int iPass = 0; iPass < 2; ++iPass) {
            const bool fTessaro = (iPass == 0) == fTessaroFirst;
            for (int i = 0; i < iPerRound; ++i)
                MeasureP(xDesk, xPub, fTessaro ? sTessaroTopic : sPipeTopic, sValueF(iRound * iPerRound + i),
                         fTessaro ? &xTessaro : &xPiped);
        }
    }
    std::printf("Publication to the last key (Enter) in the focused window, %d readings each, loopback:\n",
                iPerRound * iRounds);
    PrintP("tessaro", xTessaro);
    PrintP("mosquitto_sub | xdotool type", xPiped);
    const double dRatio = StatsF(xPiped.Us).dP99Us / std::max(1.0, StatsF(xTessaro.Us).dP99Us);
    std::printf("p99 of the pipe / p99 of tessaro: %.1f\n", dRatio);
    EndPipeP();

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
    return xTessaro.iWrong + xTessaro.iLost + xPiped.iWrong + xPiped.iLost == 0 ? 0 : 1;
}
