#pragma once
// Opening the keyboard-hook library and finding its exports, in the system's own way: dlopen on
// Linux (the program's run path finds the library beside it), LoadLibraryW on Windows (the
// program's folder first). One source per system, chosen in CMake.

#include <QString>

// The library sFileName, or nullptr with the system's reason in sError.
void* xHookLibraryOpenF(const QString& sFileName, QString& sError);
// The export sName of xLibrary, or nullptr with the system's reason in sError.
void* xHookLibraryExportF(void* xLibrary, const char* sName, QString& sError);
void HookLibraryCloseP(void* xLibrary);
