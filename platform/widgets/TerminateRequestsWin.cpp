// The console's Ctrl+C, Ctrl+Break and close reach the event loop as a queued call: the system
// runs the handler on a thread of its own.

#include "platform/widgets/TerminateRequests.h"

#include <QMetaObject>

#include <atomic>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

class TConsoleRequests;
std::atomic<TConsoleRequests*> xTheRequests{nullptr};

class TConsoleRequests final : public QObject
{
public:
    explicit TConsoleRequests(std::function<void()> OnRequest) : OnRequest_(std::move(OnRequest)) {}

    ~TConsoleRequests() override
    {
        ::SetConsoleCtrlHandler(HandlerF, FALSE);
        xTheRequests = nullptr;
    }

    static BOOL WINAPI HandlerF(DWORD iEvent)
    {
        switch (iEvent) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            if (TConsoleRequests* x = xTheRequests.load(); x != nullptr) {
                QMetaObject::invokeMethod(
                    x,
                    [x] {
                        if (x->OnRequest_)
                            x->OnRequest_();
                    },
                    Qt::QueuedConnection);
                return TRUE;
            }
            return FALSE;
        default:
            // Log-off and shut-down reach a program with windows as a Qt event.
            return FALSE;
        }
    }

private:
    std::function<void()> OnRequest_;
};

} // namespace

std::unique_ptr<QObject> xTerminateRequestsF(std::function<void()> OnRequest, QString& sWhyNot)
{
    auto x = std::make_unique<TConsoleRequests>(std::move(OnRequest));
    xTheRequests = x.get();
    if (!::SetConsoleCtrlHandler(TConsoleRequests::HandlerF, TRUE)) {
        xTheRequests = nullptr;
        sWhyNot = u"SetConsoleCtrlHandler failed with error %1"_s.arg(::GetLastError());
        return nullptr;
    }
    return x;
}
