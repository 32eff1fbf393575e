// Time from the publication of a reading to its last key in the focused window, through the
// whole Windows program (tessaro.exe, run beside this one; under Wine here, see
// tools/bench-windows.sh): the Windows side of bench_e2e, with the same readings, rounds and
// figures. This program owns the receiving window (WinBenchReceiver: a plain Win32 window whose
// EDIT control has the focus, in a thread of its own); tessaro.exe is another process and types
// into it. Each reading is published on the value topic of MAC through the project's MQTT codec
// and stamped with QueryPerformanceCounter right before the write; the edit control stamps the
// WM_CHAR of the Enter that ends it. Every reading is checked: the characters before the Enter
// and the edit control's text must both be the value. Prints median, p90, p99 and max, and the
// wrong and lost readings; the exit code is 1 when a reading was wrong or lost.
//
// With --floor-topic, a second bridge takes turns with the program on that topic: the floor
// bridge (bench_e2e_windows_floor, the least a bridge must do on Windows: the codec and
// SendInput of the characters, no checks), so its times are what the broker, the system's (or
// Wine's) input path and the receiver take by themselves. --floor-only measures the floor alone
// (the input path without the program).
//
// tessaro.exe must already run, subscribed to the value topic of MAC on 127.0.0.1:PORT, with
// Enter after a reading and the decimal separator as it comes (cbxResAddCr=1, cbxMeasConvert=0).

#include "bench/e2e-windows/BenchMqttLink.h"
#include "bench/e2e-windows/WinBenchReceiver.h"
#include "bench/e2e/E2eStats.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// As bench_e2e: 20 readings of warm-up per bridge, then the readings in 6 rounds, each bridge in
// a different place of a round's order.
constexpr int iWarmUp = 20;
constexpr int iRounds = 6;
constexpr int iReadingTimeoutMs = 10000;

struct TSettings
{
    quint16 wPort = 0;
    QString sMac;
    int iReadings = 300;
    int iPauseMs = 0;
    QString sFloorTopic;
    bool fFloorOnly = false;
};

struct TBridge
{
    const char* sName;
    QString sTopic;
    std::vector<double> Us;
    int iWrong = 0;
    int iLost = 0;
};

// The reading of number i of a run, as bench_e2e's: 10.000 to 12.499, three decimals.
QString sBenchValueF(int i)
{
    return QString::number(10.0 + 0.001 * (i % 2500), 'f', 3);
}

// "Wine 8.0" where Wine's ntdll says so, else "Windows".
QString sSystemF()
{
    using TVersionF = const char*(__cdecl*)();
    const HMODULE xNtdll = GetModuleHandleW(L"ntdll.dll");
    const auto xVersionF =
        xNtdll ? reinterpret_cast<TVersionF>(reinterpret_cast<void*>(GetProcAddress(xNtdll, "wine_get_version")))
               : nullptr;
    return xVersionF ? u"Wine "_s + QString::fromLatin1(xVersionF()) : u"Windows"_s;
}

int iParseF(const QString& s, int iLow, int iHigh, bool& fOk)
{
    bool fNumber = false;
    const int i = s.toInt(&fNumber);
    fOk = fOk && fNumber && i >= iLow && i <= iHigh;
    return i;
}

// The settings of the command line; exits with 2 and the reason on wrong arguments.
TSettings SettingsF(const QCoreApplication& xApp)
{
    QCommandLineParser xParser;
    xParser.setApplicationDescription(
        u"Publication to the last key in a Win32 edit control of this process, through tessaro.exe running beside it."_s);
    xParser.addHelpOption();
    xParser.addPositionalArgument(u"PORT"_s, u"the broker's port on 127.0.0.1"_s);
    xParser.addPositionalArgument(u"MAC"_s, u"the instrument's MAC in tessaro.exe's settings (edToken2nd)"_s);
    xParser.addPositionalArgument(u"READINGS"_s, u"readings per bridge, at least 10 (default 300)"_s, u"[READINGS]"_s);
    xParser.addPositionalArgument(u"PAUSE_MS"_s, u"pause after each reading (default 0)"_s, u"[PAUSE_MS]"_s);
    const QCommandLineOption xFloor(u"floor-topic"_s, u"the topic of bench_e2e_windows_floor, measured in turns"_s,
                                    u"TOPIC"_s);
    xParser.addOption(xFloor);
    const QCommandLineOption xFloorOnly(
        u"floor-only"_s, u"only the floor bridge (the input path without the program), with --floor-topic"_s);
    xParser.addOption(xFloorOnly);
    xParser.process(xApp);
    const QStringList Args = xParser.positionalArguments();
    TSettings x;
    bool fOk = Args.size() >= 2 && Args.size() <= 4;
    if (fOk) {
        x.wPort = static_cast<quint16>(iParseF(Args[0], 1, 65535, fOk));
        x.sMac = Args[1];
        fOk = fOk && !x.sMac.isEmpty();
        if (Args.size() > 2)
            x.iReadings = iParseF(Args[2], 10, 1000000, fOk);
        if (Args.size() > 3)
            x.iPauseMs = iParseF(Args[3], 0, 60000, fOk);
    }
    x.sFloorTopic = xParser.value(xFloor);
    x.fFloorOnly = xParser.isSet(xFloorOnly);
    fOk = fOk && !(x.fFloorOnly && x.sFloorTopic.isEmpty());
    if (!fOk) {
        std::fprintf(stderr, "bench_e2e_windows: PORT MAC [READINGS >= 10] [PAUSE_MS >= 0] expected, --floor-only with "
                             "--floor-topic (--help)\n");
        std::exit(2);
    }
    return x;
}

void PrintP(const TBridge& x)
{
    const TStats s = StatsF(x.Us);
    std::printf("%-34s n=%4zu  median %8.0f us  p90 %8.0f us  p99 %8.0f us  max %8.0f us  wrong %d  lost %d\n", x.sName,
                x.Us.size(), s.dMedianUs, s.dP90Us, s.dP99Us, s.dMaxUs, x.iWrong, x.iLost);
}

class TBench
{
public:
    TBench(TBenchMqttLink& xLink, TWinBenchReceiver& xReceiver, int iPauseMs)
        : xLink_(xLink), xReceiver_(xReceiver), iPauseMs_(iPauseMs)
    {
        LARGE_INTEGER xFrequency;
        QueryPerformanceFrequency(&xFrequency);
        dTicksPerUs_ = double(xFrequency.QuadPart) / 1e6;
    }

    // One reading: publish, wait for its Enter, check it, count it in xBridge. False when the link
    // to the broker is down.
    bool fMeasureF(TBridge& xBridge, const QString& sValue)
    {
        // An Enter outside a reading (a late one of a lost reading) must not end this one.
        iStray_ += xReceiver_.iDropF();
        LARGE_INTEGER t0;
        QueryPerformanceCounter(&t0);
        if (!xLink_.fPublishF(xBridge.sTopic, sValue)) {
            std::fprintf(stderr, "bench_e2e_windows: %s\n", qPrintable(xLink_.sErrorF()));
            return false;
        }
        TArrival xArrival;
        const bool fArrived = xReceiver_.fNextF(xArrival, iReadingTimeoutMs);
        if (iPauseMs_ > 0)
            Sleep(static_cast<DWORD>(iPauseMs_));
        const std::wstring sExpected = sValue.toStdWString();
        const bool fExact = fArrived && xArrival.sKeys == sExpected && xArrival.sField == sExpected;
        if (fArrived && !fExact && iReported_++ < 5)
            std::fprintf(stderr, "bench_e2e_windows: %s: %s came as keys \"%s\", in the field \"%s\"\n", xBridge.sName,
                         qPrintable(sValue), qPrintable(QString::fromStdWString(xArrival.sKeys)),
                         qPrintable(QString::fromStdWString(xArrival.sField)));
        if (!fArrived) {
            ++xBridge.iLost;
            return true;
        }
        if (!fExact)
            ++xBridge.iWrong;
        xBridge.Us.push_back(double(xArrival.iTicks - t0.QuadPart) / dTicksPerUs_);
        return true;
    }

    int iStrayF() const { return iStray_; }

private:
    TBenchMqttLink& xLink_;
    TWinBenchReceiver& xReceiver_;
    int iPauseMs_;
    double dTicksPerUs_ = 1;
    int iStray_ = 0;
    int iReported_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    const TSettings xSettings = SettingsF(xApp);

    TWinBenchReceiver xReceiver;
    if (!xReceiver.fStartF()) {
        std::fprintf(stderr, "bench_e2e_windows: no receiving window: %s\n",
                     qPrintable(QString::fromStdWString(xReceiver.sErrorF())));
        return 1;
    }
    if (!xReceiver.fInFrontF(10000)) {
        std::fprintf(stderr, "bench_e2e_windows: the receiving window does not come to the front with the focus\n");
        return 1;
    }
    TBenchMqttLink xLink;
    if (!xLink.fConnectF(xSettings.wPort, u"bench_e2e_windows"_s, 10000)) {
        std::fprintf(stderr, "bench_e2e_windows: %s\n", qPrintable(xLink.sErrorF()));
        return 1;
    }

    std::vector<TBridge> Bridges;
    if (!xSettings.fFloorOnly)
        Bridges.push_back({"tessaro.exe", u"velm/"_s + xSettings.sMac + u"/digimatic/value"_s, {}, 0, 0});
    if (!xSettings.sFloorTopic.isEmpty())
        Bridges.push_back({"floor: codec + SendInput", xSettings.sFloorTopic, {}, 0, 0});

    TBench xBench(xLink, xReceiver, xSettings.iPauseMs);
    for (const TBridge& x : Bridges) {
        TBridge xWarm{x.sName, x.sTopic, {}, 0, 0};
        for (int i = 0; i < iWarmUp; ++i) {
            if (!xBench.fMeasureF(xWarm, sBenchValueF(i)))
                return 1;
            if (xWarm.iLost > 0 || xWarm.iWrong > 0) {
                std::fprintf(stderr,
                             "bench_e2e_windows: a warm-up reading through %s %s; does it run, subscribed to %s, and "
                             "is the receiving window in front?\n",
                             x.sName, xWarm.iLost > 0 ? "did not arrive" : "arrived wrong", qPrintable(x.sTopic));
                return 1;
            }
        }
    }
    const int iPerTurn = std::max(1, xSettings.iReadings / iRounds);
    const auto iBridges = static_cast<int>(Bridges.size());
    for (int iRound = 0; iRound < iRounds; ++iRound)
        for (int iPass = 0; iPass < iBridges; ++iPass) {
            TBridge& x = Bridges[static_cast<size_t>((iRound + iPass) % iBridges)];
            for (int i = 0; i < iPerTurn; ++i)
                if (!xBench.fMeasureF(x, sBenchValueF(iRound * iPerTurn + i)))
                    return 1;
        }

    std::printf("Publication to the last key (Enter) in a Win32 edit control of another process (%s), %d readings "
                "each, loopback, %d ms between readings:\n",
                qPrintable(sSystemF()), iPerTurn * iRounds, xSettings.iPauseMs);
    int iFaults = 0;
    for (const TBridge& x : Bridges) {
        PrintP(x);
        iFaults += x.iWrong + x.iLost;
    }
    if (xBench.iStrayF() > 0 || xReceiver.iFocusLossesF() > 0)
        std::printf("also: %d Enters outside a reading, the edit control lost the focus %d times\n", xBench.iStrayF(),
                    xReceiver.iFocusLossesF());
    std::fflush(stdout);
    return iFaults == 0 ? 0 : 1;
}
