#pragma once
// gnome-keyring's Secret Service for the end-to-end tests: a login keyring with a known
// password, unlocked, in a temporary home of its own (the user's keyrings stay untouched),
// serving a session bus the test names. The program under test finds its MQTT password there as
// on a desktop.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TE2eKeyring
{
public:
    TE2eKeyring() = default;
    ~TE2eKeyring();
    TE2eKeyring(const TE2eKeyring&) = delete;
    TE2eKeyring& operator=(const TE2eKeyring&) = delete;

    // Starts the daemon on the bus at sBusAddress; true once it owns the Secret Service's name
    // there (else the test fails).
    bool fStartF(const QString& sBusAddress);
    // What the daemon printed so far (for failure messages).
    QString sOutputF();

private:
    QTemporaryDir xHome_;
    QProcess xDaemon_;
    QString sOutput_;
};
