#include "platform/hook/HookLibrary.h"

#include <windows.h>

namespace {

// The number GetLastError gave, ": " and the system's text for it, as the message box of a
// library that cannot be loaded shows it.
QString sLastErrorF()
{
    const DWORD iError = GetLastError();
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

} // namespace

void* xHookLibraryOpenF(const QString& sFileName, QString& sError)
{
    HMODULE xLibrary = LoadLibraryW(reinterpret_cast<const wchar_t*>(sFileName.utf16()));
    if (!xLibrary)
        sError = sLastErrorF();
    return reinterpret_cast<void*>(xLibrary);
}

void* xHookLibraryExportF(void* xLibrary, const char* sName, QString& sError)
{
    FARPROC xAddress = GetProcAddress(static_cast<HMODULE>(xLibrary), sName);
    if (!xAddress)
        sError = sLastErrorF();
    return reinterpret_cast<void*>(xAddress);
}

void HookLibraryCloseP(void* xLibrary)
{
    FreeLibrary(static_cast<HMODULE>(xLibrary));
}
