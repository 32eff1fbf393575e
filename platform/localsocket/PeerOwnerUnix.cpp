#include "platform/localsocket/PeerOwner.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

bool fPeerIsOwnUserF(const QLocalSocket& xSocket, QString& sWhy)
{
    ucred xPeer{};
    socklen_t iSize = sizeof(xPeer);
    if (::getsockopt(static_cast<int>(xSocket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &xPeer, &iSize) != 0) {
        sWhy = u"der Benutzer des Programms am anderen Ende ist nicht festzustellen (%1)"_s.arg(
            QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (xPeer.uid != ::geteuid()) {
        sWhy = u"dort antwortet ein Programm des Benutzers %1 (Prozess %2)"_s.arg(xPeer.uid).arg(xPeer.pid);
        return false;
    }
    return true;
}
