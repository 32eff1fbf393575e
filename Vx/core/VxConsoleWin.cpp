#include "Vx/core/VxConsoleWin.h"

#include "platform/HostSystem.h"
#include "platform/version/FileVersion.h"

#include <QSysInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty definition (a version without a fourth number) counts as 0.
constexpr quint16 awCompiledVersion[4] = {TESSARO_VERSION_MAJOR + 0, TESSARO_VERSION_MINOR + 0,
                                          TESSARO_VERSION_RELEASE + 0, TESSARO_VERSION_BUILD + 0};

} // namespace

bool fFileVersionF(quint16& wMajor, quint16& wMinor, quint16& wRelease, quint16& wBuild, const QString& sFile)
{
    quint16 aw[4] = {awCompiledVersion[0], awCompiledVersion[1], awCompiledVersion[2], awCompiledVersion[3]};
    if (!sFile.isEmpty() && !fReadFileVersionF(sFile, aw))
        return false;
    wMajor = aw[0];
    wMinor = aw[1];
    wRelease = aw[2];
    wBuild = aw[3];
    return true;
}

QString sVersionTextF(quint16 wMajor, quint16 wMinor, quint16 wRelease, quint16 wBuild)
{
    const bool fSmall = wMajor <= 9 && wMinor <= 9 && wRelease <= 9 && wBuild <= 9;
    const QString sSep = fSmall ? QString() : u"."_s;
    return u"V"_s + QString::number(wMajor) + sSep + QString::number(wMinor) + sSep + QString::number(wRelease) + sSep +
           QString::number(wBuild);
}

QString sVersionF(const QString& sFile)
{
    quint16 wMajor = 0;
    quint16 wMinor = 0;
    quint16 wRelease = 0;
    quint16 wBuild = 0;
    if (!fFileVersionF(wMajor, wMinor, wRelease, wBuild, sFile))
        return u"V????"_s;
    return sVersionTextF(wMajor, wMinor, wRelease, wBuild);
}

QString sComputerNameFromHostF(const QString& sHostName)
{
    const QString sName = sHostName.section(u'.', 0, 0);
    return sName.isEmpty() ? u"?"_s : sName;
}

QString sComputerNameF()
{
    return sComputerNameFromHostF(sHostComputerNameF());
}
