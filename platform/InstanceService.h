#pragma once
// One Tessaro per user session, and a reading requested from outside the program
// (`tessaro --request-reading`: a script, a foot switch, a key binding of the desktop; on
// Wayland the program hears no keys of other windows).
//
// Contract (every system's backend, chosen in CMake, keeps it):
// - The running program claims a name of its own user (eClaimF); of two programs of the same
//   user exactly one owns it, and a name left behind by a program that died does not keep the
//   next start from claiming it. Other users can neither claim the name away nor call it.
// - While it owns the name, a caller may ask exactly two things, neither with an argument, so
//   that nothing a caller sends can be typed or run: a reading, answered by OnRequestReading
//   (AnswerRequestP: it raises ERequestRefused with the German reason when the program cannot,
//   any other Exception is a failure, and while OnRequestReading is unset the program is still
//   starting), and the window shown, raised and activated (OnShow; a second start asks for it).
//   Anything else is refused (and reported through OnLog where the backend, not the bus,
//   refuses it).
// - The caller's side, iRequestReadingF, turns every answer into an exit code (TSessionExit)
//   and the German reason; fShowRunningF is the second start's request.
// Backends: platform/dbus/ (Linux: the session bus), platform/localsocket/ (Windows: a named
// pipe of the user's own, QLocalServer; a Unix socket where it is tried on Linux).

#include "platform/SysUtils.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Exit codes of the command line.
enum TSessionExit : int
{
    iExitOk = 0,
    iExitNotRunning = 1,   // no Tessaro in this session (or nothing to reach it through)
    iExitArguments = 2,    // arguments the program does not know
    iExitRequestOff = 3,   // "Messwert über Tastaturkürzel anfordern" is off
    iExitNotConnected = 4, // the program cannot reach the gateway now (no broker, no MAC)
    iExitFailed = 5,       // any other error of the call
};

// Why the running program refused a request; the message is the German text the caller shows.
class ERequestRefused : public Exception
{
public:
    enum class TReason
    {
        Off,          // the option is off
        NotConnected, // no broker connection, or the instrument's MAC is not known yet
        NotReady,     // the program is still starting
    };
    ERequestRefused(TReason eReason, const QString& sMessage) : Exception(sMessage), eReason_(eReason) {}
    TReason eReasonF() const { return eReason_; }

private:
    TReason eReason_;
};

// The program's side of the name (see the top of this file).
class TInstanceService : public QObject
{
public:
    enum class TClaim
    {
        Owned,     // this program owns the name and answers on it
        OtherRuns, // another Tessaro of this user owns it
        NoGuard,   // the name cannot be had: nothing guards against a second start
    };

    using QObject::QObject;

    // Claims the name and answers on it from the event loop.
    virtual TClaim eClaimF() = 0;
    // Why the claim could not guard (German), after NoGuard; empty otherwise.
    virtual QString sNoGuardWhyF() const = 0;
    // A second start: asks the Tessaro that owns the name to show its window. False, with the
    // German reason in sWhy, when it did not answer.
    virtual bool fShowRunningF(QString& sWhy) = 0;

    // What the window does for the two requests.
    std::function<void()> OnRequestReading;
    std::function<void()> OnShow;
    // Where a backend reports a caller it refused (the program's log); unset: the system's
    // debug line.
    std::function<void(const QString& sLine)> OnLog;

protected:
    // A reading asked for by a caller: OnRequestReading, or the refusal of a program that is
    // still starting. Raises what OnRequestReading raises.
    void AnswerRequestP()
    {
        if (!OnRequestReading)
            throw ERequestRefused(ERequestRefused::TReason::NotReady,
                                  QStringLiteral("Tessaro startet gerade, bitte gleich noch einmal versuchen."));
        OnRequestReading();
    }
};

// The backend of this system (CMake links one, library tessaro_instance):
// the program's side for the user of this process,
std::unique_ptr<TInstanceService> xInstanceServiceF();
// and `tessaro --request-reading`: asks the running Tessaro of this user for a reading. Returns
// the exit code and, unless it is iExitOk, the German reason in sMessage.
int iRequestReadingF(QString& sMessage);
