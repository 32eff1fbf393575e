#pragma once
// A session bus of the test's own, so that no test ever reaches the user's real Tessaro, portal
// or secret store: a dbus-daemon that starts nothing by activation (no service folders), and on
// it, when asked, the real xdg-desktop-portal frontend routed to the test backend of the
// GlobalShortcuts portal (tests/support/portal/global_shortcuts_backend.py) through a .portal
// file for the desktop "tessarotest".

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TPrivateSessionBus
{
public:
    TPrivateSessionBus();
    ~TPrivateSessionBus();
    TPrivateSessionBus(const TPrivateSessionBus&) = delete;
    TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

    // Starts the daemon; fails the test and returns false when it does not come up.
    bool fStartF();
    QString sAddressF() const { return sAddress_; }
    // The environment of a program on this bus (the process environment with the address).
    QProcessEnvironment EnvF() const;
    // A connection of the test itself to the bus.
    QDBusConnection BusF();
    // Waits until sName is owned on xBus; false when xOwner, the process that is to take it,
    // ended first or iTimeoutMs passed.
    static bool fWaitForNameF(QDBusConnection xBus, const QString& sName, const QProcess& xOwner, int iTimeoutMs);

    // The test backend (BackendArgs: --grant, --bind-response) and the real portal frontend.
    // fWithShortcuts false: the .portal file offers no GlobalShortcuts, so the frontend does not
    // export that interface. Waits until the frontend owns its name.
    bool fStartPortalF(const QStringList& BackendArgs = {}, bool fWithShortcuts = true);
    void StopPortalP();
    // The environment under which the frontend routes to the backend.
    static constexpr char16_t sDesktop[] = u"tessarotest";

    // The backend's control interface (see the top of global_shortcuts_backend.py).
    QString sBackendCallsF();
    bool fActivateF(const QString& sShortcutId);
    bool fChangeTriggerF(const QString& sShortcutId, const QString& sTrigger);
    // The backend's and the frontend's output so far (for failure messages).
    QString sPortalOutputF();

private:
    QTemporaryDir xDir_;
    QProcess xDaemon_;
    QProcess xBackend_;
    QProcess xFrontend_;
    QString sAddress_;
    QString sConnectionName_;
    QString sPortalOutput_;
};
