// Cost of typing one measurement value: planning alone (offline keymap, no X server) and,
// when DISPLAY is set, reading the keymap, planning and injecting into tessaro-receiver with
// XTest. Run it under a private Xvfb:
//   tests/support/with-xvfb.sh <build>/bin/bench_typing
// It sets the German layout (setxkbmap de), starts the receiver, and at the end checks that
// the receiver got every key that was typed.

#include "Vx/keyboard/VxKeyboard.h"
#include "platform/fake/RecordingKeyInjector.h"
#include "platform/x11/XTyping.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Ten characters as the program types them: nine of the value and the Enter it appends.
const QString sValue = u"-1234.567\r"_s;

std::shared_ptr<TXTypingInjector> xX11;
std::uint64_t iTypedKeys = 0; // key presses with text sent to the receiver

void SetCountersP(benchmark::State& xState, std::size_t iEventsPerValue)
{
    const auto iValues = static_cast<double>(xState.iterations());
    xState.counters["events_per_value"] = static_cast<double>(iEventsPerValue);
    xState.counters["events_per_s"] =
        benchmark::Counter(iValues * static_cast<double>(iEventsPerValue), benchmark::Counter::kIsRate);
}

void BM_PlanValue(benchmark::State& xState)
{
    const TKeyboardView xView = xOfflineKeyboardViewF("de");
    std::size_t n = 0;
    for (auto _ : xState) {
        const TKeyEventList Events = PlanStringF(xView, sValue, false, 0).Events;
        n = Events.size();
        benchmark::DoNotOptimize(Events.data());
    }
    SetCountersP(xState, n);
}
BENCHMARK(BM_PlanValue)->Unit(benchmark::kMicrosecond);

void BM_ReadKeymapFromServer(benchmark::State& xState)
{
    if (!xX11) {
        xState.SkipWithError("no X display");
        return;
    }
    for (auto _ : xState) {
        const TKeyboardView xView = xX11->ReadKeyboardF();
        benchmark::DoNotOptimize(xView.xKeymap.get());
    }
}
BENCHMARK(BM_ReadKeymapFromServer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Planning and injecting on the keymap read once: the cost of the events themselves.
void BM_PlanAndInjectValue(benchmark::State& xState)
{
    if (!xX11) {
        xState.SkipWithError("no X display");
        return;
    }
    const TKeyboardView xView = xX11->ReadKeyboardF();
    const std::uint64_t iFlushesBefore = xX11->iFlushCountF();
    std::size_t n = 0;
    for (auto _ : xState) {
        const TKeyEventList Events = PlanStringF(xView, sValue, false, 0).Events;
        xX11->SendEventsP(Events);
        n = Events.size();
    }
    iTypedKeys += static_cast<std::uint64_t>(xState.iterations()) * static_cast<std::uint64_t>(sValue.size());
    SetCountersP(xState, n);
    xState.counters["flushes_per_value"] =
        static_cast<double>(xX11->iFlushCountF() - iFlushesBefore) / static_cast<double>(xState.iterations());
}
BENCHMARK(BM_PlanAndInjectValue)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The whole call as the program makes it: keymap read afresh, planning, injection.
void BM_SendString(benchmark::State& xState)
{
    if (!xX11) {
        xState.SkipWithError("no X display");
        return;
    }
    std::size_t n = 0;
    for (auto _ : xState)
        TVxKeyboard::SendString(sValue, false);
    n = PlanStringF(xX11->ReadKeyboardF(), sValue, false, 0).Events.size();
    iTypedKeys += static_cast<std::uint64_t>(xState.iterations()) * static_cast<std::uint64_t>(sValue.size());
    SetCountersP(xState, n);
}
BENCHMARK(BM_SendString)->Unit(benchmark::kMicrosecond)->UseRealTime();

qsizetype iLinesF(const QString& sFile, const QByteArray& sPrefix)
{
    QFile xFile(sFile);
    if (!xFile.open(QIODevice::ReadOnly))
        return 0;
    qsizetype n = 0;
    while (!xFile.atEnd()) {
        if (xFile.readLine().startsWith(sPrefix))
            ++n;
    }
    return n;
}

bool fWaitForF(const std::function<bool()>& fCond, int iTimeoutMs)
{
    QDeadlineTimer xDeadline(iTimeoutMs);
    while (!fCond()) {
        if (xDeadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir xDir;
    const QString sLog = xDir.path() + u"/receiver.log"_s;
    QProcess xReceiver;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (QProcess::execute(u"setxkbmap"_s, {u"de"_s}) != 0)
            std::fprintf(stderr, "bench_typing: setxkbmap de failed; typing on the server's layout\n");
        xReceiver.setStandardOutputFile(sLog);
        xReceiver.start(QCoreApplication::applicationDirPath() + u"/tessaro-receiver"_s, {});
        if (!xReceiver.waitForStarted(10000) || !fWaitForF([&] { return iLinesF(sLog, "ready") > 0; }, 15000)) {
            std::fprintf(stderr, "bench_typing: the receiver did not get the focus\n");
            return 1;
        }
        xX11 = std::make_shared<TXTypingInjector>();
        TVxKeyboard::SetInjectorP(xX11);
    } else {
        std::fprintf(stderr, "bench_typing: DISPLAY not set, only planning is measured\n");
    }

    benchmark::RunSpecifiedBenchmarks();

    int iRc = 0;
    if (xX11) {
        // Every typed key must reach the receiver, complete and in order.
        const auto iExpected = static_cast<qsizetype>(iTypedKeys);
        fWaitForF([&] { return iLinesF(sLog, "text ") >= iExpected; }, 60000);
        const qsizetype iGot = iLinesF(sLog, "text ");
        std::printf("receiver: %lld of %lld typed keys arrived\n", static_cast<long long>(iGot),
                    static_cast<long long>(iExpected));
        if (iGot != iExpected)
            iRc = 1;
        TVxKeyboard::SetInjectorP(nullptr);
        xX11.reset();
        xReceiver.terminate();
        if (!xReceiver.waitForFinished(3000)) {
            xReceiver.kill();
            xReceiver.waitForFinished();
        }
    }
    benchmark::Shutdown();
    return iRc;
}
