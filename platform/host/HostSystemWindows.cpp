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

namespace {

// sText to h: to a console as Unicode, to a pipe or file in the ANSI code page.
void WriteTextP(HANDLE h, const QString& sText)
{
    if (h == nullptr || h == INVALID_HANDLE_VALUE || sText.isEmpty())
        return;
    DWORD iMode = 0;
    DWORD iWritten = 0;
    if (GetConsoleMode(h, &iMode)) {
        WriteConsoleW(h, sText.utf16(), static_cast<DWORD>(sText.size()), &iWritten, nullptr);
        return;
    }
    const QByteArray sBytes = sText.toLocal8Bit();
    WriteFile(h, sBytes.constData(), static_cast<DWORD>(sBytes.size()), &iWritten, nullptr);
}

// The standard handle, or the console of the caller where the program has none (a windowed
// program started from cmd.exe); nullptr where nobody reads.
HANDLE hCommandStreamF(DWORD iStd)
{
    HANDLE h = GetStdHandle(iStd);
    if (h != nullptr && h != INVALID_HANDLE_VALUE)
        return h;
    // Attached already (an earlier text, or a console of its own): ERROR_ACCESS_DENIED.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
        return nullptr;
    h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    // Kept for the program's further text (and for the C runtime's own).
    SetStdHandle(iStd, h);
    return h;
}

} // namespace

void CommandTextP(TCommandStream eStream, const QString& sText)
{
    // The C runtime's buffered text first, so that the order stays.
    std::fflush(eStream == TCommandStream::Out ? stdout : stderr);
    WriteTextP(hCommandStreamF(eStream == TCommandStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), sText);
}

void DebugLineP(const QString& sText)
{
    const QString sLine = u"tessaro: "_s + sText + u'\n';
    OutputDebugStringW(reinterpret_cast<const wchar_t*>(sLine.utf16()));
    // Standard error where the program has one; a program started from a console does not take
    // the caller's console over for its debug lines (the command's own text does).
    std::fflush(stderr);
    WriteTextP(GetStdHandle(STD_ERROR_HANDLE), sLine);
}
