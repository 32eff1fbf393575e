#include "platform/widgets/Application.h"

#include <QEvent>
#include <QMetaMethod>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The write end is used by the signal handler, the read end by the event loop. File
// descriptors, not Qt objects: only write() is async-signal-safe.
int aiSignalFds[2] = {-1, -1};
struct sigaction axOldActions[2];
TApplication* xTheApp = nullptr;

extern "C" void TerminateSignalHandler(int iSignal)
{
    const int iSavedErrno = errno;
    const char c = static_cast<char>(iSignal);
    // A full socket buffer means a request is pending already; nothing is lost.
    [[maybe_unused]] const ssize_t n = ::write(aiSignalFds[0], &c, 1);
    errno = iSavedErrno;
}

void StdErrLineP(const QString& sText)
{
    std::fprintf(stderr, "%s\n", sText.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

const int TApplication::ciTerminateSignals[2] = {SIGTERM, SIGINT};

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    xTheApp = this;
    // A tray program has no visible window most of the time; a closing message box or fly-out
    // must not end it.
    setQuitOnLastWindowClosed(false);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aiSignalFds) == 0) {
        for (const int iFd : aiSignalFds)
            ::fcntl(iFd, F_SETFL, ::fcntl(iFd, F_GETFL) | O_NONBLOCK);
        xSignalNotifier_ = new QSocketNotifier(aiSignalFds[1], QSocketNotifier::Read, this);
        connect(xSignalNotifier_, &QSocketNotifier::activated, this, &TApplication::SignalReadyP);
        for (int i = 0; i < 2; ++i) {
            struct sigaction xAction = {};
            xAction.sa_handler = TerminateSignalHandler;
            sigemptyset(&xAction.sa_mask);
            xAction.sa_flags = SA_RESTART;
            ::sigaction(ciTerminateSignals[i], &xAction, &axOldActions[i]);
        }
    } else {
        StdErrLineP(u"No orderly end on signals: socketpair failed: "_s + QString::fromLocal8Bit(std::strerror(errno)));
    }
}

TApplication::~TApplication()
{
    while (!Owned_.isEmpty())
        delete Owned_.takeLast().data();
    if (xSignalNotifier_ != nullptr) {
        for (int i = 0; i < 2; ++i)
            ::sigaction(ciTerminateSignals[i], &axOldActions[i], nullptr);
        delete xSignalNotifier_;
        xSignalNotifier_ = nullptr;
        ::close(aiSignalFds[0]);
        ::close(aiSignalFds[1]);
        aiSignalFds[0] = aiSignalFds[1] = -1;
    }
    if (xTheApp == this)
        xTheApp = nullptr;
}

TApplication* TApplication::xAppF()
{
    return xTheApp;
}

QString TApplication::sExceptionMessageF(const std::exception& E)
{
    if (const auto* xOwn = dynamic_cast<const Exception*>(&E))
        return xOwn->Message();
    return QString::fromLocal8Bit(E.what());
}

void TApplication::TerminateP()
{
    if (fTerminating_)
        return;
    fTerminating_ = true;
    QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TApplication::OwnP(QObject* xObj)
{
    if (xObj != nullptr)
        Owned_.append(xObj);
}

void TApplication::SetExceptionHandlerP(QObject* xOwner, const TExceptionHandlerP& Handler)
{
    xExceptionOwner_ = xOwner;
    OnException_ = Handler;
}

void TApplication::ClearExceptionHandlerP(const QObject* xOwner)
{
    if (xExceptionOwner_.data() != xOwner && !xExceptionOwner_.isNull())
        return;
    xExceptionOwner_ = nullptr;
    OnException_ = nullptr;
}

void TApplication::HandleExceptionP(QObject* xSender, const std::exception& E)
{
    if (dynamic_cast<const EAbort*>(&E) != nullptr)
        return;
    if (!OnException_ || xExceptionOwner_.isNull()) {
        StdErrLineP(u"Unhandled exception: "_s + sExceptionMessageF(E));
        return;
    }
    try {
        // A copy: the handler may replace itself (a window that ends in its report).
        const TExceptionHandlerP Handler = OnException_;
        Handler(xSender, E);
    } catch (const std::exception& E2) {
        // The report itself failed (a full disk under the log, say): the program goes on.
        StdErrLineP(u"Unhandled exception: "_s + sExceptionMessageF(E) + u"; its report failed: "_s +
                    sExceptionMessageF(E2));
    } catch (...) {
        StdErrLineP(u"Unhandled exception: "_s + sExceptionMessageF(E) + u"; its report failed"_s);
    }
}

bool TApplication::notify(QObject* xReceiver, QEvent* xEvent)
{
    // The session manager's end and the platform's termination arrive as a Quit event that
    // would close every window; the main window refuses a plain close (it goes to the tray),
    // so the request takes the orderly road instead.
    try {
        if (xReceiver == this && xEvent->type() == QEvent::Quit && !fTerminating_) {
            TerminateRequestP();
            return true;
        }
        return QApplication::notify(xReceiver, xEvent);
    } catch (const std::exception& E) {
        HandleExceptionP(xReceiver, E);
    } catch (...) {
        HandleExceptionP(xReceiver, Exception(u"Unknown exception"_s));
    }
    return false;
}

void TApplication::SignalReadyP()
{
    char ac[64];
    bool fAny = false;
    while (::read(aiSignalFds[1], ac, sizeof ac) > 0)
        fAny = true;
    if (fAny)
        TerminateRequestP();
}

void TApplication::TerminateRequestP()
{
    if (fTerminating_)
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&TApplication::TerminateRequested)))
        Q_EMIT TerminateRequested();
    else
        TerminateP();
}
