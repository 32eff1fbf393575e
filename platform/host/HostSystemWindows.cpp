// The Windows answers of platform/HostSystem.h.

#include "platform/HostSystem.h"

#include <QDir>
#include <cstdio>
// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <lmcons.h>
#include <shlobj.h>

using namespace Qt::Literals::StringLiterals;

QString sDataRootF()
{
    // The documents of all users: every user of the machine works with the same settings and
    // audit file, as the program always kept them.
    wchar_t sPath[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, sPath)))
        return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(sPath)));
    // Without the shell's answer: the public profile's documents, where Windows keeps them.
    const QString sPublic = qEnvironmentVariable("PUBLIC");
    if (!sPublic.isEmpty())
        return QDir::cleanPath(QDir::fromNativeSeparators(sPublic)) + u"/Documents"_s;
    return QDir::homePath() + u"/Documents"_s;
}

QString sHostComputerNameF()
{
    wchar_t sName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD iLength = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(sName, &iLength))
        return QString();
    return QString::fromWCharArray(sName, static_cast<qsizetype>(iLength));
}

QString sHostUserNameF()
{
    wchar_t sName[UNLEN + 1] = {};
    DWORD iLength = UNLEN + 1;
    if (!GetUserNameW(sName, &iLength) || iLength == 0)
        return QString();
    // The length counts the terminating zero.
    return QString::fromWCharArray(sName, static_cast<qsizetype>(iLength - 1));
}

void DebugLineP(const QString& sText)
{
    const QString sLine = u"tessaro: "_s + sText + u'\n';
    OutputDebugStringW(reinterpret_cast<const wchar_t*>(sLine.utf16()));
    std::fputs(qPrintable(sLine), stderr);
    std::fflush(stderr);
}
