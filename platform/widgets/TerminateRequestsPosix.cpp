// SIGTERM and SIGINT reach the event loop through a socket pair: the signal handler only writes
// one byte, the event loop reads it.

#include "platform/widgets/TerminateRequests.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int ciTerminateSignals[2] = {SIGTERM, SIGINT};

// The write end is used by the signal handler, the read end by the event loop. File
// descriptors, not Qt objects: only write() is async-signal-safe.
int aiSignalFds[2] = {-1, -1};

extern "C" void TerminateSignalHandler(int iSignal)
{
    const int iSavedErrno = errno;
    const char c = static_cast<char>(iSignal);
    // A full socket buffer means a request is pending already; nothing is lost.
    [[maybe_unused]] const ssize_t n = ::write(aiSignalFds[0], &c, 1);
    errno = iSavedErrno;
}

class TSignalRequests final : public QObject
{
public:
    explicit TSignalRequests(std::function<void()> OnRequest) : OnRequest_(std::move(OnRequest))
    {
        for (const int iFd : aiSignalFds)
            ::fcntl(iFd, F_SETFL, ::fcntl(iFd, F_GETFL) | O_NONBLOCK);
        xNotifier_ = new QSocketNotifier(aiSignalFds[1], QSocketNotifier::Read, this);
        connect(xNotifier_, &QSocketNotifier::activated, this, &TSignalRequests::ReadyP);
        for (int i = 0; i < 2; ++i) {
            struct sigaction xAction = {};
            xAction.sa_handler = TerminateSignalHandler;
            sigemptyset(&xAction.sa_mask);
            xAction.sa_flags = SA_RESTART;
            ::sigaction(ciTerminateSignals[i], &xAction, &axOldActions_[i]);
        }
    }

    ~TSignalRequests() override
    {
        for (int i = 0; i < 2; ++i)
            ::sigaction(ciTerminateSignals[i], &axOldActions_[i], nullptr);
        delete xNotifier_;
        ::close(aiSignalFds[0]);
        ::close(aiSignalFds[1]);
        aiSignalFds[0] = aiSignalFds[1] = -1;
    }

private:
    void ReadyP()
    {
        char ac[64];
        bool fAny = false;
        while (::read(aiSignalFds[1], ac, sizeof ac) > 0)
            fAny = true;
        if (fAny && OnRequest_)
            OnRequest_();
    }

    std::function<void()> OnRequest_;
    QSocketNotifier* xNotifier_ = nullptr;
    struct sigaction axOldActions_[2];
};

} // namespace

std::unique_ptr<QObject> xTerminateRequestsF(std::function<void()> OnRequest, QString& sWhyNot)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aiSignalFds) != 0) {
        sWhyNot = u"socketpair failed: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<TSignalRequests>(std::move(OnRequest));
}
