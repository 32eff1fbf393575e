// The console's requests to end the program reach the event loop's thread; on the console's
// close the handler holds the system back until the program has ended its own way.

#include "platform/widgets/TerminateRequestsWin.h"
#include "platform/widgets/TerminateRequests.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <windows.h>

namespace {

// Runs the event loop until fDone() or until the loop has waited iLimitMs in all (then the
// caller's check fails with what it has).
template <typename F> void RunLoopUntilP(F fDone, int iLimitMs = 10000)
{
    QEventLoop xLoop;
    QTimer xTick;
    QObject::connect(&xTick, &QTimer::timeout, &xLoop, [&] {
        if (fDone())
            xLoop.quit();
    });
    QTimer::singleShot(iLimitMs, &xLoop, &QEventLoop::quit);
    xTick.start(5);
    if (!fDone())
        xLoop.exec();
}

// The request's way to the event loop: OnRequest counts its calls and notes its thread.
struct TRequestProbe
{
    std::atomic<int> iCalls{0};
    std::atomic<bool> fOnLoopThread{false};
    QThread* xLoopThread = QThread::currentThread();

    std::function<void()> OnRequestF()
    {
        return [this] {
            fOnLoopThread = QThread::currentThread() == xLoopThread;
            ++iCalls;
        };
    }
};

TEST(TerminateRequests, CtrlCReachesTheEventLoopOnItsOwnThreadThroughTheSystem)
{
    // A console of the test's own (the test runner hands the process pipes, not a console).
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << "no console for the test, error " << ::GetLastError();
    // A process started in a group of its own ignores Ctrl+C until it says otherwise.
    ASSERT_TRUE(::SetConsoleCtrlHandler(nullptr, FALSE));

    TRequestProbe Probe;
    QString sWhyNot;
    std::unique_ptr<QObject> xRequests = xTerminateRequestsF(Probe.OnRequestF(), sWhyNot);
    ASSERT_TRUE(xRequests) << sWhyNot.toStdString();

    // Wine generates no Ctrl+Break for a whole console; Ctrl+C takes the same way in.
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << ::GetLastError();
    RunLoopUntilP([&] { return Probe.iCalls.load() > 0; });
    EXPECT_EQ(Probe.iCalls.load(), 1);
    EXPECT_TRUE(Probe.fOnLoopThread.load());
}

struct TConsoleEvent
{
    DWORD iEvent;
    const char* sName;
};

class ConsoleKeys : public ::testing::TestWithParam<TConsoleEvent>
{
};

TEST_P(ConsoleKeys, AreTakenOnTheSystemsThreadAndReachTheEventLoopOnItsOwn)
{
    TRequestProbe Probe;
    QString sWhyNot;
    std::unique_ptr<QObject> xRequests = xTerminateRequestsF(Probe.OnRequestF(), sWhyNot);
    ASSERT_TRUE(xRequests) << sWhyNot.toStdString();

    bool fHandled = false;
    std::thread xSystem([&] { fHandled = fConsoleControlHandledF(GetParam().iEvent); });
    xSystem.join();
    EXPECT_TRUE(fHandled);
    EXPECT_EQ(Probe.iCalls.load(), 0) << "OnRequest ran on the system's thread";
    RunLoopUntilP([&] { return Probe.iCalls.load() > 0; });
    EXPECT_EQ(Probe.iCalls.load(), 1);
    EXPECT_TRUE(Probe.fOnLoopThread.load());
}

INSTANTIATE_TEST_SUITE_P(TerminateRequests, ConsoleKeys,
                         ::testing::Values(TConsoleEvent{CTRL_C_EVENT, "CtrlC"},
                                           TConsoleEvent{CTRL_BREAK_EVENT, "CtrlBreak"}),
                         [](const auto& Info) { return std::string(Info.param.sName); });

TEST(TerminateRequests, TheConsolesCloseReturnsToTheSystemOnlyAfterTheProgramHasEnded)
{
    QString sWhyNot;
    std::unique_ptr<QObject> xRequests;
    std::atomic<bool> fHandlerReturned{false};
    bool fReturnedBeforeTheEnd = true;
    bool fAsked = false;
    xRequests = xTerminateRequestsF(
        [&] {
            // The program's orderly end: its settings are written, then the objects go.
            fAsked = true;
            fReturnedBeforeTheEnd = fHandlerReturned.load();
            xRequests.reset();
        },
        sWhyNot);
    ASSERT_TRUE(xRequests) << sWhyNot.toStdString();

    bool fHandled = false;
    std::thread xSystem([&] {
        fHandled = fConsoleControlHandledF(CTRL_CLOSE_EVENT);
        fHandlerReturned = true;
    });
    RunLoopUntilP([&] { return fAsked; });
    xSystem.join();

    EXPECT_TRUE(fAsked);
    EXPECT_FALSE(fReturnedBeforeTheEnd) << "the system would have ended the process before the program did";
    EXPECT_TRUE(fHandled);
}

TEST(TerminateRequests, WithoutAListenerOrForTheSessionsEndTheSystemsDefaultActs)
{
    QString sWhyNot;
    int iCalls = 0;
    std::unique_ptr<QObject> xRequests = xTerminateRequestsF([&] { ++iCalls; }, sWhyNot);
    ASSERT_TRUE(xRequests) << sWhyNot.toStdString();
    // Log-off and shut-down reach a program with windows as a Qt event.
    EXPECT_FALSE(fConsoleControlHandledF(CTRL_LOGOFF_EVENT));
    EXPECT_FALSE(fConsoleControlHandledF(CTRL_SHUTDOWN_EVENT));

    xRequests.reset();
    for (const DWORD iEvent : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT})
        EXPECT_FALSE(fConsoleControlHandledF(iEvent)) << "event " << iEvent;
    QCoreApplication::processEvents();
    EXPECT_EQ(iCalls, 0);
}

} // namespace
