#include "platform/widgets/Application.h"

#include "platform/widgets/TerminateRequests.h"

#include <QEvent>
#include <QMetaMethod>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

TApplication* xTheApp = nullptr;

void StdErrLineP(const QString& sText)
{
    std::fprintf(stderr, "%s\n", sText.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    xTheApp = this;
    // A tray program has no visible window most of the time; a closing message box or fly-out
    // must not end it.
    setQuitOnLastWindowClosed(false);

    QString sWhyNot;
    xTerminateRequests_ = xTerminateRequestsF([this] { TerminateRequestP(); }, sWhyNot);
    if (!xTerminateRequests_)
        StdErrLineP(u"No orderly end on signals: "_s + sWhyNot);
}

TApplication::~TApplication()
{
    while (!Owned_.isEmpty())
        delete Owned_.takeLast().data();
    xTerminateRequests_.reset();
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

void TApplication::TerminateRequestP()
{
    if (fTerminating_)
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&TApplication::TerminateRequested)))
        Q_EMIT TerminateRequested();
    else
        TerminateP();
}
