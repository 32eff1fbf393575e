#include "tests/integration/instance/LocalSocketFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

QString sTestServerNameF(const QString& sDir)
{
    return sDir + u"/tessaro-test"_s;
}

bool fLeaveStaleSocketF(const QString& sServerName, QString& sWhy)
{
    const QByteArray sPath = QFile::encodeName(sServerName);
    sockaddr_un xAddress = {};
    xAddress.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(sPath.size()) >= sizeof(xAddress.sun_path)) {
        sWhy = u"path too long: "_s + sServerName;
        return false;
    }
    std::memcpy(xAddress.sun_path, sPath.constData(), static_cast<std::size_t>(sPath.size()));
    const int iFd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (iFd < 0) {
        sWhy = u"socket() failed"_s;
        return false;
    }
    // Bound and closed without listen(): the file stays, and a connect is refused.
    const bool fBound = bind(iFd, reinterpret_cast<const sockaddr*>(&xAddress), sizeof(xAddress)) == 0;
    close(iFd);
    if (!fBound)
        sWhy = u"bind() failed for "_s + sServerName;
    return fBound;
}

std::optional<bool> fOthersMayConnectF(const QString& sServerName)
{
    // Connecting to a Unix socket needs write permission on its file.
    const QFileInfo xInfo(sServerName);
    if (!xInfo.exists())
        return std::nullopt;
    return (xInfo.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) != 0;
}

TOpenFileCreation::TOpenFileCreation() : iOldMask_(umask(0)) {}

TOpenFileCreation::~TOpenFileCreation()
{
    umask(static_cast<mode_t>(iOldMask_));
}

bool fStartForeignServerF(const QString& sServerName, QProcess& xServer, QString& sWhy)
{
    constexpr uid_t iNobody = 65534;
    if (::geteuid() != 0) {
        sWhy = u"only root may run a program as another user"_s;
        return false;
    }
    // The other user must be able to make the socket in the test's folder.
    const QString sDir = QFileInfo(sServerName).absolutePath();
    if (::chmod(QFile::encodeName(sDir).constData(), 0777) != 0) {
        sWhy = u"chmod failed for "_s + sDir;
        return false;
    }
    const QString sScript = uR"(
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
s.listen(8)
print("ready", flush=True)
while True:
    c, _ = s.accept()
    line = c.makefile("rb").readline()
    if line:
        print("got", line.decode("ascii", "replace").strip(), flush=True)
        c.sendall(b"ok\n")
    c.close()
)"_s;
    xServer.setProcessChannelMode(QProcess::MergedChannels);
    xServer.setChildProcessModifier([] {
        // Between fork and exec: only async-signal-safe calls.
        if (::setgroups(0, nullptr) != 0 || ::setgid(iNobody) != 0 || ::setuid(iNobody) != 0)
            ::_exit(126);
    });
    // The system's Python: one in root's home is closed to the other user.
    xServer.start(u"/usr/bin/python3"_s, {u"-c"_s, sScript, sServerName});
    if (!xServer.waitForStarted(10000)) {
        sWhy = u"python3 does not start: "_s + xServer.errorString();
        return false;
    }
    while (!xServer.canReadLine() && xServer.waitForReadyRead(10000)) {
    }
    const QByteArray sFirst = xServer.readLine().trimmed();
    if (sFirst != "ready") {
        sWhy = u"the other user's server did not start: "_s + QString::fromUtf8(sFirst + xServer.readAll());
        return false;
    }
    return true;
}
