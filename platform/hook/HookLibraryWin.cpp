#include "platform/WinErrorText.h"
#include "platform/hook/HookLibrary.h"

#include <windows.h>

namespace {

// The number GetLastError gave, ": " and the system's text for it, as the message box of a
// library that cannot be loaded shows it.
QString sLastErrorF()
{
    return sWinErrorTextF(GetLastError());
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
