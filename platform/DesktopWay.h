#pragma once
// The seam between the program and one kind of desktop session: how it types into the focused
// window of another program, how it hears the keys of the whole desktop (the hotkey), and how it
// tells its own typed keys from the user's. One way per kind of session (X11 with XTest and
// XInput2; a Wayland compositor's virtual keyboard; the desktop portal's remote desktop), each a
// backend in its own folder of platform/ that registers itself here. The program chooses one at
// start-up (app/DesktopChoice): the libraries below it never do.
//
// Contract of a way:
// - xInjectorF hands out the typing backend, the same one for the way's life. While the way
//   cannot type (approval pending or refused, connection lost) its SendEventsP raises Exception
//   with the reason in the user's words: nothing is queued to be typed later.
// - xKeySourceF starts a source of the desktop's key presses and releases that are not the
//   program's own typing; it lives as long as the object it returns. A way without one returns
//   nullptr and says why in sWhyNot.
// - xHotkeySourceF hands out the source of the hotkey that fits the desktop (HotkeySource.h):
//   the program's keyboard hook on the way's key source where it hears the keys of every window,
//   the desktop's GlobalShortcuts portal in a Wayland session. A new source for every call; it
//   must not outlive the way.
// - The way reports what changes about it later (ready, lost, re-established) through
//   OnStateChanged with a line for the protocol log and the status line.

#include "platform/HotkeySource.h"
#include "platform/KeyInjector.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The kind of session the program runs in, from its environment. Tessaro itself may run on
// XWayland inside a Wayland session, so Qt's platform name alone does not tell it.
struct TSessionInfo
{
    bool fWayland = false;   // WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland
    bool fX11 = false;       // DISPLAY set (an X server or XWayland)
    QString sCurrentDesktop; // XDG_CURRENT_DESKTOP ("GNOME", "KDE", "sway"), may be empty
};

// The session of the process environment.
TSessionInfo xSessionInfoF();

class TDesktopWay
{
public:
    // iKeyProc's arguments: the generic virtual-key code and the keystroke flags of hook/
    // (KeystrokeFlags in hook/TessaroHook.h).
    using TKeyProc = std::function<void(std::uint16_t wVk, std::uint32_t iFlags)>;

    virtual ~TDesktopWay() = default;

    // How the protocol log names the way ("X11 (XTest)", "Wayland virtual-keyboard").
    virtual QString sNameF() const = 0;

    // The typing backend of this way; the same object for the way's life.
    virtual std::shared_ptr<TKeyInjector> xInjectorF() = 0;

    // A source of the desktop's keys, or nullptr with the reason in sWhyNot.
    virtual std::unique_ptr<QObject> xKeySourceF(TKeyProc KeyProc, QString& sWhyNot) = 0;
    // Whether the program loads the keyboard-hook library for this way (platform/hook/): false
    // for a way whose keys no hook of ours hears yet, so that no library is looked for in vain.
    virtual bool fUsesKeyboardHookF() const { return true; }

    // The source of the hotkey on this desktop. sId names what the hotkey does, the same in every
    // start; sDescription says it to the user where the desktop lists the program's shortcuts.
    virtual std::unique_ptr<THotkeySource> xHotkeySourceF(const QString& sId, const QString& sDescription) = 0;

    // The window that has the keyboard focus now, as the desktop's handle of it (0: unknown, and
    // where the desktop does not tell one program another's window, as on Wayland), named later
    // by sTargetWindowNameF: right after a reading's keys the program asks only for the handle,
    // one question to the display server instead of the several its name takes.
    virtual std::uint64_t iTargetWindowF() { return 0; }
    // "title (class)" of the window iTargetWindowF gave, as the audit file names the target of a
    // reading; empty where unknown or when the window has gone meanwhile.
    virtual QString sTargetWindowNameF(std::uint64_t iWindow)
    {
        static_cast<void>(iWindow);
        return {};
    }
    // Both at once.
    QString sTargetWindowF() { return sTargetWindowNameF(iTargetWindowF()); }

    // True when the window in front belongs to the program itself (any of its windows, a dialog
    // as well as the main window), where the desktop tells it; false where it does not.
    virtual bool fOwnWindowInFrontF() { return false; }

    // Later changes of the way (ready, refused, lost, back), one line for log and status.
    std::function<void(const QString& sLine)> OnStateChanged;

    // Ways that type only after the user approved it in the desktop's dialog ask again only when
    // the user acts (AskAgainP, after a refusal or a lost session), never by themselves.
    virtual bool fAsksApprovalF() const { return false; }
    virtual void AskAgainP() {}

    // An approval the desktop lets the program keep across starts: handed in from the settings
    // before the event loop runs; OnRestoreToken hands out a new one to keep there. It grants
    // typing without asking, so it is never logged or shown.
    virtual void SetRestoreTokenP(const QString& sToken) { static_cast<void>(sToken); }
    std::function<void(const QString& sToken)> OnRestoreToken;

protected:
    void StateChangedP(const QString& sLine) const
    {
        if (OnStateChanged)
            OnStateChanged(sLine);
    }
};

// The way fMake builds, for a Wayland session only: nullptr with the reason in sWhyNot when the
// session is none, fMake raises Exception or gives nullptr (having set sWhyNot itself). For the
// offers of the Wayland backends.
std::unique_ptr<TDesktopWay> xWaylandWayF(const TSessionInfo& xSession, QString& sWhyNot,
                                          const std::function<std::unique_ptr<TDesktopWay>()>& fMake);

// Where the hotkey comes from on Wayland, where a way hears no keys of other windows: the end of
// the reason its xKeySourceF gives.
QString sWaylandHotkeyHintF();

// A backend that can offer a way. Backends register themselves (platform/<backend>/*Register.cpp
// with TDesktopBackendRegistration); the program asks them in the order of iPreference, highest
// first, and takes the first that offers a way for the session.
struct TDesktopBackend
{
    QString sName;       // short name for the log and for TESSARO_DESKTOP ("x11", "wlroots", "portal")
    int iPreference = 0; // higher is asked first
    // A way for this session, or nullptr with the reason in sWhyNot (the program logs it).
    std::function<std::unique_ptr<TDesktopWay>(const TSessionInfo& xSession, QString& sWhyNot)> xCreateF;
};

// The registered backends, in the order of registration.
const std::vector<TDesktopBackend>& DesktopBackendsF();

// Registers a backend while static objects are constructed: one object of this class per backend.
struct TDesktopBackendRegistration
{
    explicit TDesktopBackendRegistration(TDesktopBackend xBackend);
};
