#include "tests/integration/instance/LocalSocketFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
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
