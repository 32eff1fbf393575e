// How fast `tessaro --request-reading` puts its request on the broker: from the start of the
// command's process to the arrival of "0" on the request topic at a subscriber, the process
// start and the session bus call to the running program included, beside `mosquitto_pub`
// publishing the same "0" itself (its process start and its own MQTT connection included).
// The program runs with its own settings on a private session bus and a private mosquitto;
// run it under X: tests/support/with-xvfb.sh build/default/bin/bench_request [RUNS]
// (default 200 runs of each, alternating which goes first).

#include "tests/e2e/support/E2eDesktop.h"
#include "tests/integration/request/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mosquitto.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace Qt::Literals::StringLiterals;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int iWaitMs = 10000;

// The arrivals of messages on the request topic, stamped by libmosquitto's own thread.
struct TArrivals
{
    std::mutex Lock;
    std::condition_variable Arrived;
    std::deque<TClock::time_point> Stamps;
};

void OnMessage(mosquitto*, void* xUser, const mosquitto_message* xMsg)
{
    const TClock::time_point t = TClock::now();
    if (xMsg->payloadlen != 1 || static_cast<const char*>(xMsg->payload)[0] != '0')
        return;
    auto* xArrivals = static_cast<TArrivals*>(xUser);
    const std::lock_guard Guard(xArrivals->Lock);
    xArrivals->Stamps.push_back(t);
    xArrivals->Arrived.notify_one();
}

// Runs Args to its end; the time from before the spawn to the arrival of "0", in microseconds,
// or a negative number when none arrived or the process failed.
double RunOnceF(const std::vector<std::string>& Args, TArrivals& xArrivals)
{
    std::vector<char*> Argv;
    for (const std::string& s : Args)
        Argv.push_back(const_cast<char*>(s.c_str()));
    Argv.push_back(nullptr);
    {
        const std::lock_guard Guard(xArrivals.Lock);
        xArrivals.Stamps.clear();
    }
    const TClock::time_point t0 = TClock::now();
    pid_t iPid = 0;
    if (posix_spawn(&iPid, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0)
        return -1;
    double dUs = -1;
    {
        std::unique_lock Guard(xArrivals.Lock);
        if (xArrivals.Arrived.wait_for(Guard, std::chrono::milliseconds(iWaitMs),
                                       [&] { return !xArrivals.Stamps.empty(); }))
            dUs = std::chrono::duration<double, std::micro>(xArrivals.Stamps.front() - t0).count();
    }
    int iStatus = 0;
    waitpid(iPid, &iStatus, 0);
    if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        return -1;
    return dUs;
}

void PrintStatsP(const char* sName, std::vector<double> Us)
{
    std::sort(Us.begin(), Us.end());
    const std::size_t n = Us.size();
    const double dMedian = n % 2 ? Us[n / 2] : (Us[n / 2 - 1] + Us[n / 2]) / 2;
    const double dP99 = Us[std::min(n - 1, static_cast<std::size_t>(std::ceil(0.99 * double(n))) - 1)];
    std::printf("%-40s runs %5zu   median %8.2f ms   p99 %8.2f ms   min %8.2f ms\n", sName, n, dMedian / 1000,
                dP99 / 1000, Us.front() / 1000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    const int iRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    TE2eDesktop xDesk(QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER));
    TPrivateSessionBus xBus;
    if (!xDesk.fStartBrokerF() || !xBus.fStartF()) {
        std::fprintf(stderr, "bench_request: no broker or no session bus\n");
        return 1;
    }
    // The program and the commands on the private bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", xBus.sAddressF().toUtf8());
    qputenv("XDG_CONFIG_HOME", xDesk.sConfigHomeF().toUtf8());
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    xDesk.WriteIniP({{u"cbxHotkeyMeas"_s, u"1"_s}});
    QProcess xProgram;
    xProgram.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xProgram.start(QString::fromUtf8(TESSARO_PROGRAM), {});
    const QString sValue = xDesk.sValueTopicF();
    if (!TestSupport::fWaitForF(
            [&] {
                return xBus.BusF().interface()->isServiceRegistered(u"com.velmora.Tessaro"_s).value() &&
                       xDesk.iSubscriptionsF(sValue) > 0;
            },
            30000)) {
        std::fprintf(stderr, "bench_request: the program did not come up\n");
        return 1;
    }

    mosquitto_lib_init();
    TArrivals xArrivals;
    mosquitto* xSub = mosquitto_new(nullptr, true, &xArrivals);
    mosquitto_message_callback_set(xSub, OnMessage);
    const std::string sTopic = xDesk.sRequestTopicF().toStdString();
    const int iBefore = xDesk.iSubscriptionsF(xDesk.sRequestTopicF());
    if (mosquitto_connect(xSub, "127.0.0.1", xDesk.wPortF(), 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_subscribe(xSub, nullptr, sTopic.c_str(), 1) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(xSub) != MOSQ_ERR_SUCCESS ||
        !TestSupport::fWaitForF([&] { return xDesk.iSubscriptionsF(xDesk.sRequestTopicF()) > iBefore; }, 10000)) {
        std::fprintf(stderr, "bench_request: the subscriber did not come up\n");
        return 1;
    }

    const std::vector<std::string> Command{TESSARO_PROGRAM, "--request-reading"};
    const std::vector<std::string> Pub{sProgramPathF(u"mosquitto_pub"_s).toStdString(),
                                       "-h",
                                       "127.0.0.1",
                                       "-p",
                                       std::to_string(xDesk.wPortF()),
                                       "-q",
                                       "1",
                                       "-t",
                                       sTopic,
                                       "-m",
                                       "0"};
    std::vector<double> CommandUs;
    std::vector<double> PubUs;
    int iFailed = 0;
    for (int i = 0; i < iRuns; ++i) {
        // Alternating which goes first, so that neither always finds the caches warm.
        for (int iWhich = 0; iWhich < 2; ++iWhich) {
            const bool fCommand = (i + iWhich) % 2 == 0;
            const double dUs = RunOnceF(fCommand ? Command : Pub, xArrivals);
            if (dUs < 0)
                ++iFailed;
            else
                (fCommand ? CommandUs : PubUs).push_back(dUs);
        }
        // The program logs every request: keep its event loop from falling behind.
        QCoreApplication::processEvents();
    }
    mosquitto_loop_stop(xSub, true);
    mosquitto_destroy(xSub);
    mosquitto_lib_cleanup();
    TestSupport::StopProcessP(xProgram);

    std::printf("process start to \"0\" on the broker (mosquitto on loopback)\n");
    if (!CommandUs.empty())
        PrintStatsP("tessaro --request-reading", CommandUs);
    if (!PubUs.empty())
        PrintStatsP("mosquitto_pub -q 1 (own connection)", PubUs);
    if (iFailed > 0)
        std::printf("failed runs: %d\n", iFailed);
    return iFailed > 0 ? 1 : 0;
}
