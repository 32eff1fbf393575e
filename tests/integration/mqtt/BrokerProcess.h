#pragma once
// A broker of the integration tests: mosquitto with a generated configuration, or aedes under
// node, on a loopback port chosen at the first start and kept across restarts.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

enum class TBrokerKind
{
    Mosquitto,
    Aedes
};

class TBrokerProcess
{
public:
    explicit TBrokerProcess(TBrokerKind eKind);
    ~TBrokerProcess();
    TBrokerProcess(const TBrokerProcess&) = delete;
    TBrokerProcess& operator=(const TBrokerProcess&) = delete;

    // mosquitto only: anonymous clients are refused, sUser must log in with sPassword.
    void RequireLoginP(const QString& sUser, const QString& sPassword);
    // Starts the broker and waits until it accepts connections; fails the test otherwise.
    bool fStartF();
    void StopP();

    quint16 wPortF() const { return wPort_; }
    QString sNameF() const;
    // Everything the broker printed so far.
    QString sOutputF();

private:
    TBrokerKind eKind_;
    quint16 wPort_ = 0;
    QTemporaryDir xDir_;
    QString sPasswordFile_;
    QProcess xProc_;
    QString sOutput_;
};

// A program found on PATH or in the system folders (mosquitto lives in /usr/sbin).
QString sProgramPathF(const QString& sName);
// The built tessaro-gateway-sim.
QString sGatewaySimPathF();
