#pragma once
// The desktop portal's remote desktop (org.freedesktop.portal.RemoteDesktop) as this program
// uses it on GNOME and KDE Plasma, where a client cannot inject keys itself: one session with
// the keyboard only, approved by the user in the desktop's own dialog, and key events handed in
// as evdev key codes. It speaks to the portal frontend on the session bus with QtDBus and never
// blocks: the approval dialog may stay open for minutes, and the caller does not wait for its
// key events. They go out one after the other, each when the frontend has answered the one
// before: xdg-desktop-portal handles its method calls in a pool of threads, so calls sent
// without waiting reach the compositor in any order ("12.34,5" arrived as "12.,534"); it passes
// a call on to its backend before it answers, so the answers keep the order. An error in an
// answer ends the session.
//
// A session is asked for in three steps, each a request of the portal answered later
// (TPortalRequest): CreateSession, SelectDevices (keyboard only; from interface version 2 on
// with persist_mode 2 and the restore token of the last session, so that the user approves
// once and not at every start), Start. A session ends with its Closed signal, with the frontend
// leaving the bus, or with the backend that serves the frontend leaving it: the frontend of
// Debian 12 (1.16) does not notice the last, and key events sent to it then vanish without an
// error, so the backends are watched here as well.

#include "platform/KeyInjector.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QDBusServiceWatcher;
class TPortalRequest;

class TPortalRemoteDesktop final : public QObject
{
    Q_OBJECT

public:
    // How a start ended, or why a started session ended.
    enum class TEnd
    {
        Refused,  // the user said no in the approval dialog
        Failed,   // the portal could not give a session (error, dialog ended otherwise)
        Closed,   // the desktop closed the session, or a key event was not taken
        Vanished, // the portal frontend or its backend left the bus
    };

    static constexpr const char* sPortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* sPortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* sRemoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";
    // Device types of SelectDevices and of Start's results.
    static constexpr std::uint32_t iDeviceKeyboard = 1;
    // persist_mode: the permission lasts until the user revokes it.
    static constexpr std::uint32_t iPersistUntilRevoked = 2;

    explicit TPortalRemoteDesktop(const QDBusConnection& xBus, QObject* xParent = nullptr);
    ~TPortalRemoteDesktop() override;
    TPortalRemoteDesktop(const TPortalRemoteDesktop&) = delete;
    TPortalRemoteDesktop& operator=(const TPortalRemoteDesktop&) = delete;

    // The token handed in at the next start where the portal has interface version 2 or more.
    void SetRestoreTokenP(const QString& sToken) { sRestoreToken_ = sToken; }
    const QString& sRestoreTokenF() const { return sRestoreToken_; }

    // A started session brought a restore token (the program keeps it in its settings).
    std::function<void(const QString& sToken)> OnRestoreToken;
    // The session is started; key events may be sent.
    std::function<void()> OnStarted;
    // The start ended without a session, or the started session ended; sReason in German for
    // the protocol log, saying also when key events of a reading were left unsent. Not called
    // for CloseP.
    std::function<void(TEnd eEnd, const QString& sReason)> OnEnded;

    // Asks for a new session; one that exists or is being asked for is closed first.
    void StartP();
    // Closes the session or abandons the start, without a report.
    void CloseP();

    bool fStartedF() const { return eStep_ == TStep::Started; }
    // No session and none being asked for: nothing of the portal's will come.
    bool fIdleF() const { return eStep_ == TStep::Idle; }
    // The interface version read at the last start; 0 before it was read.
    std::uint32_t iVersionF() const { return iVersion_; }
    // The session's object path; empty before CreateSession answered.
    const QString& sSessionPathF() const { return sSessionPath_; }
    // Key events handed in whose answers have not come yet (sent or still to be sent).
    int iPendingKeyCallsF() const { return static_cast<int>(Keys_.size()); }

    // Sends the events in order as NotifyKeyboardKeycode calls, each after the answer to the one
    // before, and returns at once; an error in an answer ends the session (OnEnded with Closed)
    // and drops the events not sent yet. Raises Exception when no session is started or the bus
    // connection is gone; then nothing is sent.
    void NotifyKeysP(const TKeyEventList& Events);

    // The options of SelectDevices for interface version iVersion (keyboard only; persistence
    // and the restore token where the version has them), without the handle_token.
    static QVariantMap SelectDevicesOptionsF(std::uint32_t iVersion, const QString& sRestoreToken);

    // Asks the portal frontend on xBus, and waits at most iTimeoutMs, whether it offers the
    // remote desktop: true, or false with the reason in German in sWhyNot. The bus starts the
    // frontend where it is not running yet, as for every portal call.
    static bool fAvailableF(const QDBusConnection& xBus, QString& sWhyNot, int iTimeoutMs = 10000);

private Q_SLOTS:
    void SessionClosedP(const QDBusMessage& xMessage);

private:
    enum class TStep
    {
        Idle,
        Version,
        CreateSession,
        SelectDevices,
        Start,
        Started
    };

    void ReadVersionP();
    void CreateSessionP();
    void SelectDevicesP();
    void StartSessionP();
    // Calls sMethod of the remote desktop as a request of the portal and goes to eStep.
    void RequestP(TStep eStep, const QString& sMethod, const QVariantList& Args, const QVariantMap& Options);
    void StepDoneP(std::uint32_t iResponse, const QVariantMap& Results);
    void WatchBackendsP();
    void SendKeyP();
    void EndP(TEnd eEnd, const QString& sReason);
    void DropSignalsP();

    QDBusConnection xBus_;
    std::unique_ptr<QDBusServiceWatcher> xFrontendWatcher_;
    std::unique_ptr<QDBusServiceWatcher> xBackendWatcher_;
    TStep eStep_ = TStep::Idle;
    // Every start counts up; answers that belong to an earlier start are dropped.
    std::uint64_t iAttempt_ = 0;
    std::uint32_t iVersion_ = 0;
    QPointer<TPortalRequest> xRequest_; // the step's request, until its answer
    QString sSessionPath_;
    QString sRestoreToken_;
    // The key events not answered yet; the first one is on its way.
    std::deque<TKeyEvent> Keys_;
};
