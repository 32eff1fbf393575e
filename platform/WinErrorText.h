#pragma once
// The system's text for a Windows error number, as the program shows and logs it: the number,
// ": " and the text (the message box of a hook library that cannot be loaded shows exactly this).
// For the Windows sources of platform/ only; header-only, with the system's header.

#include <QString>

#include <windows.h>

inline QString sWinErrorTextF(DWORD iError)
{
    wchar_t* sText = nullptr;
    const DWORD nChars =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, iError, 0, reinterpret_cast<wchar_t*>(&sText), 0, nullptr);
    const QString sMessage =
        nChars > 0 ? QString::fromWCharArray(sText, static_cast<qsizetype>(nChars)).trimmed() : QString();
    if (sText)
        LocalFree(sText);
    return QStringLiteral("%1: %2").arg(iError).arg(sMessage);
}
