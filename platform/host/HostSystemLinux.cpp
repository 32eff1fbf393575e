// The Linux answers of platform/HostSystem.h.

#include "platform/HostSystem.h"

#include <QDir>
#include <QSysInfo>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

QString sDataRootF()
{
    const QString sXdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative path: it would depend on the working folder.
    if (!sXdg.isEmpty() && QDir::isAbsolutePath(sXdg))
        return QDir::cleanPath(sXdg);
    return QDir::homePath() + u"/.config"_s;
}

QString sHostComputerNameF()
{
    return QSysInfo::machineHostName();
}

QString sHostUserNameF()
{
    // The account, not $USER: a caller's environment must not choose whose program it reaches.
    if (const passwd* xEntry = getpwuid(geteuid()); xEntry != nullptr && xEntry->pw_name != nullptr)
        return QString::fromLocal8Bit(xEntry->pw_name);
    return QString();
}

void DebugLineP(const QString& sText)
{
    std::fprintf(stderr, "tessaro: %s\n", qPrintable(sText));
}

void CommandTextP(TCommandStream eStream, const QString& sText)
{
    FILE* xStream = eStream == TCommandStream::Out ? stdout : stderr;
    std::fputs(sText.toLocal8Bit().constData(), xStream);
    std::fflush(xStream);
}
