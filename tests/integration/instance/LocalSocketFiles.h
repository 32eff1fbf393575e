#pragma once
// What the tests of the local socket need of the system: a free name, a socket left behind by
// a program that died, and who may connect. Named pipes on Windows leave nothing behind and
// carry no file; the answers say so.

#include <QProcess>
#include <QString>
#include <optional>

// A name for a server that nobody else uses, below sDir where names are paths.
QString sTestServerNameF(const QString& sDir);

// Leaves a socket at sServerName as a program that died leaves it: bound, nobody listening.
// False with sWhy when the system has no such thing.
bool fLeaveStaleSocketF(const QString& sServerName, QString& sWhy);

// While it lives, files and sockets are made open to every user where the system has a mask
// for new files (a user's permissive umask); nothing elsewhere.
class TOpenFileCreation
{
public:
    TOpenFileCreation();
    ~TOpenFileCreation();
    TOpenFileCreation(const TOpenFileCreation&) = delete;
    TOpenFileCreation& operator=(const TOpenFileCreation&) = delete;

private:
    unsigned iOldMask_ = 0;
};

// Whether users other than the owner may connect to the listening sServerName; nothing when
// the system does not show it as a file.
std::optional<bool> fOthersMayConnectF(const QString& sServerName);

// Starts, as another user, a program that takes sServerName and answers "ok" to every line it
// is sent, printing "got <line>" for each; false with sWhy where the test cannot (Linux: only
// root may run a program as another user; Wine runs every program as one user).
bool fStartForeignServerF(const QString& sServerName, QProcess& xServer, QString& sWhy);
