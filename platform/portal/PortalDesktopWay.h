#pragma once
// The desktop way of GNOME and KDE Plasma on Wayland, where a client may not inject keys itself:
// typing through the desktop portal's remote desktop (TPortalTypingInjector), after the user
// approved it in the desktop's dialog. Global keys are not visible to a Wayland client, so this
// way has no key source; its hotkey source is the GlobalShortcuts portal on the same bus, and
// `tessaro --request-reading` requests a reading everywhere.
//
// The session is asked for from the event loop, right after the program has taken the way: it
// can set OnStateChanged and hand in the restore token of its settings before the first line.
// Its states go to OnStateChanged (waiting for approval, ready, refused, lost, re-established).

#include "platform/DesktopWay.h"
#include "platform/portal/PortalTypingInjector.h"

#include <QDBusConnection>
#include <functional>
#include <memory>

class TPortalDesktopWay final : public TDesktopWay
{
public:
    TPortalDesktopWay(const QDBusConnection& xBus, TPortalTypingInjector::TReadKeyboard fReadKeyboard,
                      const TOneShotTimerFactory& NewTimerF);
    ~TPortalDesktopWay() override;

    // A way for the session, or nullptr with the reason: no Wayland session, no portal frontend
    // on xBus with the remote desktop and a keyboard, or the keyboard cannot be watched
    // (fMakeKeyboard raises; it is called only when the rest is there). The typing's timers come
    // from NewTimerF.
    static std::unique_ptr<TDesktopWay>
    xOfferF(const TSessionInfo& xSession, QString& sWhyNot, const QDBusConnection& xBus,
            const std::function<TPortalTypingInjector::TReadKeyboard()>& fMakeKeyboard,
            const TOneShotTimerFactory& NewTimerF);

    QString sNameF() const override;
    std::shared_ptr<TKeyInjector> xInjectorF() override;
    std::unique_ptr<QObject> xKeySourceF(TKeyProc KeyProc, QString& sWhyNot) override;
    std::unique_ptr<THotkeySource> xHotkeySourceF(const QString& sId, const QString& sDescription) override;

    // The user's action after a refusal or a lost session: asks for a session again.
    bool fAsksApprovalF() const override { return true; }
    void AskAgainP() override;

    // The restore token kept from an earlier run (interface version 2 and later); set it before
    // the event loop runs. OnRestoreToken hands out a new one to keep.
    void SetRestoreTokenP(const QString& sToken) override;

    TPortalTypingInjector& InjectorF() { return *xInjector_; }

private:
    QDBusConnection xBus_;
    std::shared_ptr<TPortalTypingInjector> xInjector_;
};
