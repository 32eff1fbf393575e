#pragma once
// The parts the end-to-end latency benchmarks share (bench_e2e under X, bench_e2e_wayland under
// sway, bench_e2e_mutter under mutter with the portal): the command line and the program's
// settings, a publisher that stamps the moment of publication, the bridges from the broker to the
// keyboard that take turns typing into one receiver, the measurement of one reading from its
// publication to the Enter in the receiver (checked for exactness), the figures (median, 99th
// percentile) and the program's idle memory and CPU.

#include "bench/e2e/E2eStats.h"
#include "tests/e2e/support/E2eDesktop.h"

#include <QProcess>
#include <QString>
#include <chrono>
#include <functional>
#include <mosquitto.h>
#include <vector>

using TClock = std::chrono::steady_clock;

// The command line of every end-to-end benchmark: [READINGS] [IDLE_SECONDS] [PAUSE_MS], by
// default 300 readings per bridge (at least 10), 60 s of rest and no pause between readings.
struct TBenchArgs
{
    int iReadings = 300;
    int iIdleS = 60;
    int iPauseMs = 0;
    // WINDOW "shown": the program's window stays open beside the receiver (not focused) instead
    // of in the tray, so its status line and pages repaint at every reading.
    bool fWindowShown = false;
};
TBenchArgs BenchArgsF(int argc, char** argv);

// The program's settings in every benchmark: readings typed as they come, with Enter; the
// window in the tray unless xArgs asks for it shown.
void WriteBenchIniP(TE2eDesktop& xDesk, const TBenchArgs& xArgs);

// A libmosquitto publisher without a network thread of its own: the publish call writes the
// packet to the socket itself, so the time stamp taken right before it is the publication
// (with a network thread, the hand-over to that thread would be measured too).
class TPublisher
{
public:
    explicit TPublisher(int iPort);
    ~TPublisher();
    TPublisher(const TPublisher&) = delete;
    TPublisher& operator=(const TPublisher&) = delete;

    bool fOkF() const { return fOk_; }
    // Reads what the broker sent and keeps the connection alive; between readings.
    void ServiceP();
    bool fPublishF(const QString& sTopic, const QByteArray& sPayload);

private:
    mosquitto* xMosq_ = nullptr;
    bool fConnected_ = false;
    bool fOk_ = false;
};

// The readings of one bridge: microseconds from publication to Enter, and the faults.
struct TBenchRun
{
    std::vector<double> Us;
    int iWrong = 0;
    int iLost = 0;
};

// A way from the broker to the keyboard: the program itself (no process here) or a process
// of the benchmark, started in a session of its own (setsid) so that a whole pipe ends with it.
struct TBridge
{
    TBridge(const char* sName_, const QString& sTopic_) : sName(sName_), sTopic(sTopic_) {}
    const char* sName;
    QString sTopic;
    QProcess xProc;
    TBenchRun xRun;
    // Runs before each reading of this bridge, outside the time measured.
    std::function<void()> BeforeReading;

    // Starts Args (a program and its arguments) with setsid and waits until the broker reports
    // the subscription of sTopic; false with the reason on standard error.
    bool fStartF(TE2eDesktop& xDesk, const QStringList& Args);
    // SIGTERM to the bridge's process group, and the wait for its end.
    void EndP();
};

// The reading of number i of a run: 10.000 to 12.499, three decimals.
QString sBenchValueF(int i);

// Waits in the event loop, without polling, until fDone or the time is up.
bool fBlockUntilF(const std::function<bool()>& fDone, int iTimeoutMs);

// One reading: publish, wait for its text and Enter in the receiver, then iPauseMs. Counts it
// in xRun (nullptr: a warm-up reading, not counted).
void MeasureP(TE2eDesktop& xDesk, TPublisher& xPub, const QString& sTopic, const QString& sValue, int iPauseMs,
              TBenchRun* xRun);

// Warm-up readings through every bridge, then iReadings per bridge in rounds, each bridge in a
// different place of the order, so that a slow spell of the machine does not fall on one bridge
// alone; prints the figures of every bridge. BeforeTurn, when set, runs before each bridge's
// turn of readings (its warm-up included). False when a warm-up reading failed.
bool fMeasureBridgesF(TE2eDesktop& xDesk, TPublisher& xPub, const std::vector<TBridge*>& Bridges, int iReadings,
                      int iPauseMs, const char* sReceiverName,
                      const std::function<void(TBridge& xBridge)>& BeforeTurn = nullptr);

// The bridge's readings that were wrong or lost.
inline int iFaultsF(const TBridge& x)
{
    return x.xRun.iWrong + x.xRun.iLost;
}

// How many readings of a bridge follow each other in one turn, for iReadings per bridge.
int iPerTurnF(int iReadings);

// One line of figures for readings that are not a bridge's whole run.
void PrintUsP(const char* sName, const std::vector<double>& Us);

// "p99 of a / p99 of b: n.n"
void PrintRatioP(const TBridge& a, const TBridge& b);

// Resident memory and CPU time of the process iPid over iIdleS seconds of rest.
void PrintIdleP(qint64 iPid, int iIdleS);
