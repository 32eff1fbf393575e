#pragma once
// The program's application object. It adds what a tray program needs to QApplication:
//
// - Exceptions that leave an event handler are caught in notify() and handed to the exception
//   handler (the tray window's), and the event loop goes on: an error never ends the program.
//   EAbort is the silent exception that ends an action without a message; notify() drops it.
// - An orderly end on SIGTERM, SIGINT and the end of the desktop session: the request is
//   announced with TerminateRequested (the main window runs its "Beenden" road: settings
//   written, hooks removed, then TerminateP) and the event loop ends with exit code 0. The system's requests reach
//   the event loop as TerminateRequests.h says (on Windows the console's Ctrl+C and close), so no Qt code runs in a
//   signal handler.
// - The program ends only on purpose (TerminateP), never because its last visible window was
//   closed: a tray program has no visible window most of the time.
//
// Only one TApplication may exist at a time.

#include "platform/SysUtils.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

// The silent exception: it ends the running action (a cancelled dialog) and is shown nowhere.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

class TApplication : public QApplication
{
    Q_OBJECT

public:
    // How an exception that reached the event loop is reported. xSender is the object whose
    // event handler raised it.
    using TExceptionHandlerP = std::function<void(QObject* xSender, const std::exception& E)>;

    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The running application object, or nullptr when the process has none of this class.
    static TApplication* xAppF();

    // The text of an exception as it is shown and logged: the message of the program's own
    // exceptions, what() of any other.
    static QString sExceptionMessageF(const std::exception& E);

    // Installs the report of exceptions that reach the event loop (the main window's), owned
    // by xOwner: once xOwner is gone the handler is no longer called. Without a handler, and
    // when the handler itself raises, the message goes to standard error.
    void SetExceptionHandlerP(QObject* xOwner, const TExceptionHandlerP& Handler);
    // Removes the handler when xOwner installed it.
    void ClearExceptionHandlerP(const QObject* xOwner);

    // Ends the event loop with exit code 0 once control is back in the loop (safe inside event
    // handlers and before the loop has started).
    void TerminateP();
    bool fTerminatingF() const { return fTerminating_; }

    // Makes the application the owner of xObj (a window or dialog without parent that lives
    // for the rest of the run): it is deleted when the application object ends, before the
    // widget system goes, newest first.
    void OwnP(QObject* xObj);

    // Hands an exception to the handler as notify() does (also for callers that catch
    // exceptions at their own boundary and want the program's report).
    void HandleExceptionP(QObject* xSender, const std::exception& E);

    bool notify(QObject* xReceiver, QEvent* xEvent) override;

Q_SIGNALS:
    // SIGTERM, SIGINT or the end of the desktop session asks the program to end. A receiver
    // (the main window) runs its end and calls TerminateP. While nothing is connected, the
    // program ends at once.
    void TerminateRequested();

private:
    void TerminateRequestP();

    QList<QPointer<QObject>> Owned_;
    TExceptionHandlerP OnException_;
    QPointer<QObject> xExceptionOwner_;
    std::unique_ptr<QObject> xTerminateRequests_;
    bool fTerminating_ = false;
};
