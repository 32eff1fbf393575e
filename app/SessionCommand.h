#pragma once
// Tessaro on the user's session bus: one Tessaro per desktop session, and a reading requested
// from outside the program (`tessaro --request-reading`: a script, a foot switch, a key binding
// of the desktop; on Wayland the program hears no keys of other windows).
//
// The running program owns the name com.velmora.Tessaro and serves the object
// /com/velmora/Tessaro with the interface com.velmora.Tessaro and two methods, neither with an
// argument, so that nothing a caller sends can be typed or run:
//   RequestReading  a reading requested as the hotkey requests it; a D-Bus error with the
//                   German reason when the program cannot (com.velmora.Tessaro.Error.*)
//   Show            the window shown, raised and activated (a second start asks for it)
// The session bus is the user's own: every client on it may call them.

#include "platform/SysUtils.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

inline constexpr char16_t sSessionServiceName[] = u"com.velmora.Tessaro";
inline constexpr char16_t sSessionObjectPath[] = u"/com/velmora/Tessaro";
inline constexpr char16_t sSessionInterface[] = u"com.velmora.Tessaro";

// Exit codes of the command line.
enum TSessionExit : int
{
    iExitOk = 0,
    iExitNotRunning = 1,   // no Tessaro in this session (or no session bus)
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

// The D-Bus error name of a refusal.
QString sRefusalErrorNameF(ERequestRefused::TReason eReason);

// The program's object on the session bus (see the top of this file).
class TSessionService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Tessaro")

public:
    enum class TClaim
    {
        Owned,     // this program owns the name and serves the object
        OtherRuns, // another Tessaro of this session owns it
        NoBus,     // no session bus: nothing guards against a second start
    };

    explicit TSessionService(const QDBusConnection& xBus, QObject* xParent = nullptr);
    ~TSessionService() override;

    // Serves the object, then claims the name (without waiting in a queue for it).
    TClaim eClaimF();
    // Why the claim found no bus (German), after NoBus.
    QString sNoBusWhyF() const { return sNoBusWhy_; }
    const QDBusConnection& BusF() const { return xBus_; }

    // What the window does for the methods. OnRequestReading raises ERequestRefused (or
    // another Exception) when it cannot; while it is unset the program is still starting.
    std::function<void()> OnRequestReading;
    std::function<void()> OnShow;

public Q_SLOTS:
    Q_SCRIPTABLE void RequestReading();
    Q_SCRIPTABLE void Show();

private:
    QDBusConnection xBus_;
    bool fServed_ = false;
    bool fOwned_ = false;
    QString sNoBusWhy_;
};

// `tessaro --request-reading`: asks the Tessaro of this session on xBus for a reading. Returns
// the exit code and, unless it is iExitOk, the German reason in sMessage.
int iRequestReadingF(const QDBusConnection& xBus, QString& sMessage);

// A second start: asks the Tessaro that owns the name to show its window. False, with the
// German reason in sWhy, when it did not answer.
bool fShowRunningF(const QDBusConnection& xBus, QString& sWhy);

// The command line before any window: --help, --version and --request-reading end the program
// here (the returned exit code; no display is needed), anything else starts it (nothing; the
// options of Qt's own are left to the application object).
std::optional<int> iCommandLineF(int argc, char** argv);

// One Tessaro per session, right after the application object is made and before the hook
// library is loaded or the broker connected: when another Tessaro runs in this session, asks
// it to show its window, says so on standard error and returns the exit code. Nothing when
// this program goes on (it then owns the name, or there is no session bus: xService's
// sNoBusWhyF says so, and it is written to standard error).
std::optional<int> iSecondStartF(TSessionService& xService);
