#pragma once
// Typing through the desktop portal's remote desktop (GNOME and KDE Plasma on Wayland): the
// typing backend of the portal way. Readings are planned on the compositor's keymap (handed in
// as a function, so that this unit needs no Wayland code) and sent as the planned evdev keys,
// modifier keys included: the compositor then produces exactly the planned characters, which
// keysyms do not (mutter drops keysyms that are not on the current layout and sends third-level
// symbols without their modifier).
//
// One portal session lives as long as the program. Until it is approved and ready, and after it
// was refused or lost, every reading is refused whole with the reason (SendEventsP raises):
// nothing is queued to be typed later, when the user may be in another window.
//
// - Start: the session is asked for; the desktop shows its approval dialog.
// - Ready: a harmless key (Shift pressed and released) goes first, and readings are taken only
//   once the portal has taken it and the compositor's keyboard can be read. A compositor without
//   a keyboard of its own (mutter headless) announces the session's keyboard to its clients only
//   with that first event, and a client gets keys only after it has asked for the keyboard in
//   turn: the first key of a new session was lost ("12.34,5" arrived as "2.34,5").
// - Refused: the user said no, or the portal gave no session. Asked again only when the user
//   acts (RetryP), never by itself.
// - Lost: the session closed, the portal or its backend left the bus, or a key was not taken.
//   The session is asked for again once by itself; when that is refused or fails too, only the
//   user's RetryP asks again.
//
// Whatever the injector does later by itself comes from the portal (a session asked for or
// open) or from one of its timers, which all come from the factory handed in: while neither is
// under way (fActsLaterF false), nothing happens until the user acts.

#include "platform/KeyInjector.h"
#include "platform/OneShotTimer.h"
#include "platform/portal/PortalRemoteDesktop.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TPortalTypingInjector final : public QObject, public TKeyInjector
{
public:
    enum class TState
    {
        Waiting, // a session is asked for: approval pending, or the first key not yet safe
        Ready,
        Refused, // the user or the portal gave no session: RetryP asks again
        Lost,    // a started session ended; asked again by itself once, else by RetryP
    };

    // The compositor's keyboard; raises Exception while it cannot be read (a seat without a
    // keyboard yet).
    using TReadKeyboard = std::function<TKeyboardView()>;

    // Asks for nothing yet: StartP does. Its timers come from NewTimerF. iKeyboardWaitMs is how
    // long a started session may take until the compositor's keyboard can be read.
    TPortalTypingInjector(const QDBusConnection& xBus, TReadKeyboard fReadKeyboard,
                          const TOneShotTimerFactory& NewTimerF, int iKeyboardWaitMs = 20000,
                          QObject* xParent = nullptr);
    ~TPortalTypingInjector() override;

    // The compositor's keyboard; while no session is ready and the keyboard cannot be read,
    // the exception says why readings are refused.
    TKeyboardView ReadKeyboardF() override;
    // Sends the events when the session is ready; else raises Exception with the reason and sends
    // nothing.
    void SendEventsP(const TKeyEventList& Events) override;

    // Asks for the session (the first time, at the program's start).
    void StartP();
    // The user's action after a refusal or a loss: asks again. Nothing happens while a session
    // is ready or being asked for.
    void RetryP();

    TState eStateF() const { return eState_; }
    // Something of the injector's own is under way: the portal has a session or is asking for
    // one, or one of its timers runs. When false, it does nothing more by itself, however long
    // one waits.
    bool fActsLaterF() const;
    // The last state line (German, for the protocol log and the status line).
    const QString& sStateLineF() const { return sStateLine_; }
    // Called with every new state and its line.
    std::function<void(TState eState, const QString& sLine)> OnStateChanged;

    // The portal session (restore token, version).
    TPortalRemoteDesktop& PortalF() { return xPortal_; }

    // What goes first in every new session, before any reading: Shift pressed and released,
    // which types nothing anywhere.
    static TKeyEventList WarmUpEventsF();

private:
    void StartedP();
    void WarmUpCheckP();
    void EndedP(TPortalRemoteDesktop::TEnd eEnd, const QString& sReason);
    void SetStateP(TState eState, const QString& sLine);

    TPortalRemoteDesktop xPortal_;
    TReadKeyboard fReadKeyboard_;
    int iKeyboardWaitMs_;
    // Checks, while a started session warms up, whether the first reading is safe yet. A further
    // timer of the injector's own belongs in fActsLaterF as well.
    std::unique_ptr<TOneShotTimer> tmWarmUp_;
    int iWarmUpElapsedMs_ = 0;
    QString sKeyboardError_;
    TState eState_ = TState::Waiting;
    QString sStateLine_;
    // Why readings are refused now, for the exception text.
    QString sRefusal_;
    // One start by itself after a loss; set again when a session becomes ready.
    bool fMayRestart_ = false;
    // A session was ready before: the next ready one is a re-established one.
    bool fWasReady_ = false;
};
