#pragma once
// Whether the program at the other end of a connected local socket runs as the same user as
// this one. A name of the user's own cannot be kept from others everywhere (named pipes are
// one namespace for the whole machine; a Unix socket may lie in a shared folder): another
// user's program may have taken it first. Such a program is never asked and never obeyed.
// Linux: the peer's credentials of the socket (SO_PEERCRED); Windows: the user of the process
// that serves the pipe (GetNamedPipeServerProcessId and its token). CMake picks one.

#include <QLocalSocket>
#include <QString>

// True when the peer of the connected xSocket runs as this program's user; false with the
// reason in sWhy (German, for the user) when it runs as another or the system cannot tell.
bool fPeerIsOwnUserF(const QLocalSocket& xSocket, QString& sWhy);
