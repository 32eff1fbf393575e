// The console's Ctrl+C, Ctrl+Break and close reach the event loop as a queued call: the system
// runs the handler on a thread of its own.
//
// The handler thread and the event loop's thread meet under one lock: the handler posts its
// call only while the object lives (a posted call to an object that is gone afterwards is
// dropped with it), and the object is gone only once the handler has left the lock. On the
// console's close the system ends the process as soon as the handler returns, so the handler
// waits there until the program has ended its own way (the object's end), at most
// ciCloseWaitMs: the system's own limit for the close is about five seconds.

#include "platform/widgets/TerminateRequestsWin.h"
#include "platform/widgets/TerminateRequests.h"

#include <QMetaObject>

#include <mutex>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

constexpr DWORD ciCloseWaitMs = 4500;

class TConsoleRequests;
BOOL WINAPI ConsoleHandlerF(DWORD iEvent);

std::mutex xTheLock;
TConsoleRequests* xTheRequests = nullptr; // under xTheLock
HANDLE hTheEnd = nullptr;                 // set when the object has ended; under xTheLock

class TConsoleRequests final : public QObject
{
public:
    explicit TConsoleRequests(std::function<void()> OnRequest) : OnRequest_(std::move(OnRequest)) {}

    ~TConsoleRequests() override
    {
        ::SetConsoleCtrlHandler(ConsoleHandlerF, FALSE);
        const std::lock_guard Lock(xTheLock);
        if (xTheRequests == this) {
            xTheRequests = nullptr;
            // A handler thread waiting for the end of the close may go on now.
            ::SetEvent(hTheEnd);
        }
    }

    static BOOL HandlerF(DWORD iEvent)
    {
        if (iEvent != CTRL_C_EVENT && iEvent != CTRL_BREAK_EVENT && iEvent != CTRL_CLOSE_EVENT)
            // Log-off and shut-down reach a program with windows as a Qt event.
            return FALSE;
        HANDLE hEnd = nullptr;
        {
            const std::lock_guard Lock(xTheLock);
            TConsoleRequests* x = xTheRequests;
            if (x == nullptr)
                return FALSE;
            QMetaObject::invokeMethod(
                x,
                [x] {
                    if (x->OnRequest_)
                        x->OnRequest_();
                },
                Qt::QueuedConnection);
            if (iEvent == CTRL_CLOSE_EVENT)
                hEnd = hTheEnd;
        }
        if (hEnd != nullptr)
            ::WaitForSingleObject(hEnd, ciCloseWaitMs);
        return TRUE;
    }

private:
    std::function<void()> OnRequest_;
};

BOOL WINAPI ConsoleHandlerF(DWORD iEvent)
{
    return TConsoleRequests::HandlerF(iEvent);
}

} // namespace

bool fConsoleControlHandledF(unsigned long iEvent)
{
    return TConsoleRequests::HandlerF(iEvent) != FALSE;
}

std::unique_ptr<QObject> xTerminateRequestsF(std::function<void()> OnRequest, QString& sWhyNot)
{
    auto x = std::make_unique<TConsoleRequests>(std::move(OnRequest));
    {
        const std::lock_guard Lock(xTheLock);
        if (hTheEnd == nullptr)
            // Manual reset, kept for the process: a waiting handler may outlive the object.
            hTheEnd = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (hTheEnd == nullptr) {
            sWhyNot = u"CreateEvent failed with error %1"_s.arg(::GetLastError());
            return nullptr;
        }
        ::ResetEvent(hTheEnd);
        xTheRequests = x.get();
    }
    if (!::SetConsoleCtrlHandler(ConsoleHandlerF, TRUE)) {
        sWhyNot = u"SetConsoleCtrlHandler failed with error %1"_s.arg(::GetLastError());
        return nullptr; // the object's end clears the pointer
    }
    return x;
}
