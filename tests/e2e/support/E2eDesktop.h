#pragma once
// The desktop of the end-to-end tests and the latency benchmarks: an X server (the caller runs
// under tests/support/with-xvfb.sh) with a German keyboard, trayer as the notification area,
// a mosquitto broker, the gateway simulator, the receiver window that records what it is
// typed, and the built program with a settings folder of its own. Under a Wayland compositor
// (tests/support/with-sway.sh) the same parts serve, without the X helpers (keyboard layout,
// tray, xdotool), with the environment of the program and the receiver set by the caller.

#include "tests/integration/mqtt/BrokerProcess.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TE2eDesktop
{
public:
    // sProgram: the built tessaro; sReceiver: the built tessaro-receiver.
    TE2eDesktop(const QString& sProgram, const QString& sReceiver);
    ~TE2eDesktop();
    TE2eDesktop(const TE2eDesktop&) = delete;
    TE2eDesktop& operator=(const TE2eDesktop&) = delete;

    static constexpr char16_t sMac[] = u"AB:CD:EF:01:02:03";

    // Keyboard layout of the X server (setxkbmap).
    bool fKeyboardLayoutF(const QString& sLayout);
    // trayer on the X server; true once it owns the system tray selection.
    bool fStartTrayF();
    bool fTrayOwnedF() const;
    // Before fStartBrokerF: the broker admits only sUser with sPassword; the desktop's own
    // clients (mosquitto_pub) log in with them.
    void RequireLoginP(const QString& sUser, const QString& sPassword);
    bool fStartBrokerF();
    // Stops and starts the broker on the same port.
    bool fRestartBrokerF();
    TBrokerProcess& BrokerF() { return xBroker_; }
    quint16 wPortF() const { return xBroker_.wPortF(); }

    // The gateway simulator for sMac on the broker; Args are added (--value, --every, ...).
    bool fStartSimF(const QStringList& Args = {});
    QString sSimOutputF();

    // The program's settings before its start: keys of the section "Main" (server, port and
    // MAC are preset for the broker unless given), "Minimize" of "General".
    void WriteIniP(const QMap<QString, QString>& Main, bool fMinimize = true);
    QString sIniPathF() const;
    QString sIniTextF() const;
    // Value of a key in the INI text (section and key compared without regard to case).
    QString sIniValueF(const QString& sSection, const QString& sKey) const;

    // Starts the program (LANG German unless sLang says otherwise) and waits until the broker
    // reports its subscription of sTopicFilter (the value topic of sMac unless given).
    bool fStartProgramF(const QString& sTopicFilter = QString(), const QString& sLang = QString());
    // Starts the program as above without waiting for the broker (which may refuse it).
    bool fLaunchProgramF(const QString& sLang = QString());
    QProcess& ProgramF() { return xProgram_; }
    // SIGTERM and the wait for the end; true when the program ended by itself with code 0.
    bool fTerminateProgramF(int iTimeoutMs = 10000);
    QString sProgramOutputF();
    // How many times the broker saw a client (any) subscribe sTopicFilter so far.
    int iSubscriptionsF(const QString& sTopicFilter);

    // The receiver window, activated and focused.
    bool fStartReceiverF();
    // Another receiver program for the next fStartReceiverF (same reports, see tools/receiver).
    void SetReceiverP(const QString& sReceiver) { sReceiver_ = sReceiver; }
    // Everything typed into the receiver so far.
    QString sReceivedF();
    bool fWaitReceivedF(const QString& sExpected, int iTimeoutMs = 10000);
    void ClearReceivedP();
    // Runs with the text of every key press the receiver reports, when its line is read, and
    // the steady clock (std::chrono::steady_clock, in ns) of the moment the receiver got it.
    std::function<void(const QString& sText, qint64 iArrivedNs)> OnReceived;

    // mosquitto_pub of a message.
    bool fPublishF(const QString& sTopic, const QString& sPayload, bool fRetain = false);
    // Closes a run: sPayload published on the value topic, then waited for until the receiver's
    // text ends with its typed form sTyped, so that whatever the run typed came before it.
    bool fCloseRunF(const QString& sPayload, const QString& sTyped);
    QString sValueTopicF(const QString& sMacText = QString::fromUtf16(sMac)) const;
    QString sRequestTopicF() const;

    // Runs xdotool with Args.
    bool fXdotoolF(const QStringList& Args);

    QString sConfigHomeF() const { return xConfigHome_.path(); }

    // Environment of the next program and receiver starts beyond their defaults, set last: a
    // null value removes the variable (QT_QPA_PLATFORM, the session bus).
    QMap<QString, QString> ProgramEnv;
    QMap<QString, QString> ReceiverEnv;

private:
    void ReadReceiverP();

    QString sProgram_;
    QString sReceiver_;
    TBrokerProcess xBroker_;
    QTemporaryDir xConfigHome_;
    QProcess xTray_;
    QProcess xSim_;
    QProcess xProgram_;
    QProcess xReceiver_;
    QString sSimOutput_;
    QString sProgramOutput_;
    QByteArray sReceiverBuffer_;
    QString sReceived_;
    QStringList LoginArgs_;
};
