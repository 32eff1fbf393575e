#pragma once
// The MQTT password and the passphrase of the TLS client key in the system's secret store (platform/SecretStore.h),
// never in the INI file and never in a log line. Where no secret store answers, the default password applies and the
// log says so.

#include "platform/SecretStore.h"

#include <QObject>
#include <QString>
#include <functional>

// The MQTT password: read once at start, written when it changed.
class TMqttPassword : public QObject
{
    Q_OBJECT

public:
    static constexpr char16_t sDefaultPassword[] = u"bluejays";

    // sKey tells settings folders apart: the demo's password is not the user's.
    TMqttPassword(const QString& sKey, QObject* xOwner = nullptr);

    // Reads the stored password; Apply gets it, or the default when none is stored or no
    // store answers (the latter is logged through VxLogErrorP).
    void LoadP(std::function<void(const QString& sPassword)> Apply);
    // Stores sPassword when it differs from what the store holds. Before LoadP has answered
    // nothing is written (the store may hold another password). With fWait the call returns
    // when the store has answered (end of the program). A failure is logged: the password
    // could not be stored.
    void SaveP(const QString& sPassword, bool fWait = false);

    bool fLoadedF() const { return fLoaded_; }

private:
    void WrittenP(const QString& sPassword, bool fOk, const QString& sError);

    TSecretStore xStore_;
    bool fLoaded_ = false;
    QString sStored_; // what the store holds, as far as this program knows
    QString sWriting_;
};

// The passphrase of the TLS client key: read once at start; empty while none is stored or no
// store answers (the latter is logged through VxLogErrorP). Stored under its own key beside
// the MQTT password, never in the INI file and never in a log line.
class TTlsKeyPassphrase : public QObject
{
    Q_OBJECT

public:
    // sKey tells settings folders apart, as for the MQTT password.
    TTlsKeyPassphrase(const QString& sKey, QObject* xOwner = nullptr);

    // Reads the stored passphrase; Done (if any) is called once the store has answered.
    void LoadP(std::function<void()> Done = {});
    // Stores sPassphrase when it differs from what the store holds; a failure is logged. With
    // fWait the call returns when the store has answered (end of the program).
    void SaveP(const QString& sPassphrase, bool fWait = false);

    const QString& sPassphraseF() const { return sPassphrase_; }
    bool fLoadedF() const { return fLoaded_; }
    // The key in the secret store (service "tessaro").
    const QString& sKeyF() const { return xStore_.sKeyF(); }

private:
    TSecretStore xStore_;
    bool fLoaded_ = false;
    QString sPassphrase_;
};
